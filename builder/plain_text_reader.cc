// Plain text manuscripts: UTF-8, paragraphs separated by blank lines, and
// optionally the settings block that Markdown manuscripts have
// (builder/markdown_front_matter.h) as their first lines.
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
// Lines starting with "[X" (program entries) or "-C-" (screen-only lines), and
// section headings, always stand on their own and are never reflowed. A kept
// line longer than the width is wrapped at spaces, unless it is table-like.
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

#include "book/book_image.h"
#include "builder/charset.h"
#include "builder/markdown_front_matter.h"
#include "builder/readers.h"
#include "builder/trim.h"
#include "platform/files.h"

namespace bindery {

namespace {

constexpr int kTabStop = 8;

struct SourceLine {
  std::string utf8;   // as in the file, without the line end
  std::string text;   // code page 437, tabs expanded, trailing blanks removed
  int number = 0;     // 1-based line number in the file
  bool special = false;  // stands alone: marker line, heading, form feed
  bool table_like = false;  // see IsTableLike, judged before the tabs were expanded
};

bool IsBlankByte(char c) { return c == ' ' || c == char(kTab); }

size_t IndentLength(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlankByte(s[i])) ++i;
  return i;
}

int Columns(std::string_view s) {
  int n = 0;
  for (char c : s) n += c == char(kTab) ? 8 : 1;
  return n;
}

// A stored tab is always 8 blank columns wherever it stands; in the
// manuscript it meant the next tab stop, which is what columns of a table
// need to line up. Every stored byte here takes one column.
std::string ExpandTabs(const std::string& s) {
  if (s.find(char(kTab)) == std::string::npos) return s;
  std::string out;
  for (char c : s) {
    if (c == char(kTab)) {
      out.append(size_t(kTabStop - int(out.size()) % kTabStop), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool IsBoxDrawing(uint8_t b) { return b >= 179 && b <= 223; }

bool IsTableLike(const std::string& s) {
  size_t start = IndentLength(s);
  int spaces = 0;
  for (size_t i = start; i < s.size(); ++i) {
    uint8_t b = uint8_t(s[i]);
    if (IsBoxDrawing(b) || b == kTab) return true;
    spaces = b == ' ' ? spaces + 1 : 0;
    if (spaces >= 3) return true;
  }
  return false;
}

// "- item", "* item", "• item", "1. item", "a) item": a new paragraph inside a
// block even without a blank line before it. A bullet is stored as 249, or
// 254 for a square one.
bool StartsListItem(const std::string& s) {
  size_t i = IndentLength(s);
  const uint8_t mark = i < s.size() ? uint8_t(s[i]) : 0;
  if (i + 1 < s.size() && (mark == '-' || mark == '*' || mark == '+' || mark == 0xF9 || mark == 0xFE) &&
      s[i + 1] == ' ')
    return true;
  size_t j = i;
  while (j < s.size() && j - i < 3 && s[j] >= '0' && s[j] <= '9') ++j;
  if (j == i) return false;
  return j + 1 < s.size() && (s[j] == '.' || s[j] == ')') && s[j + 1] == ' ';
}

// Where the text of a list item starts: "- ", "12. " and the like.
size_t ListTextColumn(const std::string& s) {
  size_t i = IndentLength(s);
  while (i < s.size() && s[i] != ' ') ++i;
  return i + 1;
}

bool KeepBlock(const std::vector<const SourceLine*>& block, int width) {
  for (const SourceLine* l : block) {
    if (l->table_like) return true;
  }
  if (block.size() < 2) return false;
  bool all_indented = true;
  for (const SourceLine* l : block) {
    if (IndentLength(l->text) == 0) all_indented = false;
  }
  if (all_indented) return true;
  int longest = 0, short_lines = 0;
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    int cols = Columns(block[i]->text);
    longest = std::max(longest, cols);
    if (cols * 2 < width) ++short_lines;
  }
  int measured = int(block.size()) - 1;
  return longest * 10 < width * 6 || short_lines * 2 > measured;
}

class Layout {
 public:
  // keep_limit: the widest a kept line may be before it is wrapped.
  Layout(Manuscript& out, int width, int keep_limit) : out_(out), width_(width), keep_limit_(keep_limit) {}

  void Emit(std::string text, int source_line) {
    ManuscriptLine l;
    l.text = std::move(text);
    l.source_line = source_line;
    out_.lines.push_back(std::move(l));
  }

  // Fills lines of at most width columns with the words, the first line after
  // first_indent and the rest after indent. A word wider than a line gets a
  // line of its own, cut only where it would not fit a stored line at all.
  void Fill(const std::vector<std::string>& words, const std::string& first_indent_wanted,
            const std::string& indent_wanted, int source_line) {
    const std::string first_indent = Fitted(first_indent_wanted), indent = Fitted(indent_wanted);
    std::string line = first_indent;
    bool empty = true;
    for (const std::string& word : words) {
      int cols = Columns(line);
      if (!empty && cols + 1 + Columns(word) > width_) {
        Emit(line, source_line);
        line = indent;
        empty = true;
      }
      if (!empty) line += ' ';
      std::string rest = word;
      while (!rest.empty() && Columns(line) + int(rest.size()) > kMaxLineLength) {
        size_t room = size_t(std::max(1, kMaxLineLength - Columns(line)));
        line += rest.substr(0, room);
        rest.erase(0, room);
        Emit(line, source_line);
        line = indent;
      }
      line += rest;
      empty = false;
    }
    if (!empty || words.empty()) Emit(line, source_line);
  }

  void Reflow(const std::vector<const SourceLine*>& para) {
    std::string first_indent = para[0]->text.substr(0, IndentLength(para[0]->text));
    std::string indent = first_indent;
    if (para.size() > 1)
      indent = para[1]->text.substr(0, IndentLength(para[1]->text));
    else if (StartsListItem(para[0]->text))
      indent = first_indent + std::string(ListTextColumn(para[0]->text) - first_indent.size(), ' ');
    std::vector<std::string> words;
    for (const SourceLine* l : para) Split(l->text, words);
    Fill(words, first_indent, indent, para[0]->number);
  }

  // A kept line: as it is when it fits (or is a table, which the reader
  // scrolls sideways), else wrapped at spaces with its own indentation.
  void Keep(const SourceLine& l) {
    int cols = Columns(l.text);
    if (cols <= std::max(width_, keep_limit_) || (l.table_like && cols <= kMaxLineLength)) {
      Emit(l.text, l.number);
      return;
    }
    std::string indent = l.text.substr(0, IndentLength(l.text));
    std::vector<std::string> words;
    Split(l.text, words);
    Fill(words, indent, indent, l.number);
  }

 private:
  // An indentation as wide as the line leaves no room for words: each piece
  // of a cut word would start a line already full of indentation, without
  // end. It is cut back to leave at least one column for text.
  std::string Fitted(std::string indent) const {
    const int widest = std::min(width_, kMaxLineLength) - 1;
    while (!indent.empty() && Columns(indent) > widest) indent.pop_back();
    return indent;
  }

  static void Split(const std::string& s, std::vector<std::string>& words) {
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

}  // namespace

bool ReadPlainText(const std::string& file_name, std::string_view text, const PlainTextOptions& options,
                   Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  size_t errors_before = diagnostics.size();
  auto error = [&](int line, int column, std::string message) {
    diagnostics.push_back(Diagnostic{file_name, line, column, std::move(message), false});
  };
  auto failed = [&] {
    return std::any_of(diagnostics.begin() + long(errors_before), diagnostics.end(),
                       [](const Diagnostic& d) { return !d.warning; });
  };
  out = Manuscript{};
  BookSettings& settings = out.settings;
  settings.left_margin = options.left_margin;
  settings.text_width = options.width;
  if (!options.title.empty()) {
    std::string problem;
    if (!Utf8LineToCp437(options.title, settings.title, problem)) {
      error(0, 0, "the title: " + problem);
      return false;
    }
  }

  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The settings block sets what it names, as in Markdown.
  FrontMatter fm;
  int first_number = 1;
  if (StartsWithSettingsBlock(text)) {
    if (!ReadFrontMatter(file_name, text, settings, fm, diagnostics, options.given)) return false;
    text.remove_prefix(fm.body_offset);
    first_number = fm.body_line;
    if (!fm.backdrop.empty()) ReadBackdropFile(file_name, fm, out, diagnostics);
    if (failed()) return false;
  }
  const bool margin_given = options.margin_given || fm.margin_set;
  const bool width_given = settings.text_width > 0;
  int width = width_given ? settings.text_width : DefaultTextWidth(settings.left_margin);
  if (width < 1) {
    error(0, 0, "the text width " + std::to_string(width) + " leaves no room for text");
    return false;
  }

  std::optional<std::regex> sections;
  if (!options.sections_regex.empty()) {
    try {
      sections.emplace(options.sections_regex, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      error(0, 0, "the section pattern \"" + options.sections_regex + "\" is not a valid regular expression (" +
                      e.what() + ")");
      return false;
    }
  }

  UnknownCharacterReport unknown(file_name, ResolveUnknown(options.unknown, fm.unknown, false), diagnostics);
  std::vector<SourceLine> lines;
  for (size_t pos = 0, number = size_t(first_number); pos < text.size(); ++number) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    SourceLine l;
    l.utf8 = std::string(raw);
    l.number = int(number);
    std::vector<ConvertError> problems;
    if (!Utf8LineToCp437(raw, l.text, problems)) {
      for (const ConvertError& problem : problems) unknown.Report(problem, l.number);
    }
    while (!l.text.empty() && IsBlankByte(l.text.back())) l.text.pop_back();
    l.table_like = IsTableLike(l.text);
    l.text = ExpandTabs(l.text);
    lines.push_back(std::move(l));
  }
  unknown.Finish();
  if (failed()) return false;

  // Headings and marker lines stand alone.
  std::vector<bool> heading(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    SourceLine& l = lines[i];
    if (l.text.starts_with(kProgramMarker) || l.text.starts_with(kScreenOnlyMarker) ||
        l.text.find(char(kFormFeed)) != std::string::npos)
      l.special = true;
    // Headings are often centred with blanks; the pattern sees the line without them.
    if (sections && !Trim(l.text, kBlanks, kBlanks).empty()) {
      bool match = false;
      try {
        const std::string_view words = Trim(l.utf8, kBlanks, kBlanks);
        match = std::regex_search(words.begin(), words.end(), *sections);
      } catch (const std::regex_error& e) {
        // A pattern that backtracks without end gives up instead of hanging.
        error(l.number, 0, "the section pattern could not be matched against this line (" + std::string(e.what()) + ")");
        return false;
      }
      if (match) {
        l.special = true;
        heading[i] = true;
      }
    }
  }

  size_t first = 0, last = lines.size();
  while (first < last && lines[first].text.empty()) ++first;
  while (last > first && lines[last - 1].text.empty()) --last;

  // The blocks between blank lines and lines that stand alone, and which of
  // them keep their lines.
  struct Block {
    std::vector<const SourceLine*> lines;
    bool kept = false;
  };
  std::vector<Block> blocks;
  // Beside the margin a line has this many columns on screen.
  const int room = kScreenWidth - settings.left_margin;
  int text_lines = 0, laid_out_lines = 0, wide_lines = 0;
  std::vector<int> widths;
  for (size_t i = first; i < last;) {
    if (lines[i].text.empty() || lines[i].special) {
      ++i;
      continue;
    }
    Block b;
    while (i < last && !lines[i].text.empty() && !lines[i].special) b.lines.push_back(&lines[i++]);
    b.kept = KeepBlock(b.lines, width);
    for (const SourceLine* l : b.lines) {
      const int cols = Columns(l->text);
      widths.push_back(cols);
      ++text_lines;
      // Laid out: kept as it stands, or indented below the first line of
      // its block (the text under a heading or a field name). Prose indents
      // only the first line of a paragraph.
      if (!b.kept && (l == b.lines.front() || IndentLength(l->text) == 0)) continue;
      ++laid_out_lines;
      if (cols > room) ++wide_lines;
    }
    blocks.push_back(std::move(b));
  }
  // Laid out wider than the book: most lines are laid out, and at least a
  // fifth of those (three at the least) are wider than the screen beside the
  // margin. Prose reflows whatever width it was written for, so a novel
  // never counts; and a poem with a few long lines in a book of prose keeps
  // having them wrapped, which shows all of them.
  const bool laid_out = options.keep_lines ||
                        (laid_out_lines * 2 > text_lines && wide_lines * 5 >= laid_out_lines && wide_lines >= 3);
  if (laid_out && !margin_given) {
    const int layout = LayoutWidth(widths);
    const int margin = std::clamp(kScreenWidth - layout, 0, settings.left_margin);
    if (margin < settings.left_margin) {
      settings.left_margin = margin;
      if (!width_given) width = DefaultTextWidth(margin);
    }
  }
  settings.text_width = width;

  // A kept line that fits the screen beside the margin is shown as written
  // even when it runs past the wrap width: wrapping it would only leave its
  // last word alone on a line. An author's own width is the author's limit.
  int keep_limit = width_given ? width : kScreenWidth - settings.left_margin;
  if (laid_out) keep_limit = kMaxLineLength;
  Layout layout(out, width, keep_limit);
  size_t next_block = 0;
  for (size_t i = first; i < last;) {
    const SourceLine& l = lines[i];
    if (l.text.empty()) {
      layout.Emit("", l.number);
      ++i;
      continue;
    }
    if (l.special) {
      if (heading[i]) {
        std::string name(Trim(l.text, kBlanks, kBlanks));
        if (name.size() > size_t(kSectionNameCapacity)) {
          diagnostics.push_back(Diagnostic{file_name, l.number, 0,
                                           "section name cut to " + std::to_string(kSectionNameCapacity) +
                                               " characters (it has " + std::to_string(name.size()) + ")",
                                           true});
          name.resize(size_t(kSectionNameCapacity));
          while (!name.empty() && name.back() == ' ') name.pop_back();
        }
        out.sections.push_back(ManuscriptSection{name, int(out.lines.size())});
        layout.Keep(l);
      } else {
        layout.Emit(l.text, l.number);  // markers and form feeds pass unchanged
      }
      ++i;
      continue;
    }
    const Block& block = blocks[next_block++];
    i += block.lines.size();
    if (laid_out || block.kept) {
      for (const SourceLine* b : block.lines) layout.Keep(*b);
      continue;
    }
    // List items start paragraphs of their own inside a block.
    std::vector<const SourceLine*> para;
    for (const SourceLine* b : block.lines) {
      if (!para.empty() && StartsListItem(b->text)) {
        layout.Reflow(para);
        para.clear();
      }
      para.push_back(b);
    }
    layout.Reflow(para);
  }

  if (settings.title.empty() && !fm.title_set) {
    std::string problem;
    if (!Utf8LineToCp437(FileStem(file_name), settings.title, problem)) settings.title = "Book";
    if (settings.title.size() > size_t(kTitleCapacity)) settings.title.resize(size_t(kTitleCapacity));
  }

  // An author's page-break character would make the same character vanish from the text.
  if (settings.page_break_char) {
    const char pb = char(*settings.page_break_char);
    for (const ManuscriptLine& line : out.lines) {
      if (line.text.find(pb) == std::string::npos) continue;
      error(line.source_line, 0,
            std::string("the text uses the page-break character '") + pb +
                "', which the reader never shows; choose another with page-break");
      break;
    }
  }
  return !failed();
}

}  // namespace bindery
