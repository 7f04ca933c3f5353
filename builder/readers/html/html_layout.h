// HTML laid out as stored lines: an EPUB's chapters, and the blocks of HTML
// in a Markdown manuscript, both through the one block layout
// (builder/text/block_layout.h), so that the same markup gives the same
// lines in either, and the blocks the same lines as Markdown's own:
// paragraphs filled, headings in emphasis 1 with a rule under levels 1 and
// 2, quotes behind a bar, lists behind their markers, <pre> indented line
// for line, tables drawn with box characters (a caption above), a term's
// description indented. Inline, <em>/<i> are emphasis 2, <strong>/<b>
// emphasis 1 and <u> emphasis 3, as *, ** and _ are in Markdown; struck
// text reads [-so-]; an image shows its alt text in [ ], a link its text
// (and the address of one that leaves the book), <sup> raises what the
// character set can, <br> breaks the line. Style sheets are never read; the
// text of <script> and <style>, and page-number markers, are dropped.
#ifndef BINDERY_BUILDER_READERS_HTML_HTML_LAYOUT_H_
#define BINDERY_BUILDER_READERS_HTML_HTML_LAYOUT_H_

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builder/readers/html/html_tree.h"
#include "builder/text/block_layout.h"
#include "builder/text/charset.h"

namespace bindery {

// Where the HTML comes from, for the characters the book cannot store.
enum class HtmlSource {
  // A document of its own (an EPUB's chapter): its parser has read it as
  // UTF-8, and its places mean nothing in the manuscript's messages.
  kDocument,
  // HTML written in the manuscript: its places are the manuscript's, and
  // its bytes the author's, so invalid UTF-8 is an error there.
  kManuscript,
};

class HtmlLayout {
 public:
  HtmlLayout(BlockLayout& blocks, UnknownCharacterReport& unknown, HtmlSource source);

  struct Heading {
    int level = 1;
    std::string name;  // book bytes, without emphasis
    int first_line = 0;
    int line = 0, column = 0;  // its place in its file
  };

  // From here on, each element whose id (or name) is in `wanted` has the
  // next line laid out after it starts noted in `names`, under that id.
  // Null for none.
  void NameElements(const std::set<std::string>* wanted, std::map<std::string, int>* names);

  // Lays out node and all below it, after what came before; a paragraph
  // still open at its end ends there.
  void LayOut(const HtmlNode& node);

  // Every heading laid out so far, in order.
  const std::vector<Heading>& headings() const { return headings_; }

 private:
  void Walk(const HtmlNode& node);
  void Element(const HtmlNode& node);
  void Children(const HtmlNode& node);
  void Text(std::string_view utf8, const HtmlNode* from = nullptr);
  // Where a link's words start, in a Unicode book (false elsewhere, and
  // nothing is marked): `target` is its href as written, after "^" for a
  // note's reference. The caller ends the words with kLinkEnd.
  bool StartLink(std::string target);
  void Open(char code);
  void Close();
  void FlushParagraph();
  void LayOutHeading(const HtmlNode& node, int level);
  void LayOutList(const HtmlNode& node, bool ordered);
  void LayOutItem(const HtmlNode& node);
  void LayOutPre(const HtmlNode& node);
  void LayOutTableElement(const HtmlNode& node);
  void CollectRows(const HtmlNode& node, bool head, std::vector<std::vector<std::string>>& rows,
                   std::vector<bool>& head_rows, std::vector<std::string>& align);
  std::string CellText(const HtmlNode& cell);
  std::string Convert(std::string_view utf8, bool keep_lines, const HtmlNode* from = nullptr);

  BlockLayout& blocks_;
  UnknownCharacterReport& unknown_;
  HtmlSource source_;

  bool item_text_ = false;  // the text being gathered stands directly in a list item
  int cell_depth_ = 0;      // inside a table cell, blocks only separate words
  int line_ = 0;            // the source line of the element being laid out
  int quote_depth_ = 0;     // open <q> elements
  int captioned_figures_ = 0;  // open <figure>s with a caption, whose pictures it names

  std::string text_;            // the paragraph being gathered: book bytes, colour codes
  std::vector<char> emphasis_;  // open emphases, innermost last
  std::vector<std::string> targets_;  // where the links marked in text_ lead, in order
  const std::set<std::string>* wanted_ = nullptr;
  std::map<std::string, int>* names_ = nullptr;
  std::vector<Heading> headings_;
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_HTML_HTML_LAYOUT_H_
