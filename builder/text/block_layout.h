// The one block layout of every manuscript format: the blocks that the
// Markdown reader and the HTML layout (an EPUB's chapters, HTML written in
// Markdown) find become stored lines here, the same way for all of them.
//
//   - Containers indent what they hold: a quote behind its bar, a list item
//     behind its marker on its first line (its number, or a bullet that
//     changes with the depth of unordered lists) and blanks of the marker's
//     width after it, a plain indent (a term's description). However deep
//     they nest, the text keeps kMinTextWidth columns.
//   - Blocks stand one gap apart. A gap is laid only when a line follows it,
//     with the bars of the quotes around it, so that no book ends in one and
//     a page break falls on the text after it.
//   - Every line is closed off the same way: blanks at its end go, text that
//     starts like a program entry or a screen-only line stands one blank in,
//     and a line longer than a stored line is cut, with a warning.
//   - A page break is carried by the next line that can start a page (see
//     BreakPage); a name (an anchor) is given the next line laid out.
//
// Text comes in as book text with colour codes, already converted by the
// reader (builder/text/charset.h) into the book's encoding
// (out.settings.encoding). Its columns are measured by VisibleWidth
// (builder/text/book_text.h), here, in WrapText and in LayOutTable alike.
//
// In a Unicode book every line also says how it may be laid out again
// (ManuscriptLine::flow): the lines of a filled paragraph are prose with their
// lead (the prefixes of their containers) and the marks of where they may
// break; the rule under a heading outside any container is a heading rule;
// everything else is fixed.
#ifndef BINDERY_BUILDER_TEXT_BLOCK_LAYOUT_H_
#define BINDERY_BUILDER_TEXT_BLOCK_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/text/manuscript.h"
#include "builder/text/table.h"

namespace bindery {

// The marks of laid-out blocks, as code page 437 glyphs: a quote's bar, the
// bullets of unordered lists by depth, a rule, the double rule under a top
// heading, and the indent of a code block or a description.
inline constexpr uint8_t kQuoteBar = 0xB3;
inline constexpr uint8_t kBullets[] = {0xFE, 0xF9, '-'};
inline constexpr uint8_t kRuleChar = 0xC4;
inline constexpr uint8_t kSectionRuleChar = 0xCD;
inline constexpr int kCodeIndent = 4;
// Headings have the levels of HTML's, 1 to 6.
inline constexpr int kMaxHeadingLevel = 6;

class BlockLayout {
 public:
  // A place in the file that messages name: line and column from 1, 0 when
  // not known.
  struct Place {
    int line = 0;
    int column = 0;
  };

  // Lines go to out.lines, laid out for out.settings' margin and width
  // (settled before). Messages name `file`.
  BlockLayout(Manuscript& out, std::vector<Diagnostic>& diagnostics, std::string file);

  // Messages from here on name `file` (an EPUB names the chapter a line
  // stands in, since its line numbers count there).
  void SetFile(std::string file) { file_ = std::move(file); }

  // Columns left for text inside the open containers.
  int Room() const;
  // The book's characters, which every text handed in is in.
  BookEncoding encoding() const { return encoding_; }

  // ---- containers: each Open is closed by CloseContainer ----
  // The gap above a quote lies outside it.
  void OpenQuote();
  // The items of a list are numbered from `start` ("3." or "3)" by
  // `delimiter`) or bulleted; an item outside any list has the bullet of
  // the first depth. `numbering` is HTML's list type: '1' for numbers,
  // 'a' or 'A' for letters, 'i' or 'I' for roman numerals.
  void OpenList(bool ordered, long long start = 1, char delimiter = '.', char numbering = '1');
  void CloseList();
  void OpenItem();
  void OpenIndent(int columns);
  void CloseContainer();

  // A gap before the next line (once, however often asked).
  void Gap() { pending_gap_ = true; }

  // ---- blocks ----
  // One line inside the open containers. `marker` (a program entry or the
  // screen-only mark) stands first in the stored line, before them.
  void Line(std::string_view text, int source_line, std::string_view marker = {});
  // A line of code after `indent` blanks, as written; one longer than a
  // stored line holds goes on over the lines after it, with the same
  // indent, and the author is told.
  void CodeLine(std::string_view code, int source_line, int indent);
  // Text filled to the room (lines that `\n` breaks, too). In a Unicode
  // book the text may hold links, their words between kLinkStart and
  // kLinkEnd; `link_targets` are where they lead, in the order they start.
  void Paragraph(std::string_view text, int source_line, std::vector<std::string> link_targets = {});
  // A heading: in emphasis 1, ruled under levels 1 (double) and 2, a gap
  // after. Returns its first line, where a section that it starts begins.
  int Heading(std::string_view text, int level, int source_line);
  void Rule(int source_line);
  // A table may use the whole screen right of the margin, beyond the text
  // width; a gap after.
  void Table(const TableLayoutInput& table, int source_line);
  // A line as the reader made it (a run line of art, a raw line), outside
  // the containers.
  void Stored(ManuscriptLine line);

  // ---- page breaks and names ----
  // The author's page break at `where`. The page-break character stands at
  // the start of a plain line, where the printer breaks the page before the
  // line and its margin. A program entry or a screen-only line must start
  // with its mark and a picture is a run line, so none of them can carry
  // it: a break waits past screen-only lines (they are never printed, so
  // the page still breaks in the same place), and goes on the gap before an
  // entry or a picture. Where there is no gap, it is lost, and the author
  // is told.
  void BreakPage(Place where);
  // A new page for what follows (an EPUB's next chapter), dropped without a
  // word when nothing follows or the next line cannot carry it.
  void StartPage();
  // names[name] becomes the index of the next line laid out (unless it has
  // a line already).
  void NameNextLine(std::map<std::string, int>& names, std::string name);

  // Where the links of the paragraphs laid out so far stand: the bytes
  // [from, to) of out.lines[line].text, and the target as the reader gave
  // it. A link that a line break divides is one entry per line.
  struct LaidLink {
    int line = 0;
    int from = 0, to = 0;
    std::string target;
  };
  const std::vector<LaidLink>& laid_links() const { return laid_links_; }

  // After the last block: a page break with nothing after it, and one
  // before anything is printed, are worth a word; names still waiting get
  // no line.
  void Finish();

 private:
  struct Frame {
    std::string first, rest;  // the prefix of the frame's first line, and of the lines after it
    bool used = false;
  };
  struct List {
    bool ordered = false;
    long long next = 1;
    char delimiter = '.';
    char numbering = '1';
  };

  std::string BlankPrefix() const;
  // A line inside the open containers (see Line) with its flow; `words_at`
  // is where the paragraph's words start in `text`, which with the prefixes
  // before them makes its lead.
  void LayLine(std::string_view text, int source_line, std::string_view marker, ManuscriptLine::Flow flow,
               size_t words_at = 0);
  void FlushGap();
  void Push(ManuscriptLine line);
  void PlacePageBreak(ManuscriptLine& line);
  void Warn(Place where, std::string message);

  Manuscript& out_;
  std::vector<Diagnostic>& diagnostics_;
  std::string file_;
  BookEncoding encoding_;
  int width_ = 70;        // the text width
  int screen_room_ = 72;  // the columns right of the margin

  std::vector<Frame> frames_;
  std::vector<List> lists_;
  bool pending_gap_ = false;

  bool break_pending_ = false;
  bool break_quiet_ = false;  // StartPage's: never warned about
  Place break_place_;
  size_t lines_before_break_ = 0;

  std::vector<std::pair<std::map<std::string, int>*, std::string>> pending_names_;

  // Takes the link marks out of `text`, which becomes the next stored line;
  // `lead` is where its words start (a link carried over from the line
  // before starts there).
  void TakeLinks(std::string& text, size_t lead);
  std::vector<std::string> link_targets_;  // the paragraph's links not yet started
  size_t next_target_ = 0;
  bool link_open_ = false;   // a link runs on from the line before
  std::string open_target_;
  std::vector<LaidLink> laid_links_;
  std::vector<LaidLink> line_links_;  // TakeLinks' finds for the line being laid
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_BLOCK_LAYOUT_H_
