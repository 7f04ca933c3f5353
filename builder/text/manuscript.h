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

namespace bindery {

// One element of a run line: count copies of ch in attr. A count above 255
// is stored as several elements.
struct RunCell {
  uint8_t attr = 0x07;
  uint8_t ch = ' ';
  int count = 1;
};

struct ManuscriptLine {
  enum class Kind { kText, kAttributedRun, kUnattributedRun };
  Kind kind = Kind::kText;
  // kText: code page 437 bytes as the reader decodes them with its codes kept:
  // colour codes (3, 4, 5, 6, 16, 17), tabs, form feeds, the page-break
  // character, and the "-C-" / "[X...]" markers at the start, uncompressed.
  std::string text;
  bool page_break = false;  // the writer puts the page-break character in front
  std::vector<RunCell> run;  // run lines
  int source_line = 0;       // for messages
};

struct ManuscriptSection {
  std::string name;   // at most 40 characters
  int first_line = 0; // index into lines, 0-based
};

struct BookSettings {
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
  std::vector<ManuscriptLine> backdrop;        // a screen of run lines behind the menu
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
