// Markdown manuscripts: md4c parses (CommonMark with tables and underline),
// and the callbacks below hand the blocks to the one block layout
// (builder/text/block_layout.h), which makes the stored lines. This file is
// the block structure; the steps it calls are elsewhere:
//   - the inline text of a paragraph, heading or cell (markdown_inline.h);
//   - blocks of HTML, laid out as an EPUB's chapters are
//     (builder/readers/html/html_layout.h);
//   - art (builder/readers/art.h);
//   - places in the manuscript for messages (source_positions.h);
//   - what the book format cannot hold is refused by the image writer
//     (builder/image/image_writer.h), for every manuscript format alike.
//
// The conventions an author relies on:
//   - a settings block at the top (builder/readers/front_matter.h);
//   - the headings of one level start the sections, named by their text
//     without link addresses: the level `section-level` names, else the
//     highest level that occurs at least twice (a document with one title
//     heading and many below it gets a menu of those), else the highest
//     there is; a heading longer than a section name can end in
//     {short="Name"};
//   - **strong** (and __strong__), *emphasis* and _underline_ become
//     emphasis 1, 2 and 3, `code` emphasis 3; ~~struck~~ text is shown as
//     [-struck-];
//   - a fenced block's info string stands above it, in emphasis 2;
//   - a line <!-- page --> breaks the page when the book is printed;
//   - a block of HTML is shown as an EPUB shows the same markup (a table
//     drawn, <br> breaking the line, <h1> a heading like #); of the HTML
//     inside a paragraph only <br> and <sup> mean something;
//   - ```art [name] [palette] blocks are coloured screen art
//     (builder/readers/art.h); the one named by the `backdrop` setting is
//     drawn behind the section menu instead of appearing in the text;
//   - ```raw blocks pass their lines through unchanged, for program entries
//     "[X...]" and screen-only "-C-" lines; a paragraph of the exact form
//     "[X:command]text" (options -P, -S before the colon) or "-C- text" is
//     such a line too, filled like any paragraph. Any other paragraph is
//     text, whatever it begins with; one that looks meant as an entry but
//     is not one is warned about.
#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "builder/readers/art.h"
#include "builder/readers/front_matter.h"
#include "builder/readers/html/html_layout.h"
#include "builder/readers/html/html_tree.h"
#include "builder/readers/markdown/markdown_inline.h"
#include "builder/readers/markdown/markdown_reader.h"
#include "builder/readers/markdown/source_positions.h"
#include "builder/text/ascii_text.h"
#include "builder/text/block_layout.h"
#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "builder/text/numbers.h"
#include "builder/text/table.h"
#include "builder/text/wrap.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace bindery {
namespace {

// Backdrop lines past the tallest terminal screen would never be drawn.
constexpr int kMaxBackdropLines = 50;
constexpr int kTabStop = 8;

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Tabs of UTF-8 text to the next tab stop, counting each character one
// column for code page 437 and its display columns for a Unicode book.
std::string ExpandTabs(std::string_view s, BookEncoding encoding) {
  std::string out;
  int column = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') {
      if (encoding == BookEncoding::kUtf8) column = VisibleWidth(out, encoding);
      do out.push_back(' '), ++column;
      while (column % kTabStop != 0);
    } else {
      out.push_back(s[i]);
      // Continuation bytes of UTF-8 take no column.
      if ((uint8_t(s[i]) & 0xC0) != 0x80) ++column;
    }
  }
  return out;
}

// What a paragraph that begins with "[X" is. An entry has the exact shape
// [X, up to two options -P or -S (either case, blanks before each), ':', a
// command that starts right after it, ']', then the text the reader sees.
// Anything else is text; it looks meant as an entry (and deserves a word to
// the author) when it has such an option or reaches a ':' after options.
struct EntryShape {
  bool entry = false;
  bool meant = false;
  std::string problem;   // why a meant entry is not one
  size_t close = 0;      // entry: the index of its ']'
};

EntryShape ReadEntryShape(std::string_view t) {
  EntryShape shape;
  size_t i = kProgramMarker.size();
  int options = 0;
  std::string bad_option;
  for (;;) {
    size_t j = i;
    while (j < t.size() && t[j] == ' ') ++j;
    if (j + 1 >= t.size() || t[j] != '-' || !std::isalpha(uint8_t(t[j + 1]))) break;
    // An option stands alone: "[X-Men]" begins a word, not an option.
    if (j + 2 < t.size() && t[j + 2] != ' ' && t[j + 2] != ':' && t[j + 2] != '-') break;
    const char o = char(std::toupper(uint8_t(t[j + 1])));
    if (o == 'P' || o == 'S') {
      shape.meant = true;
    } else if (bad_option.empty()) {
      bad_option = std::string(t.substr(j, 2));
    }
    ++options;
    i = j + 2;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i >= t.size() || t[i] != ':') {
    if (shape.meant) shape.problem = "its options are not followed by ':' and a command";
    return shape;
  }
  shape.meant = true;
  const size_t command = i + 1;
  const size_t close = t.find(']', command);
  if (close == std::string_view::npos) {
    shape.problem = "it has no ']' after its command";
  } else if (close == command) {
    shape.problem = "it names no command";
  } else if (t[command] == ' ') {
    shape.problem = "its command must follow the ':' directly";
  } else if (!bad_option.empty()) {
    shape.problem = bad_option + " is not an option (the options are -P and -S)";
  } else if (options > 2) {
    shape.problem = "it has more than two options";
  } else if (StripColourCodes(t.substr(0, close + 1)).size() != close + 1) {
    shape.problem = "its bracket holds emphasis (write such an entry in a ```raw block)";
  } else if (Trim(StripColourCodes(t.substr(close + 1))).empty()) {
    shape.problem = "it has no text after its ']' for the reader to see";
  } else {
    shape.entry = true;
    shape.close = close;
  }
  return shape;
}

enum class Leaf { kNone, kParagraph, kItemText, kHeading, kCode, kHtml, kCell };

struct CodeLine {
  std::string utf8;
  size_t offset = kNoOffset;  // where the line starts in the manuscript, when known
};

// A heading as laid out, until the level of the sections is known.
struct Heading {
  int level = 1;
  std::string name;           // for the menu: the heading's words, or its {short="..."} name
  bool explicit_name = false;
  std::string text;           // the heading's words, for a title
  int first_line = 0;         // its first stored line
  size_t offset = kNoOffset;  // for messages; a heading written in HTML has its place instead
  BlockLayout::Place place;
};

class MarkdownBook {
 public:
  MarkdownBook(const std::string& file, std::string_view text, const FrontMatter& fm, Manuscript& out,
               std::vector<Diagnostic>& diagnostics, UnknownCharacterReport& unknown, size_t max_lines,
               std::set<std::string> notes = {})
      : notes_(std::move(notes)),
        max_lines_(max_lines),
        file_(file),
        fm_(fm),
        out_(out),
        diagnostics_(diagnostics),
        unknown_(unknown),
        positions_(text, fm.body_offset),
        inline_(positions_, unknown, out.settings.encoding),
        blocks_(out, diagnostics, file),
        html_(blocks_, unknown, HtmlSource::kManuscript) {}

  void Parse() {
    MD_PARSER parser{};
    parser.flags = MD_FLAG_TABLES | MD_FLAG_UNDERLINE | MD_FLAG_STRIKETHROUGH;
    // Once stopped, every call says so again: md4c does not end its walk on
    // the first one that returns non-zero.
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return Of(u).stopped_ ? 1 : Of(u).Enter(t, d); };
    parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) { return Of(u).stopped_ ? 1 : Of(u).Leave(t, d); };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return Of(u).stopped_ ? 1 : Of(u).EnterSpan(t, d); };
    parser.leave_span = [](MD_SPANTYPE t, void* d, void* u) { return Of(u).stopped_ ? 1 : Of(u).LeaveSpan(t, d); };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
      return Of(u).stopped_ ? 1 : Of(u).Text(t, s, n);
    };
    std::string_view body = positions_.text().substr(fm_.body_offset);
    if (md_parse(body.data(), MD_SIZE(body.size()), &parser, this) != 0 && !stopped_) {
      Error(fm_.body_offset, "the Markdown parser ran out of memory");
    }
    blocks_.Finish();
    ResolveLinks();
  }

  // The links laid out, to the headings and notes they name or to the
  // world outside; a link to another file, or to a name no heading has,
  // stays text.
  void ResolveLinks() {
    for (const BlockLayout::LaidLink& laid : blocks_.laid_links()) {
      ManuscriptLink link;
      link.line = laid.line;
      link.from = laid.from;
      link.to = laid.to;
      const std::string& t = laid.target;
      if (t.starts_with("^")) {
        auto it = note_lines_.find(t.substr(1));
        if (it == note_lines_.end()) continue;
        link.kind = ManuscriptLink::Kind::kNote;
        link.target_line = it->second;
      } else if (t.starts_with("#")) {
        auto it = anchors_.find(t.substr(1));
        if (it == anchors_.end()) it = anchors_.find(Lower(t.substr(1)));
        if (it == anchors_.end()) continue;
        link.target_line = it->second;
      } else if (t.find("://") != std::string::npos || t.starts_with("mailto:")) {
        link.kind = ManuscriptLink::Kind::kOutside;
        link.address = t;
      } else {
        continue;
      }
      out_.links.push_back(std::move(link));
    }
  }

  // The name a heading is linked by, as the forges make it: its words in
  // lower case, blanks as hyphens, other punctuation left out; a name
  // taken already gets -1, -2, ...
  std::string HeadingAnchor(std::string_view words) {
    std::string slug;
    for (char c : words) {
      const uint8_t b = uint8_t(c);
      if (b >= 0x80 || std::isalnum(b) || c == '-' || c == '_') slug += char(std::tolower(b));
      else if (c == ' ') slug += '-';
    }
    std::string name = slug;
    for (int k = 1; anchors_.count(name); ++k) name = slug + "-" + std::to_string(k);
    return name;
  }

  // The sections: the headings of `level` (1 to 6), or when it is 0 of the
  // highest level that occurs at least twice and no more often than a book
  // has sections, else of the highest level there is. The image writer
  // refuses more sections than a book holds. A Unicode book has room for
  // every heading, and nests those of the level below under them: the
  // chapters of a manual and their parts, without the smaller headings of
  // every page that would make a menu too long to find a chapter in.
  void MakeSections(int level, int level_line) {
    int count[kMaxHeadingLevel + 1] = {};
    for (const Heading& h : headings_) ++count[h.level];
    // A level chosen here keeps to what the menu holds; one the author
    // named is taken whole, for the image writer to refuse.
    size_t most = size_t(-1);
    if (level == 0) {
      level = ChooseSectionLevel(count);
      if (level == 0) return;
      most = size_t(out_.settings.encoding == BookEncoding::kUtf8 ? kMaxUnicodeSections : kMaxSectionNames);
    } else if (count[level] == 0) {
      diagnostics_.push_back(Diagnostic{file_, level_line, 0,
                                        "the manuscript has no heading of level " + std::to_string(level) +
                                            ", so the book has no sections",
                                        true});
      return;
    }
    const bool nested = out_.settings.encoding == BookEncoding::kUtf8;
    bool top_seen = false;
    for (const Heading& h : headings_) {
      if (out_.sections.size() >= most) break;
      if (h.level == level) {
        StartSection(h, 1);
        top_seen = true;
      } else if (nested && h.level == level + 1) {
        // A heading of the level below before the first of its level has
        // nothing to stand under.
        StartSection(h, top_seen ? 2 : 1);
      }
    }
  }

  // The book's title when nothing names it: the first heading of the highest
  // level there is.
  const Heading* TitleHeading() const {
    const Heading* best = nullptr;
    for (const Heading& h : headings_)
      if (!best || h.level < best->level) best = &h;
    return best;
  }

  bool backdrop_found() const { return backdrop_found_; }

  void Error(size_t offset, const std::string& message, bool warning = false) {
    auto [line, column] = positions_.Position(offset);
    Error(BlockLayout::Place{line, column}, message, warning);
  }
  void Error(BlockLayout::Place place, const std::string& message, bool warning = false) {
    Diagnostic d{file_, place.line, place.column, message};
    d.warning = warning;
    diagnostics_.push_back(d);
  }
  // A heading's place, for messages about it.
  void Error(const Heading& h, const std::string& message, bool warning = false) {
    if (h.offset != kNoOffset) return Error(h.offset, message, warning);
    Error(h.place, message, warning);
  }

 private:
  // ---- md4c's callbacks: blocks, then spans and text ----

  int Enter(MD_BLOCKTYPE type, void* detail) {
    if (type != MD_BLOCK_DOC && type != MD_BLOCK_THEAD && type != MD_BLOCK_TBODY && type != MD_BLOCK_TR &&
        type != MD_BLOCK_TH && type != MD_BLOCK_TD) {
      FlushItemText();
    }
    open_.push_back(type);
    switch (type) {
      case MD_BLOCK_QUOTE: blocks_.OpenQuote(); break;
      case MD_BLOCK_UL:
        blocks_.OpenList(false);
        tight_lists_.push_back(static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0);
        break;
      case MD_BLOCK_OL: {
        auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        blocks_.OpenList(true, ol->start, ol->mark_delimiter);
        tight_lists_.push_back(ol->is_tight != 0);
        break;
      }
      case MD_BLOCK_LI:
        blocks_.OpenItem();
        StartInline(Leaf::kItemText);
        break;
      case MD_BLOCK_HR: blocks_.Rule(positions_.LeafLine()); break;
      case MD_BLOCK_H:
        StartInline(Leaf::kHeading);
        heading_level_ = int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        break;
      case MD_BLOCK_CODE: EnterCode(*static_cast<MD_BLOCK_CODE_DETAIL*>(detail)); break;
      case MD_BLOCK_HTML:
        leaf_ = Leaf::kHtml;
        html_text_.clear();
        html_pieces_.clear();
        positions_.StartLeaf();
        break;
      case MD_BLOCK_P: StartInline(Leaf::kParagraph); break;
      case MD_BLOCK_TABLE:
        table_ = TableLayoutInput{};
        table_offset_ = positions_.last_offset();
        break;
      case MD_BLOCK_THEAD: in_head_ = true; break;
      case MD_BLOCK_TBODY: in_head_ = false; break;
      case MD_BLOCK_TR: row_.clear(); break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: EnterCell(*static_cast<MD_BLOCK_TD_DETAIL*>(detail)); break;
      default: break;
    }
    return 0;
  }

  int Leave(MD_BLOCKTYPE type, void*) {
    switch (type) {
      case MD_BLOCK_P:
        LayOutParagraph();
        leaf_ = Leaf::kNone;
        blocks_.Gap();
        break;
      case MD_BLOCK_H:
        LayOutHeading();
        leaf_ = Leaf::kNone;
        blocks_.Gap();
        break;
      case MD_BLOCK_CODE:
        LayOutCode();
        leaf_ = Leaf::kNone;
        break;
      case MD_BLOCK_HTML:
        LayOutHtml();
        leaf_ = Leaf::kNone;
        break;
      case MD_BLOCK_LI:
        FlushItemText();
        blocks_.CloseContainer();
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL: {
        blocks_.CloseList();
        tight_lists_.pop_back();
        // A list nested in an item of a tight list runs on without a gap.
        bool in_tight_item = open_.size() >= 3 && open_[open_.size() - 2] == MD_BLOCK_LI && !tight_lists_.empty() &&
                             tight_lists_.back();
        if (!in_tight_item) blocks_.Gap();
        break;
      }
      case MD_BLOCK_QUOTE:
        blocks_.CloseContainer();
        blocks_.Gap();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        row_.push_back(inline_.WithoutLinks());
        leaf_ = Leaf::kNone;
        break;
      case MD_BLOCK_TR:
        table_.rows.push_back(row_);
        if (in_head_) table_.header_rows = int(table_.rows.size());
        break;
      case MD_BLOCK_TABLE: blocks_.Table(table_, positions_.Line(table_offset_)); break;
      default: break;
    }
    open_.pop_back();
    // A book past its lines is refused where it went past them; what md4c
    // has not handed on yet is never laid out.
    if (max_lines_ > 0 && out_.lines.size() > max_lines_) {
      Error(positions_.last_offset(), TooManyLinesMessage(max_lines_, false));
      out_.stopped_for_lines = std::max(1, positions_.Position(positions_.last_offset()).first);
      stopped_ = true;
      return 1;
    }
    // Text that follows a nested block inside a list item belongs to the item.
    if (!open_.empty() && open_.back() == MD_BLOCK_LI && leaf_ == Leaf::kNone) StartInline(Leaf::kItemText);
    return 0;
  }

  bool Inline() const { return leaf_ == Leaf::kParagraph || leaf_ == Leaf::kItemText || leaf_ == Leaf::kHeading ||
                               leaf_ == Leaf::kCell; }

  int EnterSpan(MD_SPANTYPE type, void* detail) {
    if (Inline()) inline_.EnterSpan(type, detail);
    return 0;
  }

  int LeaveSpan(MD_SPANTYPE type, void*) {
    if (Inline()) inline_.LeaveSpan(type);
    return 0;
  }

  // Code and HTML blocks collect their text for Leave to lay out; the text
  // of the other leaves is inline text.
  int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size) {
    positions_.Note(text);
    if (leaf_ == Leaf::kCode) {
      AddCodeText(text, size);
    } else if (leaf_ == Leaf::kHtml) {
      html_pieces_.push_back(HtmlPiece{html_text_.size(), positions_.OffsetOf(text)});
      html_text_.append(text, size);
    } else if (Inline()) {
      inline_.Text(type, text, size);
    }
    return 0;
  }

  // ---- entering blocks ----

  void StartInline(Leaf leaf) {
    leaf_ = leaf;
    inline_.Start();
    positions_.StartLeaf();
  }

  void EnterCode(const MD_BLOCK_CODE_DETAIL& code) {
    leaf_ = Leaf::kCode;
    code_info_.assign(code.info.text ? code.info.text : "", code.info.size);
    code_info_offset_ = code.info.text ? positions_.OffsetOf(code.info.text) : kNoOffset;
    code_lines_.clear();
    code_line_done_ = false;
    positions_.StartLeaf(code_info_offset_);
  }

  // The first row's cells give the columns their alignment.
  void EnterCell(const MD_BLOCK_TD_DETAIL& cell) {
    if (table_.rows.empty()) {
      switch (cell.align) {
        case MD_ALIGN_CENTER: table_.align.push_back(CellAlign::kCentre); break;
        case MD_ALIGN_RIGHT: table_.align.push_back(CellAlign::kRight); break;
        default: table_.align.push_back(CellAlign::kLeft); break;
      }
    }
    StartInline(Leaf::kCell);
  }

  // A code block's text, split into its lines, each with its place.
  void AddCodeText(const MD_CHAR* text, MD_SIZE size) {
    for (size_t i = 0; i < size; ++i) {
      if (code_lines_.empty() || code_line_done_) {
        code_lines_.push_back(CodeLine{});
        code_line_done_ = false;
      }
      if (text[i] == '\n') {
        code_line_done_ = true;
        continue;
      }
      CodeLine& line = code_lines_.back();
      if (line.utf8.empty() && line.offset == kNoOffset) {
        size_t off = positions_.OffsetOf(text + i);
        // The column counts from the line's start in the manuscript.
        if (off != kNoOffset) line.offset = off;
      }
      line.utf8.push_back(text[i]);
    }
  }

  // The text directly inside a list item (a tight list has no paragraphs).
  void FlushItemText() {
    if (leaf_ != Leaf::kItemText) return;
    LayOutParagraph();
    leaf_ = Leaf::kNone;
  }

  // ---- laying out the leaves ----

  // True when the leaf's text starts with `marker` written as such in the
  // manuscript (a backslash before it makes it ordinary text).
  bool StartsWithMarker(std::string_view marker) const {
    const size_t at = positions_.leaf_offset();
    if (inline_.text().rfind(marker, 0) != 0 || at == kNoOffset) return false;
    const std::string_view text = positions_.text();
    return text.substr(at, marker.size()) == marker && (at == 0 || text[at - 1] != '\\');
  }

  void LayOutParagraph() {
    const std::string& text = inline_.text();
    if (Trim(StripColourCodes(text)).empty()) return;
    int line = positions_.LeafLine();
    if (StartsWithMarker(kProgramMarker)) {
      EntryShape shape = ReadEntryShape(text);
      if (shape.entry) {
        std::string entry = text.substr(0, shape.close + 1);
        std::vector<std::string> lines = WrapText(Trim(text.substr(shape.close + 1)), blocks_.Room(), blocks_.encoding());
        for (size_t i = 0; i < lines.size(); ++i) blocks_.Line(lines[i], line, i == 0 ? entry : std::string());
        return;
      }
      if (shape.meant) {
        Error(positions_.LeafOffset(), "this paragraph is kept as text, not as a program entry: " + shape.problem +
                                           " (an entry reads [X:command]text)",
              true);
      }
    } else if (StartsWithMarker(kScreenOnlyMarker)) {
      std::string_view rest = std::string_view(text).substr(kScreenOnlyMarker.size());
      if (!rest.empty() && rest[0] == ' ' && !Trim(StripColourCodes(rest)).empty()) {
        // Every line of a screen-only paragraph carries the mark.
        for (const std::string& l : WrapText(Trim(rest), blocks_.Room(), blocks_.encoding()))
          blocks_.Line(l, line, kScreenOnlyMarker);
        return;
      }
      Error(positions_.LeafOffset(),
            "this paragraph is kept as text: a screen-only paragraph reads \"-C- \" (with a blank) and then its text",
            true);
    }
    for (InlineText::Piece& piece : inline_.Pieces(notes_)) {
      if (!piece.note.empty()) blocks_.NameNextLine(note_lines_, piece.note);
      blocks_.Paragraph(piece.text, line, std::move(piece.targets));
    }
  }

  void LayOutHeading() {
    std::string text(Trim(StripColourCodes(inline_.WithoutLinks())));
    std::string words(Trim(StripColourCodes(StripLinkMarks(inline_.WithoutAddresses()))));
    Heading h;
    h.level = heading_level_;
    h.offset = positions_.LeafOffset();
    // An explicit section name: {short="Name"} at the end of the heading.
    if (size_t at = text.rfind("{short=\""); at != std::string::npos && text.size() >= at + 10 &&
                                              text.compare(text.size() - 2, 2, "\"}") == 0) {
      h.name = text.substr(at + 8, text.size() - 2 - (at + 8));
      h.explicit_name = true;
      text = std::string(Trim(text.substr(0, at)));
      if (size_t w = words.rfind("{short=\""); w != std::string::npos) words = std::string(Trim(words.substr(0, w)));
    }
    if (text.empty()) {
      const size_t at = positions_.leaf_offset();
      Error(at != kNoOffset ? at : positions_.NextLineStartingWith('#'), "an empty heading starts no section", true);
      return;
    }
    h.text = words;
    if (!h.explicit_name) h.name = words;
    if (out_.settings.encoding == BookEncoding::kUtf8) blocks_.NameNextLine(anchors_, HeadingAnchor(words));
    h.first_line = blocks_.Heading(text, heading_level_, positions_.LeafLine());
    headings_.push_back(h);
  }

  // With no level named: the highest level that occurs at least twice, else
  // the highest there is; 0 when there is none. A level with more headings
  // than the menu holds is still the one: a deeper level's few headings
  // would each span many sections that have nothing to do with it, and a
  // title above them would make a menu of one. The menu then has its first
  // headings, and the author is told.
  int ChooseSectionLevel(const int (&count)[kMaxHeadingLevel + 1]) {
    const int most = out_.settings.encoding == BookEncoding::kUtf8 ? kMaxUnicodeSections : kMaxSectionNames;
    int level = 0;
    for (int l = 1; l <= kMaxHeadingLevel && level == 0; ++l)
      if (count[l] >= 2) level = l;
    for (int l = 1; l <= kMaxHeadingLevel && level == 0; ++l)
      if (count[l] >= 1) level = l;
    if (level != 0 && count[level] > most) {
      out_.shortened = true;
      diagnostics_.push_back(Diagnostic{file_, 0, 0,
                                        "the " + WithThousands(count[level]) + " headings of level " +
                                            std::to_string(level) + " are more than the " + WithThousands(most) +
                                            " sections a book holds; the menu has the first " + WithThousands(most) +
                                            " (section-level chooses another level)",
                                        true});
    }
    return level;
  }

  // A heading too long for the menu is named by its first words; a short
  // name the author gave is kept as given, for the image writer to refuse
  // when it does not fit.
  void StartSection(const Heading& h, int level) {
    std::string name = h.name;
    if (name.empty()) {
      Error(h, "the short name of a section cannot be empty");
      return;
    }
    const BookEncoding encoding = out_.settings.encoding;
    const bool unicode = encoding == BookEncoding::kUtf8;
    const int capacity = unicode ? kUnicodeSectionNameColumns : kSectionNameCapacity;
    if (!h.explicit_name && (unicode ? VisibleWidth(name, encoding) : int(name.size())) > capacity) {
      name = CutAtWord(name, size_t(capacity), encoding);
      out_.shortened = true;
      Error(h, "the heading is longer than a section name (" + std::to_string(capacity) +
                   (unicode ? " columns" : " characters") + "); the menu shows \"" + ShownText(name, encoding) +
                   "\" (end the heading with {short=\"...\"} to choose)",
            true);
    }
    out_.sections.push_back(ManuscriptSection{name, h.first_line, level});
  }

  void LayOutCode() {
    std::vector<std::string> info = Words(code_info_);
    std::string kind = info.empty() ? std::string() : Lower(info[0]);
    if (kind == "art") return LayOutArt(info);
    bool raw = kind == "raw";
    int first_line = code_info_offset_ != kNoOffset ? positions_.Line(code_info_offset_) + 1 : positions_.LeafLine();
    for (size_t i = 0; i < code_lines_.size(); ++i) {
      const CodeLine& cl = code_lines_[i];
      int line = cl.offset != kNoOffset ? positions_.Line(cl.offset) : first_line + int(i);
      const char* where = cl.offset != kNoOffset ? positions_.text().data() + cl.offset : nullptr;
      std::string book;
      if (raw) {
        // Raw lines are the author's own stored lines: only the character set changes.
        ConvertAt(cl.utf8, where, positions_, unknown_, out_.settings.encoding, book);
        for (char& c : book) {
          if (c == '\r' || c == '\n') c = ' ';
        }
        if (HasUnclosedProgramMarker(book)) {
          Error(cl.offset != kNoOffset ? cl.offset : positions_.LeafOffset(),
                "a program entry needs a closing ']' after its command");
        }
        ManuscriptLine ml;
        ml.text = book;
        ml.source_line = line;
        blocks_.Stored(std::move(ml));
        continue;
      }
      if (i == 0) CodeLabel(first_line - 1);
      ConvertAt(ExpandTabs(cl.utf8, out_.settings.encoding), where, positions_, unknown_, out_.settings.encoding, book);
      blocks_.CodeLine(book, line, kCodeIndent);
    }
    blocks_.Gap();
  }

  // A fence's info string says what the block is (a language, or the tab
  // of a set of alternatives: "{tab} Unix"); without it, blocks that differ
  // only in that read as repeats. It stands above the block, in the second
  // emphasis, where the block's lines start.
  void CodeLabel(int line) {
    const std::string_view info = Trim(code_info_, kBlanks, kBlanksAndLineEnds);
    if (info.empty()) return;
    std::string label;
    // The info string is found in the manuscript only when md4c handed it
    // over unchanged (a NUL, say, comes back replaced); otherwise a message
    // about it points at the block.
    const char* where = code_info_offset_ != kNoOffset
                            ? positions_.text().data() + code_info_offset_ + (info.data() - code_info_.data())
                            : nullptr;
    ConvertAt(info, where, positions_, unknown_, out_.settings.encoding, label);
    for (char& c : label)
      if (c == '\t') c = ' ';
    blocks_.Line(std::string(kCodeIndent, ' ') + kEmphasisOn + label + kEmphasisOff, line);
  }

  void LayOutArt(const std::vector<std::string>& info) {
    std::vector<std::string> palette_words(info.begin() + 1, info.end());
    std::string name;
    if (!palette_words.empty() && palette_words[0].find('=') == std::string::npos) {
      name = palette_words[0];
      palette_words.erase(palette_words.begin());
    }
    ArtPalette palette;
    std::string error;
    size_t bad = 0;
    if (!ReadArtPalette(palette_words, palette, error, bad)) {
      size_t at = code_info_offset_;
      if (at != kNoOffset) {
        size_t found = code_info_.find(palette_words[bad]);
        if (found != std::string::npos) at += found;
      }
      Error(at != kNoOffset ? at : positions_.LeafOffset(), error);
      return;
    }
    std::vector<std::string> lines;
    for (const CodeLine& cl : code_lines_) lines.push_back(cl.utf8);
    std::vector<ManuscriptLine> art;
    std::vector<ArtProblem> problems;
    ReadArt(lines, palette, out_.settings.encoding, art, problems);
    int first_line = code_info_offset_ != kNoOffset ? positions_.Line(code_info_offset_) + 1 : positions_.LeafLine();
    for (const ArtProblem& p : problems) {
      const CodeLine& cl = code_lines_[size_t(p.line)];
      int line = cl.offset != kNoOffset ? positions_.Line(cl.offset) : first_line + p.line;
      int column = (cl.offset != kNoOffset ? positions_.Position(cl.offset).second : 1) + p.column;
      diagnostics_.push_back(Diagnostic{file_, line, column, p.message});
    }
    for (size_t i = 0; i < art.size(); ++i) {
      const CodeLine& cl = code_lines_[2 * i];
      art[i].source_line = cl.offset != kNoOffset ? positions_.Line(cl.offset) : first_line + int(2 * i);
    }
    if (!name.empty() && name == fm_.backdrop) {
      if (backdrop_found_) {
        Error(positions_.LeafOffset(), "a second art block is named '" + name + "', the backdrop");
        return;
      }
      backdrop_found_ = true;
      out_.backdrop = std::move(art);
      return;
    }
    for (ManuscriptLine& line : art) blocks_.Stored(std::move(line));
    blocks_.Gap();
  }

  // A block of HTML is laid out as an EPUB lays out the same markup; its
  // headings are headings as Markdown's are.
  void LayOutHtml() {
    const size_t lines_before = out_.lines.size(), headings_before = html_.headings().size();
    const HtmlNode html = ParseHtml(html_text_, [this](size_t at) { return positions_.Position(SourceOffset(at)); });
    html_.LayOut(html);
    for (size_t k = headings_before; k < html_.headings().size(); ++k) {
      const HtmlLayout::Heading& from = html_.headings()[k];
      Heading h;
      h.level = from.level;
      h.name = h.text = from.name;
      h.first_line = from.first_line;
      h.place = BlockLayout::Place{from.line, from.column};
      headings_.push_back(h);
    }
    if (out_.lines.size() > lines_before) blocks_.Gap();
  }

  // Where a byte of the HTML block's text stands in the manuscript. md4c
  // hands the block over line by line, with the indentation and the line
  // ends from strings of its own: those take the place of the text next to
  // them.
  size_t SourceOffset(size_t at) const {
    auto next = std::upper_bound(html_pieces_.begin(), html_pieces_.end(), at,
                                 [](size_t offset, const HtmlPiece& piece) { return offset < piece.start; });
    if (next != html_pieces_.begin() && (next - 1)->source != kNoOffset)
      return (next - 1)->source + (at - (next - 1)->start);
    for (; next != html_pieces_.end(); ++next)
      if (next->source != kNoOffset) return next->source;
    return positions_.LeafOffset();
  }

  static MarkdownBook& Of(void* user) { return *static_cast<MarkdownBook*>(user); }

  std::set<std::string> notes_;          // the labels of the notes the manuscript defines
  std::map<std::string, int> note_lines_;  // where each note's text starts
  std::map<std::string, int> anchors_;     // the lines the headings' names lead to
  size_t max_lines_;     // 0: no limit
  bool stopped_ = false;  // the parse was stopped for max_lines_
  const std::string& file_;
  const FrontMatter& fm_;
  Manuscript& out_;
  std::vector<Diagnostic>& diagnostics_;
  UnknownCharacterReport& unknown_;
  SourcePositions positions_;

  std::vector<MD_BLOCKTYPE> open_;  // the blocks md4c has entered and not left, innermost last
  std::vector<bool> tight_lists_;  // of the open lists, innermost last

  Leaf leaf_ = Leaf::kNone;
  InlineText inline_;
  int heading_level_ = 0;

  std::string code_info_;
  size_t code_info_offset_ = kNoOffset;
  std::vector<CodeLine> code_lines_;
  bool code_line_done_ = false;
  // A block of HTML: its text, and where each piece md4c handed over starts
  // in it and in the manuscript (kNoOffset for md4c's own).
  struct HtmlPiece {
    size_t start = 0;
    size_t source = kNoOffset;
  };
  std::string html_text_;
  std::vector<HtmlPiece> html_pieces_;

  TableLayoutInput table_;
  std::vector<std::string> row_;
  bool in_head_ = false;
  size_t table_offset_ = 0;

  BlockLayout blocks_;
  HtmlLayout html_;
  std::vector<Heading> headings_;
  bool backdrop_found_ = false;
};

// A screen of backdrop lines is all the section menu ever draws.
void CheckBackdropHeight(const std::string& file_name, const FrontMatter& fm, const Manuscript& out,
                         std::vector<Diagnostic>& diagnostics) {
  if (int(out.backdrop.size()) <= kMaxBackdropLines) return;
  diagnostics.push_back(Diagnostic{file_name, fm.backdrop_line, fm.backdrop_column,
                                   "the backdrop has " + std::to_string(out.backdrop.size()) +
                                       " lines; a screen shows at most " + std::to_string(kMaxBackdropLines)});
}

// The title when neither the settings nor the command line give one: the
// first heading of the highest level, else the file's name, cut at a word
// to fit the top row (the author is told).
void ChooseTitle(const std::string& file_name, MarkdownBook& book, Manuscript& out,
                 std::vector<Diagnostic>& diagnostics) {
  const Heading* heading = book.TitleHeading();
  const BookEncoding encoding = out.settings.encoding;
  const bool unicode = encoding == BookEncoding::kUtf8;
  std::string title;
  if (heading) {
    title = heading->text;
  } else {
    AppendBookText(FileStem(file_name), TextUse::kPlainLine, encoding, title, nullptr);
  }
  title = std::string(Trim(title));
  const int capacity = unicode ? kUnicodeTitleColumns : kTitleCapacity;
  if ((unicode ? VisibleWidth(title, encoding) : int(title.size())) > capacity) {
    std::string cut = CutAtWord(title, size_t(capacity), encoding);
    out.shortened = true;
    std::string message = "the title \"" + ShownText(title, encoding) + "\" is longer than the top row's " +
                          std::to_string(capacity) + (unicode ? " columns" : " characters") +
                          "; the book is titled \"" + ShownText(cut, encoding) +
                          "\" (set the title with title: or --title)";
    if (heading) {
      book.Error(*heading, message, true);
    } else {
      diagnostics.push_back(Diagnostic{file_name, 0, 0, message, true});
    }
    title = cut;
  }
  out.settings.title = title;
}

// An author's page-break character would make the same character vanish from the text.
void CheckPageBreakChar(const std::string& file_name, const Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  // A Unicode line marks its page break with a byte text never holds.
  if (!out.settings.page_break_char || out.settings.encoding == BookEncoding::kUtf8) return;
  char pb = char(*out.settings.page_break_char);
  for (const ManuscriptLine& line : out.lines) {
    if (line.kind == ManuscriptLine::Kind::kText && line.text.find(pb) != std::string::npos) {
      diagnostics.push_back(Diagnostic{file_name, line.source_line, 0,
                                       std::string("the text uses the page-break character '") + pb +
                                           "', which the reader never shows; choose another with page-break"});
      return;
    }
  }
}

}  // namespace

// The settings, then the blocks laid out as stored lines, the sections and
// the title. What the book format cannot hold (too many lines or sections, a
// name or a line too long) is for the image writer to refuse.
bool ReadMarkdown(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
                  Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  auto has_error = [&] {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return !d.warning; });
  };
  out = Manuscript{};
  out.settings.encoding = options.encoding;
  // The command line checked the title already; characters without a form
  // take their stand-ins here as they would in the text.
  AppendBookText(options.title, TextUse::kPlainLine, options.encoding, out.settings.title, nullptr);
  out.settings.left_margin = options.left_margin;
  out.settings.text_width = options.width;

  FrontMatter fm;
  ReadFrontMatter(file_name, text, out.settings, fm, diagnostics, options.given);
  if (has_error()) return false;
  out.shortened = fm.shortened;

  UnknownCharacterReport unknown(file_name, ResolveUnknown(options.unknown, fm.unknown, true),
                                 StandInsAreErrors(options.unknown, fm.unknown), diagnostics);
  // The text keeps its length, so the front matter's places hold.
  std::set<std::string> notes;
  const std::string prepared = EscapeNoteDefinitions(text, notes);
  MarkdownBook book(file_name, prepared, fm, out, diagnostics, unknown, options.max_lines, std::move(notes));
  book.Parse();
  book.MakeSections(fm.section_level ? fm.section_level : options.section_level, fm.section_level_line);
  unknown.Finish();

  if (!fm.backdrop.empty() && !book.backdrop_found()) ReadBackdropFile(file_name, fm, out, diagnostics);
  CheckBackdropHeight(file_name, fm, out, diagnostics);
  if (!fm.title_set && out.settings.title.empty()) ChooseTitle(file_name, book, out, diagnostics);
  CheckPageBreakChar(file_name, out, diagnostics);
  if (out.lines.empty()) diagnostics.push_back(Diagnostic{file_name, 0, 0, "the manuscript has no text"});
  return !has_error();
}

}  // namespace bindery
