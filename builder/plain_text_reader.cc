// Plain text manuscripts: UTF-8, paragraphs separated by blank lines.
//
// Paragraphs are reflowed to the text width, keeping the indentation of their
// first line; blocks whose line breaks carry meaning are kept line for line.
// A block is kept when
//   - it has two or more lines and every one of them is indented (verse,
//     quotations, code), or
//   - a line holds a table-like gap (three or more spaces, or a tab, after
//     its first word) or a box-drawing character, or
//   - it has two or more lines and its lines are short for the width (the
//     longest line but the last is under 60% of it, or most of them are under
//     half of it): verse, addresses, lists of names.
// Lines starting with "[X" (program entries) or "-C-" (screen-only lines), and
// section headings, always stand on their own and are never reflowed. A kept
// line longer than the width is wrapped at a space, unless it is table-like.
#include <algorithm>
#include <regex>

#include "book/book_image.h"
#include "builder/charset.h"
#include "builder/readers.h"
#include "platform/files.h"

namespace bindery {

namespace {

struct SourceLine {
  std::string utf8;   // as in the file, without the line end
  std::string text;   // code page 437, trailing blanks removed
  int number = 0;     // 1-based line number in the file
  bool special = false;  // stands alone: marker line, heading, form feed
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
// block even without a blank line before it.
bool StartsListItem(const std::string& s) {
  size_t i = IndentLength(s);
  if (i + 1 < s.size() && (s[i] == '-' || s[i] == '*' || s[i] == '+' || uint8_t(s[i]) == 7) && s[i + 1] == ' ')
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
  if (block.size() < 2) return false;
  bool all_indented = true;
  for (const SourceLine* l : block) {
    if (IsTableLike(l->text)) return true;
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
  Layout(Manuscript& out, int width) : out_(out), width_(width) {}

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
    if (cols <= width_ || (IsTableLike(l.text) && cols <= kMaxLineLength)) {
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
};

std::string Trim(const std::string& s) {
  size_t b = IndentLength(s);
  size_t e = s.size();
  while (e > b && IsBlankByte(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string TrimUtf8(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

bool ReadPlainText(const std::string& file_name, std::string_view text, const PlainTextOptions& options,
                   Manuscript& out, std::vector<Diagnostic>& diagnostics) {
  size_t errors_before = diagnostics.size();
  auto error = [&](int line, int column, std::string message) {
    diagnostics.push_back(Diagnostic{file_name, line, column, std::move(message), false});
  };
  out = Manuscript{};
  BookSettings& settings = out.settings;
  settings.left_margin = options.left_margin;
  int width = options.width > 0 ? options.width : DefaultTextWidth(options.left_margin);
  settings.text_width = width;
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

  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Every bad character is reported, but a file in the wrong encoding would
  // bury the first messages under thousands: past a screenful, count them.
  constexpr int kListedErrors = 20;
  int unlisted = 0;
  std::vector<SourceLine> lines;
  for (size_t pos = 0, number = 1; pos < text.size(); ++number) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    SourceLine l;
    l.utf8 = std::string(raw);
    l.number = int(number);
    std::vector<ConvertError> problems;
    if (!Utf8LineToCp437(raw, l.text, problems)) {
      for (const ConvertError& problem : problems) {
        if (int(diagnostics.size() - errors_before) < kListedErrors)
          error(l.number, problem.column, problem.message);
        else
          ++unlisted;
      }
      continue;
    }
    while (!l.text.empty() && IsBlankByte(l.text.back())) l.text.pop_back();
    lines.push_back(std::move(l));
  }
  if (unlisted > 0)
    error(0, 0, std::to_string(unlisted) + " more characters that cannot be stored");
  if (diagnostics.size() > errors_before) return false;

  // Headings and marker lines stand alone.
  std::vector<bool> heading(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    SourceLine& l = lines[i];
    if (l.text.starts_with(kProgramMarker) || l.text.starts_with(kScreenOnlyMarker) ||
        l.text.find(char(kFormFeed)) != std::string::npos)
      l.special = true;
    // Headings are often centred with blanks; the pattern sees the line without them.
    if (sections && !Trim(l.text).empty()) {
      bool match = false;
      try {
        match = std::regex_search(TrimUtf8(l.utf8), *sections);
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

  Layout layout(out, width);
  for (size_t i = first; i < last;) {
    const SourceLine& l = lines[i];
    if (l.text.empty()) {
      layout.Emit("", l.number);
      ++i;
      continue;
    }
    if (l.special) {
      if (heading[i]) {
        std::string name = Trim(l.text);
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
    std::vector<const SourceLine*> block;
    while (i < last && !lines[i].text.empty() && !lines[i].special) block.push_back(&lines[i++]);
    if (options.keep_lines || KeepBlock(block, width)) {
      for (const SourceLine* b : block) layout.Keep(*b);
      continue;
    }
    // List items start paragraphs of their own inside a block.
    std::vector<const SourceLine*> para;
    for (const SourceLine* b : block) {
      if (!para.empty() && StartsListItem(b->text)) {
        layout.Reflow(para);
        para.clear();
      }
      para.push_back(b);
    }
    layout.Reflow(para);
  }

  if (!options.title.empty()) {
    ConvertError problem;
    if (!Utf8LineToCp437(options.title, settings.title, problem)) {
      error(0, 0, "the title: " + problem.message);
      return false;
    }
  } else {
    ConvertError problem;
    if (!Utf8LineToCp437(FileStem(file_name), settings.title, problem)) settings.title = "Book";
    if (settings.title.size() > size_t(kTitleCapacity)) settings.title.resize(size_t(kTitleCapacity));
  }
  return std::none_of(diagnostics.begin() + long(errors_before), diagnostics.end(),
                      [](const Diagnostic& d) { return !d.warning; });
}

}  // namespace bindery
