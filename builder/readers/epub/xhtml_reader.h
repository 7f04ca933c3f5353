// XHTML content documents (the chapters of an EPUB) laid out as stored
// lines, with the layout the Markdown reader gives the same blocks: filled
// paragraphs, headings in emphasis 1 with a rule under levels 1 and 2,
// quotes behind a bar, lists behind their markers, code indented line for
// line, tables drawn with box characters (builder/text/wrap.h,
// builder/text/table.h). Inline, <em>/<i> are emphasis 2, <strong>/<b>
// emphasis 1 and <u> emphasis 3, as *, ** and _ are in Markdown; an image
// shows its alt text in [ ], a link its text (and the address of one that
// leaves the book), <br> breaks the line. Style sheets are never read; the
// text of <script> and <style>, and page-break markers
// (epub:type="pagebreak"), are dropped.
//
// Markup is parsed with no network, no external entities and no DTD, so a
// document can make the parser fetch or read nothing.
#ifndef BINDERY_BUILDER_READERS_EPUB_XHTML_READER_H_
#define BINDERY_BUILDER_READERS_EPUB_XHTML_READER_H_

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/text/charset.h"
#include "builder/text/manuscript.h"

namespace bindery {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// An XML document (the container, the package, the NCX): null when it is
// not well-formed.
XmlDocument ParseXml(std::string_view bytes);
// A content document: as XML when it is well-formed, else by the HTML
// parser, which knows HTML's named entities and mends what it can. Null
// only when neither makes anything of it.
XmlDocument ParseXhtml(std::string_view bytes);

// The element's name without its prefix, in lower case.
std::string LocalName(const xmlNode* node);
// An attribute by its name without a prefix ("" when absent). "epub:type"
// is found both as the OPS namespace's "type" (XML) and by its prefixed name
// (the HTML parser keeps prefixes as part of the name).
std::string Attribute(const xmlNode* node, const char* name);
std::string EpubType(const xmlNode* node);
// Whether a blank-separated list of words (epub:type, properties) holds `word`.
bool HasWord(std::string_view words, std::string_view word);
// The text of the element and all below it, whitespace runs collapsed to
// one blank and trimmed (UTF-8).
std::string CollapsedText(const xmlNode* node);
// The first element below (or at) node with this local name, depth first.
const xmlNode* FindElement(const xmlNode* node, std::string_view name);

// How many letters a document's text has, and how many of them the book's
// character set has no form for.
struct LetterCount {
  long letters = 0;
  long without_form = 0;
  char32_t first_without_form = 0;
};
void CountLetters(const xmlNode* node, LetterCount& count);

class XhtmlLayout {
 public:
  // Lines go to out.lines; settings.left_margin and text_width must be set.
  XhtmlLayout(Manuscript& out, UnknownCharacterReport& unknown, std::vector<Diagnostic>& diagnostics,
              std::string file);

  struct Heading {
    int level = 1;
    std::string name;  // book bytes, without emphasis
    int first_line = 0;
  };

  // Lays out the body of one content document after what came before.
  // `anchors` gets the first line of the document (as id "") and of each
  // element whose id is in `wanted`: the next line laid out after the
  // element starts, which may be in a later document. It must stay in place
  // until Finish. `name` is the document's entry in the container: messages
  // about its lines name it, since their line numbers count in it.
  void LayOutDocument(const xmlDoc* doc, const std::string& name, const std::set<std::string>& wanted,
                      std::map<std::string, int>& anchors);
  // After the last document: anchors still waiting found no line, and
  // emphasis never closed ends.
  void Finish();

  const std::vector<Heading>& headings() const { return headings_; }

 private:
  struct Frame {
    std::string first, rest;
    bool used = false;
  };
  struct ListInfo {
    bool ordered = false;
    long next = 1;
  };

  void Walk(const xmlNode* node);
  void Element(const xmlNode* node);
  void Children(const xmlNode* node);
  void Text(std::string_view utf8);
  void Open(char code);
  void Close();
  void StartParagraph();
  void FlushParagraph();
  void LayOutHeading(const xmlNode* node, int level);
  void LayOutList(const xmlNode* node, bool ordered);
  void LayOutItem(const xmlNode* node);
  void LayOutPre(const xmlNode* node);
  void LayOutTableElement(const xmlNode* node);
  void CollectRows(const xmlNode* node, bool head, std::vector<std::vector<std::string>>& rows,
                   std::vector<bool>& head_rows, std::vector<std::string>& align);
  std::string CellText(const xmlNode* cell);

  int Room() const;
  std::string BlankPrefix() const;
  void FlushBlank();
  void Push(ManuscriptLine line);
  void EmitLine(const std::string& text);
  std::string Convert(std::string_view utf8, bool keep_lines);

  Manuscript& out_;
  UnknownCharacterReport& unknown_;
  std::vector<Diagnostic>& diagnostics_;
  std::string file_;
  std::string document_;  // file_ and the entry being laid out, as messages give it
  int width_ = 70;
  int screen_room_ = 72;

  std::vector<Frame> frames_;
  std::vector<ListInfo> lists_;
  bool pending_blank_ = false;
  bool item_text_ = false;  // the text being gathered stands directly in a list item
  int cell_depth_ = 0;      // inside a table cell, blocks only separate words
  int line_ = 0;            // the source line of the element being laid out

  std::string text_;                  // the paragraph being gathered: book bytes, colour codes
  std::vector<char> emphasis_;        // open emphases, innermost last
  // Ids waiting for the next line, with the map of their document.
  std::vector<std::pair<std::map<std::string, int>*, std::string>> pending_anchors_;
  const std::set<std::string>* wanted_ = nullptr;
  std::map<std::string, int>* anchors_ = nullptr;
  bool document_start_ = false;  // the next line starts a document after another: a new page
  std::vector<Heading> headings_;
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_EPUB_XHTML_READER_H_
