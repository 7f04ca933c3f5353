// What a manuscript reader hands to the image writer: the book's settings and
// its lines already laid out (one stored line each), before compression.
//
// Every manuscript reader (plain text, Markdown, EPUB) produces a Manuscript; the
// image writer turns it into a payload.
#ifndef BINDERY_BUILDER_TEXT_MANUSCRIPT_H_
#define BINDERY_BUILDER_TEXT_MANUSCRIPT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/text/book_text.h"

namespace bindery {

// One element of a run line: count copies of ch in attr. A count above 255
// is stored as several elements.
struct RunCell {
  uint8_t attr = 0x07;
  uint8_t ch = ' ';  // code page 437
  int count = 1;
  // In a Unicode book: the character drawn, which code page 437 may lack;
  // 0 draws ch.
  char32_t character = 0;
};

struct ManuscriptLine {
  enum class Kind { kText, kAttributedRun, kUnattributedRun };
  Kind kind = Kind::kText;
  // kText: book text (code page 437, or UTF-8 for a Unicode book) as the
  // reader decodes it with its codes kept: colour codes (3, 4, 5, 6, 16, 17),
  // tabs, form feeds, the page-break character, and the "-C-" / "[X...]"
  // markers at the start, uncompressed.
  std::string text;
  bool page_break = false;  // the writer puts the page-break character in front
  std::vector<RunCell> run;  // run lines
  int source_line = 0;       // for messages

  // What a reader needs to fill a paragraph again at another width; only
  // the Unicode layout stores it.
  enum class Flow : uint8_t {
    kFixed,       // laid out once: code, tables, headings, blank lines, marked lines
    kParagraph,   // the first line of a filled paragraph (or the first after a forced break)
    kAfterBlank,  // the paragraph goes on; the break took a blank
    kJoined,      // the paragraph goes on; no blank stood at the break
    kHeadingRule, // the rule under a heading: one character repeated
  };
  Flow flow = Flow::kFixed;
  // For the lines of a paragraph: the bytes of text before its words (the
  // indent, a bullet, quote bars), which a reader filling it again keeps.
  uint8_t lead = 0;
};

// A link in the text, as the Unicode layout keeps it (the other layouts
// keep none): its words are bytes [from, to) of lines[line].text; it leads
// to lines[target_line] (inside the book, or a note to open over the text)
// or to an address outside the book.
struct ManuscriptLink {
  enum class Kind : uint8_t { kInside, kNote, kOutside };
  Kind kind = Kind::kInside;
  int line = 0;
  int from = 0, to = 0;
  int target_line = 0;
  std::string address;
};

struct ManuscriptSection {
  std::string name;   // at most 40 characters (a Unicode book: 76 columns)
  int first_line = 0; // index into lines, 0-based
  int level = 1;      // 1 for the top level of the contents, 2 below it, ...
};

struct BookSettings {
  // The characters of every text below and of the lines: code page 437, or
  // UTF-8 for the Unicode layout.
  BookEncoding encoding = BookEncoding::kCp437;
  std::string title;
  int left_margin = 8;
  int text_width = 0;       // wrap width; 0 means DefaultTextWidth(left_margin)
  int scheme_number = 0;
  uint8_t custom_bar = 0x80, custom_normal = 0x07, custom_emphasis1 = 0x0C,
          custom_emphasis2 = 0x0A, custom_emphasis3 = 0x0E;
  uint8_t menu_area = 0x1F, menu_bar = 0x30;
  int menu_style = 2;
  std::vector<std::string> banner_lines;  // up to 3
  std::vector<std::string> info_lines;    // up to 10
  int output_level = 2;
  int mark_limit = 15;
  std::optional<uint8_t> page_break_char;  // chosen by the writer when empty
  bool dictionary_on = true;
};

struct Manuscript {
  BookSettings settings;
  std::vector<ManuscriptLine> lines;           // the book proper
  std::vector<ManuscriptSection> sections;
  std::vector<ManuscriptLink> links;           // in the order of the text
  std::vector<ManuscriptLine> backdrop;        // a screen of run lines behind the menu
  // Set by a reader when the book lost something to the classic layout's
  // fields: a title or a section name cut, sections left out of the menu.
  // The Unicode layout has room for it.
  bool shortened = false;
  // The files besides the manuscript that went into the book (a backdrop
  // drawn in a file of its own), as they were named: a book kept for
  // reading is bound again when one of them changes.
  std::vector<std::string> other_files;
  // The manuscript line at which a reader stopped because the text makes more
  // lines than the book holds (ManuscriptOptions::max_lines), else 0.
  int stopped_for_lines = 0;
};

// The layout's limits, the same for the front matter and the command line.
// The reader shows 80 columns: the margin and the text width together must
// fit them, or the end of every line is off screen; a text narrower than 20
// columns cannot hold a list inside a quote, nor a section name's worth of
// words. The default width leaves two columns free on the right.
inline constexpr int kScreenWidth = 80;
inline constexpr int kMinTextWidth = 20;
inline constexpr int kMaxTextWidth = kScreenWidth;
inline constexpr int kMaxLeftMargin = kScreenWidth - kMinTextWidth;
inline int DefaultTextWidth(int left_margin) {
  int width = kScreenWidth - left_margin - 2;
  return width < kMinTextWidth ? kMinTextWidth : width;
}

// What a Unicode book's names hold, in display columns: a section name the
// menu's width, a title what the top bar leaves beside its other fields, a
// banner or info line the width of its box.
inline constexpr int kUnicodeSectionNameColumns = 76;
inline constexpr int kUnicodeTitleColumns = 50;
inline constexpr int kUnicodeBannerColumns = 76;
inline constexpr int kUnicodeInfoLineColumns = 76;
// The bytes a Unicode line's text may have: a stored line holds 4,096 with
// its kind, its lead's length and a page break.
inline constexpr int kMaxUnicodeTextBytes = 4093;

// One problem found while reading or binding, shown as FILE:LINE:COL: error: message.
// A note is a warning that reports a choice made rather than a problem.
struct Diagnostic {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
  bool warning = false;
  bool note = false;  // implies warning
  std::string Format() const;
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_MANUSCRIPT_H_
