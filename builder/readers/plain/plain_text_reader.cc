// Plain text manuscripts: UTF-8, paragraphs separated by blank lines, and
// optionally the settings block that Markdown manuscripts have
// (builder/readers/front_matter.h) as their first lines.
//
// Tabs advance to the next multiple of 8 columns. Paragraphs are reflowed to
// the text width, keeping the indentation of their first line; blocks whose
// line breaks carry meaning are kept line for line. A block is kept when
//   - a line holds a table-like gap (three or more spaces, or a tab, after
//     its first word) or a box-drawing character, even a block of one line,
//   - it has two or more lines and every one of them is indented (verse,
//     quotations, code), or
//   - it has two or more lines and its lines are short for the width (the
//     longest line but the last is under 60% of it, or most of them are under
//     half of it): verse, addresses, lists of names.
// Lines that hold a gap of two blanks after a word, two or more in a block,
// count as table-like too. Inside a reflowed block a list item, a numbered
// entry of a contents ("3.1.", "IV.", where the block has two) and a line
// indented as far as the first line of a paragraph whose next line is not
// (a novel's paragraphs, with no blank between) start paragraphs of their own.
// Lines starting with "[X" (program entries) or "-C-" (screen-only lines), and
// section headings, always stand on their own and are never reflowed. A kept
// line longer than the width is wrapped at spaces, unless it is table-like.
//
// Text saved from a terminal keeps what it meant: overstrike (X^HX, _^HX) is
// bold or underline, and escape sequences are left out with one warning. A
// file with NUL bytes is refused as no text (or as UTF-16, when it is that),
// once.
//
// A kept line that fits the screen beside the margin stays as written even
// past the wrap width. A text laid out for a width wider than the book's is
// shown as laid out: every line as written, none wrapped short of the
// longest a line can be. That is so with --keep-lines, and when the text
// says so itself: most of its lines are laid out (in kept blocks, or
// indented under the first line of their block: a manual page, a licence
// indented throughout, a file of fields) and at least a fifth of those are
// wider than the screen beside the margin. Unless the author chose the
// margin, it then narrows (to 0 at the least) so that the width that 98% of
// the lines keep within fits the screen.
#include <algorithm>
#include <regex>
#include <span>
#include <set>

#include "book/book_image.h"
#include "builder/readers/front_matter.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"
#include "builder/text/charset.h"
#include "builder/text/numbers.h"
#include "builder/text/wrap.h"
#include "platform/files.h"

namespace bindery {

namespace {

constexpr int kTabStop = 8;
// How often the reading says how far it has come, in lines.
constexpr size_t kLinesPerReport = 4096;

struct SourceLine {
  std::string_view utf8;  // as in the file, without the line end (a view of the manuscript)
  std::string text;   // book text (code page 437 or UTF-8), tabs expanded, trailing blanks removed
  int number = 0;     // 1-based line number in the file
  bool special = false;  // stands alone: marker line, heading, form feed
  bool heading = false;  // the section pattern matches it
  std::string heading_match;  // what of it the pattern matched
  bool table_like = false;  // see IsTableLike, judged before the tabs were expanded
};

bool IsBlankByte(char c) { return c == ' ' || c == char(kTab); }

size_t IndentLength(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlankByte(s[i])) ++i;
  return i;
}

// The columns of book text, a tab taking 8.
int Columns(std::string_view s, BookEncoding encoding) {
  if (encoding == BookEncoding::kCp437) {
    int n = 0;
    for (char c : s) n += c == char(kTab) ? 8 : IsColourCode(uint8_t(c)) ? 0 : 1;
    return n;
  }
  int n = 0;
  for (char c : s) n += c == char(kTab) ? 7 : 0;  // VisibleWidth counts a tab as one
  return n + VisibleWidth(s, encoding);
}

// A stored tab is always 8 blank columns wherever it stands; in the
// manuscript it meant the next tab stop, which is what columns of a table
// need to line up.
std::string ExpandTabs(const std::string& s, BookEncoding encoding) {
  if (s.find(char(kTab)) == std::string::npos) return s;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == char(kTab)) {
      const int column = encoding == BookEncoding::kCp437 ? int(out.size()) : VisibleWidth(out, encoding);
      out.append(size_t(kTabStop - column % kTabStop), ' ');
      ++i;
      continue;
    }
    const size_t next = s.find(char(kTab), i);
    out.append(s, i, next == std::string::npos ? std::string::npos : next - i);
    i = next == std::string::npos ? s.size() : next;
  }
  return out;
}

// What a terminal program wrote for the terminal, in a text saved from it.
struct StruckLine {
  std::string clean;        // the text without the backspaces and escapes (UTF-8)
  std::vector<char> style;  // for each byte of clean: 0, or the colour code that opens its emphasis
  bool struck = false;      // some character was overstruck
  int escapes = 0;          // escape sequences left out
};

size_t Utf8Length(uint8_t lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Overstrike as a printer and a pager read it: a character struck over
// with itself is bold, with '_' underlined (either way round); struck with
// another, the last one stands. The escape sequences of a terminal
// (ESC [ ... and a final letter: colours, erasing) say nothing to a reader
// and are left out.
StruckLine Unstrike(std::string_view raw) {
  StruckLine out;
  std::vector<std::pair<std::string, char>> chars;  // each character and its emphasis
  for (size_t i = 0; i < raw.size();) {
    const uint8_t b = uint8_t(raw[i]);
    if (b == 0x1B && i + 1 < raw.size() && raw[i + 1] == '[') {
      size_t j = i + 2;
      while (j < raw.size() && uint8_t(raw[j]) >= 0x20 && uint8_t(raw[j]) <= 0x3F) ++j;
      if (j < raw.size() && uint8_t(raw[j]) >= 0x40 && uint8_t(raw[j]) <= 0x7E) {
        ++out.escapes;
        i = j + 1;
        continue;
      }
    }
    if (b == '\b') {
      ++i;
      if (chars.empty() || i >= raw.size()) continue;
      const size_t n = std::min(Utf8Length(uint8_t(raw[i])), raw.size() - i);
      const std::string next(raw.substr(i, n));
      i += n;
      out.struck = true;
      auto& [last, emphasis] = chars.back();
      if (last == next) {
        emphasis = kStrongOn;
      } else if (last == "_") {
        last = next;
        if (emphasis != kStrongOn) emphasis = kUnderlineOn;
      } else if (next == "_") {
        if (emphasis != kStrongOn) emphasis = kUnderlineOn;
      } else {
        last = next;
      }
      continue;
    }
    const size_t n = std::min(Utf8Length(b), raw.size() - i);
    chars.push_back({std::string(raw.substr(i, n)), char(0)});
    i += n;
  }
  for (const auto& [c, emphasis] : chars) {
    out.clean += c;
    out.style.insert(out.style.end(), c.size(), emphasis);
  }
  return out;
}

// The frame and shade characters of code page 437 (179 to 223), and in
// UTF-8 the blocks of box drawings, block elements and shades they come from.
bool IsBoxDrawingAt(const std::string& s, size_t i, BookEncoding encoding) {
  const uint8_t b = uint8_t(s[i]);
  if (encoding == BookEncoding::kCp437) return b >= 179 && b <= 223;
  char32_t c = 0;
  return b >= 0xE2 && DecodeUtf8(s, i, c) > 0 && c >= 0x2500 && c <= 0x259F;
}

bool IsTableLike(const std::string& s, BookEncoding encoding) {
  size_t start = IndentLength(s);
  int spaces = 0;
  for (size_t i = start; i < s.size(); ++i) {
    uint8_t b = uint8_t(s[i]);
    if (IsBoxDrawingAt(s, i, encoding) || b == kTab) return true;
    spaces = b == ' ' ? spaces + 1 : 0;
    if (spaces >= 3) return true;
  }
  return false;
}

// A bullet of a list item: the characters stored as 249 or 254 in code page
// 437, whatever the book's characters.
size_t BulletLength(const std::string& s, size_t i, BookEncoding encoding) {
  if (i >= s.size()) return 0;
  const uint8_t b = uint8_t(s[i]);
  if (encoding == BookEncoding::kCp437) return b == 0xF9 || b == 0xFE ? 1 : 0;
  char32_t c = 0;
  const size_t n = b >= 0x80 ? DecodeUtf8(s, i, c) : 0;
  if (n == 0) return 0;
  const char* form = BookTextForm(c);
  return form && (std::string_view(form) == "\xF9" || std::string_view(form) == "\xFE") ? n : 0;
}

// "- item", "* item", "• item", "1. item", "a) item": a new paragraph inside a
// block even without a blank line before it. A bullet is stored as 249, or
// 254 for a square one.
bool StartsListItem(const std::string& s, BookEncoding encoding) {
  size_t i = IndentLength(s);
  const uint8_t mark = i < s.size() ? uint8_t(s[i]) : 0;
  if (i + 1 < s.size() && (mark == '-' || mark == '*' || mark == '+') && s[i + 1] == ' ') return true;
  if (const size_t n = BulletLength(s, i, encoding); n > 0 && i + n < s.size() && s[i + n] == ' ') return true;
  size_t j = i;
  while (j < s.size() && j - i < 3 && s[j] >= '0' && s[j] <= '9') ++j;
  if (j == i) return false;
  return j + 1 < s.size() && (s[j] == '.' || s[j] == ')') && s[j + 1] == ' ';
}

// The numbers of a contents or an outline: "3.1.", "3.1.1", "IV." or
// "iv)" and a blank. Prose may begin a line so ("3.5 million", "I. M.
// Smith"), so these count only where a block has two of them.
bool StartsNumberedEntry(const std::string& s) {
  const size_t start = IndentLength(s);
  size_t i = start;
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && i - from < 4 && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (digits()) {
    int parts = 1;
    while (i + 1 < s.size() && s[i] == '.' && s[i + 1] >= '0' && s[i + 1] <= '9') {
      ++i;
      digits();
      ++parts;
    }
    if (parts < 2) return false;
    if (i < s.size() && (s[i] == '.' || s[i] == ')')) ++i;
    return i < s.size() && s[i] == ' ';
  }
  const std::string_view kRoman = "IVXLCDM", kLowerRoman = "ivxlcdm";
  const std::string_view set = i < s.size() && kLowerRoman.find(s[i]) != std::string_view::npos ? kLowerRoman : kRoman;
  while (i < s.size() && i - start < 8 && set.find(s[i]) != std::string_view::npos) ++i;
  return i > start && i + 1 < s.size() && (s[i] == '.' || s[i] == ')') && s[i + 1] == ' ';
}

// A gap of two blanks between two words (after a letter or a digit, not
// the two blanks some put after a sentence): in a block where it comes
// more than once, the columns of a table of names and meanings.
bool HasNarrowGap(const std::string& s) {
  for (size_t i = IndentLength(s); i + 2 < s.size(); ++i) {
    if (s[i] != ' ' || s[i + 1] != ' ' || s[i + 2] == ' ' || i == 0) continue;
    const uint8_t before = uint8_t(s[i - 1]);
    if ((before >= '0' && before <= '9') || (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z'))
      return true;
  }
  return false;
}

// The column where the text of a list item starts: "- ", "12. " and the like.
size_t ListTextColumn(const std::string& s, BookEncoding encoding) {
  size_t i = IndentLength(s);
  while (i < s.size() && s[i] != ' ') ++i;
  return size_t(Columns(std::string_view(s).substr(0, i), encoding)) + 1;
}

bool KeepBlock(std::span<const SourceLine> block, int width, BookEncoding encoding) {
  for (const SourceLine& l : block) {
    if (l.table_like) return true;
  }
  if (block.size() < 2) return false;
  bool all_indented = true;
  for (const SourceLine& l : block) {
    if (IndentLength(l.text) == 0) all_indented = false;
  }
  if (all_indented) return true;
  int longest = 0, short_lines = 0;
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    int cols = Columns(block[i].text, encoding);
    longest = std::max(longest, cols);
    if (cols * 2 < width) ++short_lines;
  }
  int measured = int(block.size()) - 1;
  return longest * 10 < width * 6 || short_lines * 2 > measured;
}

class Layout {
 public:
  // keep_limit: the widest a kept line may be before it is wrapped.
  Layout(Manuscript& out, int width, int keep_limit)
      : out_(out), encoding_(out.settings.encoding), width_(width), keep_limit_(keep_limit) {}

  void Emit(std::string text, int source_line, ManuscriptLine::Flow flow = ManuscriptLine::Flow::kFixed,
            size_t lead = 0) {
    ManuscriptLine l;
    l.text = std::move(text);
    l.source_line = source_line;
    if (flow != ManuscriptLine::Flow::kFixed && lead < 255 && lead <= l.text.size()) {
      l.flow = flow;
      l.lead = uint8_t(lead);
    }
    out_.lines.push_back(std::move(l));
  }

  // Fills lines of at most width columns with the words, the first line after
  // first_indent and the rest after indent. A word wider than a line gets a
  // line of its own, cut only where it would not fit a stored line at all.
  void Fill(const std::vector<std::string_view>& words, const std::string& first_indent_wanted,
            const std::string& indent_wanted, int source_line) {
    const std::string first_indent = Fitted(first_indent_wanted), indent = Fitted(indent_wanted);
    std::string line = first_indent;
    bool empty = true;
    for (const std::string_view word : words) {
      int cols = Columns(line, encoding_);
      if (!empty && cols + 1 + Columns(word, encoding_) > width_) {
        Emit(line, source_line);
        line = indent;
        empty = true;
      }
      if (!empty) line += ' ';
      // The pieces are taken from the front of what is left, which stays
      // where it is: a word of megabytes is cut in time linear in its length.
      std::string_view rest = word;
      while (!rest.empty() && Columns(line, encoding_) + int(rest.size()) > kMaxLineLength) {
        size_t room = size_t(std::max(1, kMaxLineLength - Columns(line, encoding_)));
        line += rest.substr(0, room);
        rest.remove_prefix(std::min(room, rest.size()));
        Emit(line, source_line);
        line = indent;
      }
      line += rest;
      empty = false;
    }
    if (!empty || words.empty()) Emit(line, source_line);
  }

  // The same for UTF-8 text: broken where the line-breaking rules allow,
  // each line saying how it joins the one before when `prose` (a paragraph
  // a reader may fill again), else fixed.
  void FillUnicode(const std::string& text, const std::string& first_indent_wanted,
                   const std::string& indent_wanted, int source_line, bool prose) {
    const std::string first_indent = Fitted(first_indent_wanted), indent = Fitted(indent_wanted);
    const int first_cols = Columns(first_indent, encoding_), cols = Columns(indent, encoding_);
    const std::vector<FilledLine> lines = bindery::FillUnicode(text, width_ - first_cols, width_ - cols, prose, false,
                                                               kMaxLineLength - std::max(first_cols, cols));
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& lead = i == 0 ? first_indent : indent;
      ManuscriptLine::Flow flow = ManuscriptLine::Flow::kFixed;
      if (prose && !lines[i].text.empty()) {
        flow = lines[i].joint == FilledLine::Joint::kStart   ? ManuscriptLine::Flow::kParagraph
               : lines[i].joint == FilledLine::Joint::kBlank ? ManuscriptLine::Flow::kAfterBlank
                                                             : ManuscriptLine::Flow::kJoined;
      }
      Emit(lines[i].text.empty() ? std::string() : lead + lines[i].text, source_line, flow, lead.size());
    }
  }

  void Reflow(const std::vector<const SourceLine*>& para) {
    std::string first_indent = para[0]->text.substr(0, IndentLength(para[0]->text));
    std::string indent = first_indent;
    if (para.size() > 1)
      indent = para[1]->text.substr(0, IndentLength(para[1]->text));
    else if (StartsListItem(para[0]->text, encoding_))
      indent = first_indent + std::string(ListTextColumn(para[0]->text, encoding_) - first_indent.size(), ' ');
    if (encoding_ == BookEncoding::kUtf8) {
      // The lines run on into one another, with a blank between them unless
      // the script writes none between its words.
      std::string text;
      for (const SourceLine* l : para) {
        const std::string_view words = Trim(l->text, kBlanks, kBlanks);
        if (!text.empty() && !LineEndJoins(LastCharacter(text), FirstCharacter(words))) text += ' ';
        text += words;
      }
      FillUnicode(text, first_indent, indent, para[0]->number, true);
      return;
    }
    std::vector<std::string_view> words;
    for (const SourceLine* l : para) Split(l->text, words);
    Fill(words, first_indent, indent, para[0]->number);
  }

  // A kept line: as it is when it fits (or is a table, which the reader
  // scrolls sideways), else wrapped at spaces with its own indentation.
  void Keep(const SourceLine& l) {
    int cols = Columns(l.text, encoding_);
    if (cols <= std::max(width_, keep_limit_) || (l.table_like && cols <= kMaxLineLength)) {
      Emit(l.text, l.number);
      return;
    }
    std::string indent = l.text.substr(0, IndentLength(l.text));
    if (encoding_ == BookEncoding::kUtf8) {
      FillUnicode(std::string(Trim(l.text, kBlanks, kBlanks)), indent, indent, l.number, false);
      return;
    }
    std::vector<std::string_view> words;
    Split(l.text, words);
    Fill(words, indent, indent, l.number);
  }

 private:
  // An indentation as wide as the line leaves no room for words: each piece
  // of a cut word would start a line already full of indentation, without
  // end. It is cut back to leave at least one column for text.
  std::string Fitted(std::string indent) const {
    const int widest = std::min(width_, kMaxLineLength) - 1;
    while (!indent.empty() && Columns(indent, encoding_) > widest) indent.pop_back();
    return indent;
  }

  // The words are views of `s`, which outlives them.
  static void Split(std::string_view s, std::vector<std::string_view>& words) {
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && IsBlankByte(s[i])) ++i;
      size_t j = i;
      while (j < s.size() && !IsBlankByte(s[j])) ++j;
      if (j > i) words.push_back(s.substr(i, j - i));
      i = j;
    }
  }

  Manuscript& out_;
  BookEncoding encoding_;
  int width_;
  int keep_limit_;
};

// The settings block of Markdown manuscripts: a line "---", lines of
// "key: value" (blank lines and # comments between them), and "---". A plain
// text may well open with a rule of dashes, so anything else is text: a line
// that is no setting, or a block that never closes.
bool StartsWithSettingsBlock(std::string_view text) {
  size_t pos = NextLine(text, 0);
  if (Trim(text.substr(0, pos), kBlanks, kBlanksAndLineEnds) != "---") return false;
  bool entries = false;
  while (pos < text.size()) {
    const size_t end = NextLine(text, pos);
    std::string_view line = Trim(text.substr(pos, end - pos), kBlanks, kBlanksAndLineEnds);
    pos = end;
    if (line == "---") return entries;
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (char c : Trim(line.substr(0, colon), kBlanks, kBlanksAndLineEnds))
      if (!std::isalnum(uint8_t(c)) && c != '-' && c != '_') return false;
    entries = true;
  }
  return false;
}

// The width the text is laid out for: what nearly all its lines keep within,
// so that a stray long line (an address, say) does not decide it.
int LayoutWidth(std::vector<int> widths) {
  if (widths.empty()) return 0;
  std::sort(widths.begin(), widths.end());
  return widths[(widths.size() * 98 + 99) / 100 - 1];
}

// The steps of reading one plain text, in order. A step that returns false
// has found an error that ends the reading; the others report and go on.
class PlainTextReading {
 public:
  PlainTextReading(const std::string& file_name, const ManuscriptOptions& options, Manuscript& out,
                   std::vector<Diagnostic>& diagnostics)
      : file_name_(file_name),
        options_(options),
        out_(out),
        settings_(out.settings),
        diagnostics_(diagnostics),
        errors_before_(diagnostics.size()) {}

  bool Read(std::string_view text) {
    out_ = Manuscript{};
    settings_.encoding = options_.encoding;
    settings_.left_margin = options_.left_margin;
    settings_.text_width = options_.width;
    if (!TakeTitleOption()) return false;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!CheckIsText(text)) return false;
    if (!ReadSettingsBlock(text) || !ChooseWidth() || !CompileSectionPattern()) return false;
    if (!FitsTheBook(text)) return false;
    if (!ReadLines(text) || !FindLinesThatStandAlone()) return false;
    DivideIntoBlocks();
    FitMarginToLayout();
    LayOut();
    NameAfterTheFile();
    CheckPageBreakChar();
    return !Failed();
  }

 private:
  // The blocks between blank lines and lines that stand alone, and which of
  // them keep their lines.
  // A block's lines stand one after the other in lines_, which is not
  // changed once read: a view of them costs nothing per line.
  struct Block {
    std::span<const SourceLine> lines;
    bool kept = false;
  };

  void Error(int line, int column, std::string message) {
    diagnostics_.push_back(Diagnostic{file_name_, line, column, std::move(message), false});
  }
  bool Failed() const {
    return std::any_of(diagnostics_.begin() + long(errors_before_), diagnostics_.end(),
                       [](const Diagnostic& d) { return !d.warning; });
  }

  bool TakeTitleOption() {
    if (options_.title.empty()) return true;
    std::string problem;
    if (Utf8LineToBook(options_.title, settings_.encoding, settings_.title, problem)) return true;
    Error(0, 0, "the title: " + problem);
    return false;
  }

  // The settings block sets what it names, as in Markdown; the text then
  // starts after it.
  bool ReadSettingsBlock(std::string_view& text) {
    if (StartsWithSettingsBlock(text)) {
      if (!ReadFrontMatter(file_name_, text, settings_, fm_, diagnostics_, options_.given)) return false;
      text.remove_prefix(fm_.body_offset);
      first_number_ = fm_.body_line;
      if (fm_.shortened) out_.shortened = true;
      if (!fm_.backdrop.empty()) ReadBackdropFile(file_name_, fm_, out_, diagnostics_);
      if (Failed()) return false;
    }
    margin_given_ = options_.margin_given || fm_.margin_set;
    return true;
  }

  bool ChooseWidth() {
    width_given_ = settings_.text_width > 0;
    width_ = width_given_ ? settings_.text_width : DefaultTextWidth(settings_.left_margin);
    if (width_ >= 1) return true;
    Error(0, 0, "the text width " + std::to_string(width_) + " leaves no room for text");
    return false;
  }

  bool CompileSectionPattern() {
    if (options_.sections_regex.empty()) return true;
    try {
      sections_.emplace(options_.sections_regex, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      Error(0, 0, "the section pattern \"" + options_.sections_regex + "\" is not a valid regular expression (" +
                      e.what() + ")");
      return false;
    }
    return true;
  }

  // Whether the text can fit the lines the book has, judged in one pass over
  // it that keeps nothing, so that a text far too long is refused before its
  // lines are read and laid out. The pass counts lines the layout makes at
  // the least: a blank line between lines of text is one; a marker line or
  // a form feed stands alone; and the words of a run of lines between blank
  // lines take at least one column and a blank each (a printable ASCII
  // character is one column in every character set), a line holding at most
  // kMaxLineLength of them. Lines the pass cannot be sure of count nothing.
  bool FitsTheBook(std::string_view text) {
    if (options_.max_lines == 0) return true;
    const size_t room = options_.max_lines - std::min(options_.max_lines, out_.backdrop.size());
    size_t lines = 0, blanks = 0, columns = 0;
    int first_blank = 0;  // the line of the first of `blanks`
    bool text_before = false;
    auto end_run = [&] {
      lines += (columns + size_t(kMaxLineLength)) / size_t(kMaxLineLength + 1);
      columns = 0;
    };
    for (size_t pos = 0, number = size_t(first_number_); pos < text.size(); ++number) {
      const size_t nl = text.find('\n', pos);
      std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
      pos = nl == std::string_view::npos ? text.size() : nl + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      bool blank = true, sure = false, in_word = false;
      size_t line_columns = 0;
      for (char c : raw) {
        if (c == ' ' || c == '\t') {
          in_word = false;
          continue;
        }
        blank = false;
        if (c > ' ' && c < 0x7F) {
          sure = true;
          line_columns += in_word ? 1 : 2;
        }
        in_word = true;
      }
      if (blank) {
        if (text_before && blanks++ == 0) first_blank = int(number);
        if (text_before) end_run();
        continue;
      }
      if (!sure) continue;
      const bool alone = raw.starts_with(kProgramMarker) || raw.starts_with(kScreenOnlyMarker) ||
                         raw.find(char(kFormFeed)) != std::string_view::npos;
      if (text_before && blanks > 0) {
        // The blank lines between are the book's too, and may be where it
        // runs out.
        if (lines + blanks > room) return TooManyLines(first_blank + int(room - std::min(room, lines)));
        lines += blanks;
        blanks = 0;
      }
      text_before = true;
      if (alone) {
        end_run();
        ++lines;
      } else {
        columns += line_columns;
      }
      if (lines + (columns + size_t(kMaxLineLength)) / size_t(kMaxLineLength + 1) > room)
        return TooManyLines(int(number));
    }
    return true;
  }

  bool TooManyLines(int line) {
    Error(line, 0, TooManyLinesMessage(options_.max_lines, !out_.backdrop.empty()));
    out_.stopped_for_lines = line;
    return false;
  }

  // Every line of the text in the book's character set; characters without
  // a form are reported as the author chose.
  bool ReadLines(std::string_view text) {
    UnknownCharacterReport unknown(file_name_, ResolveUnknown(options_.unknown, fm_.unknown, false),
                                   StandInsAreErrors(options_.unknown, fm_.unknown), diagnostics_);
    // As many as there are line ends, and never twice that while growing.
    lines_.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    for (size_t pos = 0, number = size_t(first_number_); pos < text.size(); ++number) {
      size_t nl = text.find('\n', pos);
      std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
      pos = nl == std::string_view::npos ? text.size() : nl + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      if (options_.progress && number % kLinesPerReport == 0)
        options_.progress->Step("reading", 0.5 * double(pos) / double(text.size()));
      SourceLine l;
      l.utf8 = raw;
      l.number = int(number);
      std::vector<ConvertError> problems;
      StruckLine struck;
      if (raw.find('\b') != std::string_view::npos || raw.find('\x1B') != std::string_view::npos) {
        struck = Unstrike(raw);
        if (struck.escapes > 0 && escapes_ == 0) first_escape_line_ = l.number;
        escapes_ += struck.escapes;
        raw = struck.clean;
      }
      if (!Utf8LineToBook(raw, settings_.encoding, l.text, problems)) {
        for (const ConvertError& problem : problems) unknown.Report(problem, l.number);
      } else if (struck.struck) {
        l.text = Emphasised(struck);
      }
      while (!l.text.empty() && IsBlankByte(l.text.back())) l.text.pop_back();
      l.table_like = IsTableLike(l.text, settings_.encoding);
      if (l.text.find(char(kTab)) != std::string::npos) l.text = ExpandTabs(l.text, settings_.encoding);
      lines_.push_back(std::move(l));
    }
    unknown.Finish();
    if (escapes_ > 0)
      diagnostics_.push_back(Diagnostic{file_name_, first_escape_line_, 0,
                                        WithThousands(escapes_) + " terminal escape sequence" +
                                            (escapes_ == 1 ? " (a colour) was" : "s (colours) were") +
                                            " left out, the first on this line",
                                        true});
    if (Failed()) return false;
    // The blank lines around the text are no part of the book.
    first_ = 0;
    last_ = lines_.size();
    while (first_ < last_ && lines_[first_].text.empty()) ++first_;
    while (last_ > first_ && lines_[last_ - 1].text.empty()) --last_;
    return true;
  }

  // An overstruck line in the book's characters, each word of emphasis
  // opened and closed on its own, so that no line filled from it starts or
  // ends inside one.
  std::string Emphasised(const StruckLine& struck) const {
    std::string book;
    for (size_t i = 0; i < struck.clean.size();) {
      const char emphasis = struck.style[i];
      const bool blank = struck.clean[i] == ' ' || struck.clean[i] == '\t';
      size_t j = i;
      while (j < struck.clean.size() && struck.style[j] == emphasis &&
             (struck.clean[j] == ' ' || struck.clean[j] == '\t') == blank)
        ++j;
      std::string piece, problem;
      Utf8LineToBook(std::string_view(struck.clean).substr(i, j - i), settings_.encoding, piece, problem);
      if (emphasis && !blank) {
        book += emphasis;
        book += piece;
        book += CloserOf(emphasis);
      } else {
        book += piece;
      }
      i = j;
    }
    return book;
  }

  // A file that holds NUL bytes is no text at all (a program, a picture,
  // an archive), unless it is text in UTF-16, which holds one in every
  // other byte of English: either is said once, not a line at a time.
  bool CheckIsText(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
      Error(0, 0, "the file is UTF-16 text (it starts with a UTF-16 byte-order mark); bindery reads UTF-8: convert "
                  "it, for instance with iconv -f UTF-16 -t UTF-8");
      return false;
    }
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return true;
    const std::string_view start = text.substr(0, 4096);
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < start.size(); ++i) (i % 2 ? odd : even) += start[i] == '\0' ? 1 : 0;
    const size_t half = start.size() / 2;
    if (half >= 8 && (even * 10 >= half * 9 || odd * 10 >= half * 9) && std::min(even, odd) * 10 < half) {
      Error(0, 0, "the file looks like UTF-16 text (every other byte is 0); bindery reads UTF-8: convert it, for "
                  "instance with iconv -f UTF-16LE -t UTF-8");
      return false;
    }
    Error(0, 0, "the file is not text: it holds NUL bytes (the first at byte " + WithThousands(long(nul)) +
                    "); is it a program, a picture or an archive?");
    return false;
  }

  // Headings and marker lines stand alone.
  bool FindLinesThatStandAlone() {
    for (SourceLine& l : lines_) {
      if (l.text.starts_with(kProgramMarker) || l.text.starts_with(kScreenOnlyMarker) ||
          l.text.find(char(kFormFeed)) != std::string::npos)
        l.special = true;
      // Headings are often centred with blanks; the pattern sees the line without them.
      if (sections_ && !Trim(l.text, kBlanks, kBlanks).empty()) {
        bool match = false;
        try {
          const std::string_view words = Trim(l.utf8, kBlanks, kBlanks);
          std::match_results<std::string_view::const_iterator> found;
          match = std::regex_search(words.begin(), words.end(), found, *sections_);
          if (match) l.heading_match = found.str();
        } catch (const std::regex_error& e) {
          // A pattern that backtracks without end gives up instead of hanging.
          Error(l.number, 0, "the section pattern could not be matched against this line (" + std::string(e.what()) +
                                 ")");
          return false;
        }
        if (match) {
          l.special = true;
          l.heading = true;
        }
      }
    }
    LeaveOutContentsEntries();
    return true;
  }

  // A contents lists the headings before they come: lines the pattern
  // matches, one after another with nothing but blank lines between, each
  // matching something different and matched again further on. Those are
  // the contents' lines, not sections; they stay in the text as written.
  // (Headings that all match alike, "CHAPTER" for each, make no such run.)
  void LeaveOutContentsEntries() {
    std::vector<size_t> headings;
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].heading) headings.push_back(i);
    auto blanks_between = [&](size_t a, size_t b) {
      for (size_t k = a + 1; k < b; ++k)
        if (!lines_[k].text.empty()) return false;
      return true;
    };
    std::vector<size_t> entries;
    for (size_t h = 0; h < headings.size();) {
      std::set<std::string> keys = {lines_[headings[h]].heading_match};
      size_t end = h + 1;
      while (end < headings.size() && blanks_between(headings[end - 1], headings[end]) &&
             keys.insert(lines_[headings[end]].heading_match).second)
        ++end;
      for (size_t k = h; end - h >= 2 && k < end; ++k) {
        const std::string& key = lines_[headings[k]].heading_match;
        if (std::any_of(headings.begin() + long(end), headings.end(),
                        [&](size_t later) { return lines_[later].heading_match == key; }))
          entries.push_back(headings[k]);
      }
      h = end;
    }
    for (size_t i : entries) {
      SourceLine& l = lines_[i];
      l.heading = false;
      l.special = l.text.starts_with(kProgramMarker) || l.text.starts_with(kScreenOnlyMarker) ||
                  l.text.find(char(kFormFeed)) != std::string::npos;
    }
  }

  // The blocks of the text, and how many of their lines are laid out and
  // how wide, for FitMarginToLayout.
  void DivideIntoBlocks() {
    // Beside the margin a line has this many columns on screen.
    const int room = kScreenWidth - settings_.left_margin;
    for (size_t i = first_; i < last_;) {
      if (lines_[i].text.empty() || lines_[i].special) {
        ++i;
        continue;
      }
      const size_t start = i;
      while (i < last_ && !lines_[i].text.empty() && !lines_[i].special) ++i;
      Block b;
      b.lines = std::span<const SourceLine>(lines_).subspan(start, i - start);
      // Lines with narrow gaps, two or more in a block, are the rows of a
      // table, as lines with wide ones are.
      if (std::count_if(lines_.begin() + long(start), lines_.begin() + long(i),
                        [](const SourceLine& l) { return HasNarrowGap(l.text); }) >= 2)
        for (size_t k = start; k < i; ++k)
          if (HasNarrowGap(lines_[k].text)) lines_[k].table_like = true;
      b.kept = KeepBlock(b.lines, width_, settings_.encoding);
      for (const SourceLine& line : b.lines) {
        const SourceLine* l = &line;
        const int cols = Columns(l->text, settings_.encoding);
        widths_.push_back(cols);
        ++text_lines_;
        // Laid out: kept as it stands, or indented below the first line of
        // its block (the text under a heading or a field name). Prose indents
        // only the first line of a paragraph.
        if (!b.kept && (l == &b.lines.front() || IndentLength(l->text) == 0)) continue;
        ++laid_out_lines_;
        if (cols > room) ++wide_lines_;
      }
      blocks_.push_back(b);
    }
  }

  // Laid out wider than the book: most lines are laid out, and at least a
  // fifth of those (three at the least) are wider than the screen beside the
  // margin. Prose reflows whatever width it was written for, so a novel
  // never counts; and a poem with a few long lines in a book of prose keeps
  // having them wrapped, which shows all of them. Such a text narrows the
  // margin the author did not choose, so that its lines fit the screen.
  void FitMarginToLayout() {
    laid_out_ = options_.keep_lines || (laid_out_lines_ * 2 > text_lines_ && wide_lines_ * 5 >= laid_out_lines_ &&
                                        wide_lines_ >= 3);
    if (laid_out_ && !margin_given_) {
      const int layout = LayoutWidth(widths_);
      const int margin = std::clamp(kScreenWidth - layout, 0, settings_.left_margin);
      if (margin < settings_.left_margin) {
        settings_.left_margin = margin;
        if (!width_given_) width_ = DefaultTextWidth(margin);
      }
    }
    settings_.text_width = width_;
  }

  void LayOut() {
    // A kept line that fits the screen beside the margin is shown as written
    // even when it runs past the wrap width: wrapping it would only leave its
    // last word alone on a line. An author's own width is the author's limit.
    int keep_limit = width_given_ ? width_ : kScreenWidth - settings_.left_margin;
    if (laid_out_) keep_limit = kMaxLineLength;
    Layout layout(out_, width_, keep_limit);
    // About a book line for each line of the text, for most texts.
    out_.lines.reserve(last_ - first_);
    size_t next_block = 0;
    for (size_t i = first_, reported = first_; i < last_;) {
      if (options_.progress && i - reported >= kLinesPerReport) {
        options_.progress->Step("laying out", 0.5 + 0.5 * double(i - first_) / double(last_ - first_));
        reported = i;
      }
      const SourceLine& l = lines_[i];
      if (l.text.empty()) {
        layout.Emit("", l.number);
        ++i;
        continue;
      }
      if (l.special) {
        if (l.heading) {
          StartSection(l);
          layout.Keep(l);
        } else {
          layout.Emit(l.text, l.number);  // markers and form feeds pass unchanged
        }
        ++i;
        continue;
      }
      const Block& block = blocks_[next_block++];
      i += block.lines.size();
      if (laid_out_ || block.kept) {
        for (const SourceLine& b : block.lines) layout.Keep(b);
        continue;
      }
      // List items start paragraphs of their own inside a block, and so do
      // the entries of a numbered contents.
      const bool numbered = std::count_if(block.lines.begin(), block.lines.end(), [](const SourceLine& b) {
                              return StartsNumberedEntry(b.text);
                            }) >= 2;
      std::vector<const SourceLine*> para;
      for (const SourceLine& b : block.lines) {
        if (!para.empty() &&
            (StartsListItem(b.text, settings_.encoding) || (numbered && StartsNumberedEntry(b.text)) ||
             StartsIndentedParagraph(para, b))) {
          layout.Reflow(para);
          para.clear();
        }
        para.push_back(&b);
      }
      layout.Reflow(para);
    }
  }

  // Paragraphs marked by an indented first line, with no blank line
  // between them (as novels are set): once a paragraph's first line stands
  // further in than the line after it, a line indented as far starts the
  // next paragraph.
  static bool StartsIndentedParagraph(const std::vector<const SourceLine*>& para, const SourceLine& line) {
    if (para.size() < 2) return false;
    const size_t first = IndentLength(para[0]->text), rest = IndentLength(para[1]->text);
    return first > rest && IndentLength(line.text) == first;
  }

  // A section starts at the heading about to be laid out, named by its
  // words; a name too long for the menu is cut, and the author told.
  void StartSection(const SourceLine& heading) {
    std::string name(Trim(heading.text, kBlanks, kBlanks));
    if (settings_.encoding == BookEncoding::kUtf8) {
      const int columns = VisibleWidth(name, settings_.encoding);
      if (columns > kUnicodeSectionNameColumns) {
        name = CutAtWord(name, size_t(kUnicodeSectionNameColumns), settings_.encoding);
        diagnostics_.push_back(Diagnostic{file_name_, heading.number, 0,
                                          "section name cut to " + std::to_string(kUnicodeSectionNameColumns) +
                                              " columns (it has " + std::to_string(columns) + ")",
                                          true});
      }
    } else if (name.size() > size_t(kSectionNameCapacity)) {
      out_.shortened = true;
      diagnostics_.push_back(Diagnostic{file_name_, heading.number, 0,
                                        "section name cut to " + std::to_string(kSectionNameCapacity) +
                                            " characters (it has " + std::to_string(name.size()) + ")",
                                        true});
      name = CutAtWord(name, size_t(kSectionNameCapacity), settings_.encoding);
    }
    out_.sections.push_back(ManuscriptSection{name, int(out_.lines.size())});
  }

  // Without a title from the command line or the settings, the book is
  // titled by the file's name.
  void NameAfterTheFile() {
    if (!settings_.title.empty() || fm_.title_set) return;
    std::string problem;
    if (!Utf8LineToBook(FileStem(file_name_), settings_.encoding, settings_.title, problem)) settings_.title = "Book";
    if (settings_.encoding == BookEncoding::kUtf8) {
      settings_.title = CutAtWord(settings_.title, size_t(kUnicodeTitleColumns), settings_.encoding);
    } else if (settings_.title.size() > size_t(kTitleCapacity)) {
      settings_.title.resize(size_t(kTitleCapacity));
    }
  }

  // An author's page-break character would make the same character vanish from the text.
  void CheckPageBreakChar() {
    // A Unicode line marks its page break with a byte text never holds.
    if (!settings_.page_break_char || settings_.encoding == BookEncoding::kUtf8) return;
    const char pb = char(*settings_.page_break_char);
    for (const ManuscriptLine& line : out_.lines) {
      if (line.text.find(pb) == std::string::npos) continue;
      Error(line.source_line, 0,
            std::string("the text uses the page-break character '") + pb +
                "', which the reader never shows; choose another with page-break");
      break;
    }
  }

  const std::string& file_name_;
  const ManuscriptOptions& options_;
  Manuscript& out_;
  BookSettings& settings_;
  std::vector<Diagnostic>& diagnostics_;
  const size_t errors_before_;

  FrontMatter fm_;
  int first_number_ = 1;  // the file's line number of the text's first line
  bool margin_given_ = false, width_given_ = false;
  int width_ = 0;
  std::optional<std::regex> sections_;
  std::vector<SourceLine> lines_;
  size_t first_ = 0, last_ = 0;  // the lines from the first to the last that is not blank
  std::vector<Block> blocks_;
  int text_lines_ = 0, laid_out_lines_ = 0, wide_lines_ = 0;
  std::vector<int> widths_;
  bool laid_out_ = false;
  int escapes_ = 0, first_escape_line_ = 0;  // terminal escape sequences left out
};

}  // namespace

bool ReadPlainText(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
                   Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  return PlainTextReading(file_name, options, out, diagnostics).Read(text);
}

}  // namespace bindery
