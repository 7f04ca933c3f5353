/*
 * Reads the settings block at the head of a manuscript into the book's settings, and loads a
 * backdrop from a file that the block names. ReadFrontMatter first scans the block into entries,
 * then hands them in file order to one Reader once the closing fence is found. The Reader checks
 * values, stores them or adds diagnostics, and keeps what spans entries: keys seen, lines counted,
 * keys the command line took over. Work that needs the whole block, such as checking the width
 * against the margin, follows the last entry. An error in one setting does not stop the rest; it
 * makes the result false, which a warning does not.
 */
#include "builder/readers/front_matter.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "book/book_image.h"
#include "builder/readers/art.h"
#include "builder/text/ascii_text.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"

namespace bindery {
namespace {

// A settings line keeps the CR of a CRLF file at its end; a line feed never
// stands inside one, and a stray CR before the text is not a blank.
std::string_view Fenced(std::string_view line) { return Trim(line, kBlanks, kBlanksAndLineEnds); }

// The block opens with "---" (YAML's form, which this block follows) or
// "+++" (the TOML form of site generators, `key = value`). YAML also ends a
// document with "...".
bool IsOpeningFence(std::string_view line) { return Fenced(line) == "---" || Fenced(line) == "+++"; }
// Takes the opening fence already trimmed. A "+++" block ends at "+++" alone, so a "---" line
// inside it is not its end.
bool IsClosingFence(std::string_view line, std::string_view opening) {
  return Fenced(line) == opening || (opening == "---" && Fenced(line) == "...");
}

// A value in quotes, double or (for the descriptive keys and TOML) single.
std::string_view Unquoted(std::string_view value, char quote) {
  // The size check keeps a lone quote mark, which is both front and back, from being cut to a
  // negative length.
  if (value.size() >= 2 && value.front() == quote && value.back() == quote) return value.substr(1, value.size() - 2);
  return value;
}

// Decimal, or hexadecimal after 0x.
bool ReadNumber(std::string_view s, long& value) {
  // Takes no sign of success until the whole string is used: "0x1F" gives 31, while "12px" and a
  // bare "0x" fail because characters are left over. A number too large for long fails through ec.
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2), base = 16;
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  return ec == std::errc() && end == s.data() + s.size();
}

// Bytes that mean something else in a stored line, or stand for dictionary
// entries, cannot be the invisible page-break character.
bool UsablePageBreak(long b) {
  // 255 passes this range check, while 127 to 254 do not; the switch then sorts out the control
  // codes and the blank, and its default the digits and letters.
  if (b < 2 || b > 255 || (b >= 127 && b <= 254)) return false;
  switch (b) {
    case 3: case 4: case 5: case 6: case 9: case 10: case 12: case 13: case 16: case 17: case 26: case 27: case ' ':
      return false;
    default:
      return !(b >= '0' && b <= '9') && !(b >= 'A' && b <= 'Z') && !(b >= 'a' && b <= 'z');
  }
}

// One setting as scanned. The key and value are views into the manuscript text, which must outlive
// the entry; line and value_column count from 1 and are used to place messages.
struct Entry {
  std::string_view key;
  std::string_view value;
  int line;
  int value_column;
};

// Every key the block may set, in the order the unknown-key warning lists them.
constexpr std::string_view kKeys[] = {
    "title", "margin", "width", "scheme", "custom-bar", "custom-normal", "custom-emphasis1", "custom-emphasis2",
    "custom-emphasis3", "menu-area", "menu-bar", "menu-style", "banner", "info", "output-level", "mark-limit",
    "page-break", "dictionary", "backdrop", "section-level", "unknown", "author", "date", "description"};

// The match is exact, case included, so "Title" is an unknown key.
bool IsKnownKey(std::string_view key) {
  for (std::string_view k : kKeys)
    if (k == key) return true;
  return false;
}

// Applies entries to the settings one at a time and remembers what the closing steps need. It
// holds references to the caller's objects, so it must not outlive them. Call Apply for the
// entries first, then DescribeBook, NoteOverrides and CheckWidth, which read what Apply gathered.
class Reader {
 public:
  Reader(const std::string& file, BookSettings& settings, FrontMatter& fm, std::vector<Diagnostic>& diagnostics,
         const std::set<std::string>& from_command_line)
      : file_(file), settings_(settings), fm_(fm), diagnostics_(diagnostics), from_command_line_(from_command_line) {}

  // Checks run in a fixed order: unknown key, repeated key, key taken by the command line, then
  // the value. A key set twice is therefore an error even where the command line overrides it, and
  // an overridden value is never checked.
  void Apply(const Entry& e) {
    entry_ = &e;
    std::string key(e.key);
    if (!IsKnownKey(key)) return Unknown(key);
    bool repeatable = key == "banner" || key == "info" || key == "author";
    // The key counts as seen before its value is checked, so a second line is refused even when
    // the first one held a bad value.
    if (!repeatable && !seen_.insert(key).second) return Error("'" + key + "' is set twice");
    if (from_command_line_.count(key)) {
      overridden_.push_back({key, e.line});
      return;
    }

    const bool unicode = settings_.encoding == BookEncoding::kUtf8;
    if (key == "title") {
      Title(unicode ? kUnicodeTitleColumns : kTitleCapacity);
    } else if (key == "author" || key == "date" || key == "description") {
      // What describes the book goes into its info box, unless the author
      // wrote that box out with info: lines.
      std::string text;
      // No length limit here, because DescribeBook later cuts or wraps these texts to the box.
      if (!Text(std::numeric_limits<int>::max(), text)) return;
      // The scan strips double quotes, but single ones just in TOML, so a YAML value such as 'Ann'
      // still has them at this point.
      text = std::string(Trim(Unquoted(text, '\'')));
      if (text.empty()) return;
      if (key == "author") {
        authors_.push_back(text);
      } else if (key == "date") {
        // A timestamp says more than a reader wants: the day is enough.
        if (text.size() > 10 && text[4] == '-' && (text[10] == 'T' || text[10] == ' ')) text.resize(10);
        date_ = text;
      } else {
        description_ = text;
        description_line_ = e.line;
      }
    } else if (key == "margin") {
      // The line is kept only when the number was accepted, so that CheckWidth points at a setting
      // that took effect.
      if (Int(0, kMaxLeftMargin, settings_.left_margin)) margin_line_ = e.line, fm_.margin_set = true;
    } else if (key == "width") {
      if (Int(kMinTextWidth, kMaxTextWidth, settings_.text_width)) width_line_ = e.line, width_column_ = e.value_column;
    } else if (key == "section-level") {
      if (Int(1, 6, fm_.section_level)) fm_.section_level_line = e.line;
    } else if (key == "scheme") {
      Int(0, 18, settings_.scheme_number);
    } else if (key == "custom-bar") {
      Attribute(settings_.custom_bar);
    } else if (key == "custom-normal") {
      Attribute(settings_.custom_normal);
    } else if (key == "custom-emphasis1") {
      Attribute(settings_.custom_emphasis1);
    } else if (key == "custom-emphasis2") {
      Attribute(settings_.custom_emphasis2);
    } else if (key == "custom-emphasis3") {
      Attribute(settings_.custom_emphasis3);
    } else if (key == "menu-area") {
      Attribute(settings_.menu_area);
    } else if (key == "menu-bar") {
      Attribute(settings_.menu_bar);
    } else if (key == "menu-style") {
      Int(0, 255, settings_.menu_style);
    } else if (key == "banner") {
      // The first banner line drops the lines the settings already held; later ones add to it. The
      // count rises for refused lines too, so a bad line still uses up one of the places.
      if (banners_++ == 0) settings_.banner_lines.clear();
      if (banners_ > kMaxBannerLines) return Error("a banner holds at most " + std::to_string(kMaxBannerLines) + " lines");
      std::string line;
      if (Text(unicode ? kUnicodeBannerColumns : kBannerCapacity, line)) settings_.banner_lines.push_back(line);
    } else if (key == "info") {
      if (infos_++ == 0) settings_.info_lines.clear();
      if (infos_ > kMaxInfoLines) return Error("the info box holds at most " + std::to_string(kMaxInfoLines) + " lines");
      std::string line;
      if (Text(unicode ? kUnicodeInfoLineColumns : kInfoLineCapacity, line)) settings_.info_lines.push_back(line);
    } else if (key == "output-level") {
      Int(0, 3, settings_.output_level);
    } else if (key == "mark-limit") {
      Int(1, kMaxStoredLines, settings_.mark_limit);
    } else if (key == "page-break") {
      PageBreak();
    } else if (key == "dictionary") {
      if (e.value == "on" || e.value == "yes" || e.value == "true") {
        settings_.dictionary_on = true;
      } else if (e.value == "off" || e.value == "no" || e.value == "false") {
        settings_.dictionary_on = false;
      } else {
        Error("dictionary is 'on' or 'off'");
      }
    } else if (key == "unknown") {
      // A word that ParseUnknown does not accept leaves fm_.unknown unset, and the error makes the
      // whole read fail.
      fm_.unknown = ParseUnknown(e.value);
      if (!fm_.unknown) Error("unknown is 'error' or 'replace'");
    } else if (key == "backdrop") {
      if (e.value.empty()) return Error("backdrop names an art block or a file");
      // Only the name and its position are kept here; ReadBackdropFile opens the file and uses the
      // position if it cannot.
      fm_.backdrop = std::string(e.value);
      fm_.backdrop_line = e.line;
      fm_.backdrop_column = e.value_column;
    }
  }

  // The info box from author:, date: and description:, when no info:
  // line gives it. The author and the date are cut to a line, the
  // description wrapped and cut to the box, with a warning.
  void DescribeBook() {
    // Runs after the last entry because an info: line may stand below author: or description:, and
    // one such line is enough to turn this off.
    if (infos_ > 0 || (authors_.empty() && date_.empty() && description_.empty())) return;
    const int capacity = settings_.encoding == BookEncoding::kUtf8 ? kUnicodeInfoLineColumns : kInfoLineCapacity;
    std::vector<std::string>& info = settings_.info_lines;
    info.clear();
    std::string authors;
    // Authors join in file order: A and B give "Authors: A, B", and a single one gets "Author: ".
    for (const std::string& a : authors_) authors += (authors.empty() ? "" : ", ") + a;
    if (!authors.empty())
      info.push_back(CutAtWord((authors_.size() > 1 ? "Authors: " : "Author: ") + authors, size_t(capacity),
                               settings_.encoding));
    if (!date_.empty()) info.push_back(CutAtWord("Date: " + date_, size_t(capacity), settings_.encoding));
    if (description_.empty()) return;
    if (!info.empty()) info.push_back("");
    std::vector<std::string> lines = WrapText(description_, capacity, settings_.encoding, true);
    // The blank separator line is already counted. With an author and a date the box holds three
    // lines here, so kMaxInfoLines must be at least 3 or this unsigned subtraction wraps round.
    const size_t room = size_t(kMaxInfoLines) - info.size();
    if (lines.size() > room) {
      Diagnostic d{file_, description_line_, 0,
                   "the description takes " + std::to_string(lines.size()) + " lines; the info box shows its first " +
                       std::to_string(room)};
      d.warning = true;
      diagnostics_.push_back(d);
      lines.resize(room);
    }
    info.insert(info.end(), lines.begin(), lines.end());
  }

  // The text width must leave the line inside the screen after the margin.
  // Either may come from the command line; the message says where each did.
  void CheckWidth() {
    // A width of 0 or less means none was set, and the default for the margin stands in. This is
    // why the check has to wait until both settings have been read.
    const int width = settings_.text_width > 0 ? settings_.text_width : DefaultTextWidth(settings_.left_margin);
    const int room = kScreenWidth - settings_.left_margin;
    if (width <= room) return;
    auto origin = [&](const char* key) {
      return from_command_line_.count(key) ? std::string(" from --") + key : std::string();
    };
    // The message points at the width line if the block set one, else at the margin line, with
    // column 0 for the latter.
    Diagnostic d{file_, width_line_ ? width_line_ : margin_line_, width_line_ ? width_column_ : 0,
                 "width " + std::to_string(width) + origin("width") + " does not fit beside margin " +
                     std::to_string(settings_.left_margin) + origin("margin") + " (at most " + std::to_string(room) +
                     ")"};
    if (d.line == 0) d.file = "bindery";
    diagnostics_.push_back(d);
  }

  // One line for every key the command line took over.
  void NoteOverrides() {
    if (overridden_.empty()) return;
    std::string options, keys;
    for (size_t i = 0; i < overridden_.size(); ++i) {
      // Gives "--title", "--title and --width", or "--title, --margin and --width", depending on
      // how many there are.
      const char* sep = i == 0 ? "" : i + 1 == overridden_.size() ? " and " : ", ";
      options += sep + std::string("--") + overridden_[i].first;
      keys += sep + overridden_[i].first + " (line " + std::to_string(overridden_[i].second) + ")";
    }
    Diagnostic d{file_, overridden_[0].second, 0,
                 options + " from the command line " + (overridden_.size() == 1 ? "overrides" : "override") +
                     " the front matter's " + keys};
    // The warning flag must be set along with the note flag, since no_errors_since counts a
    // diagnostic without it as an error.
    d.warning = d.note = true;
    diagnostics_.push_back(d);
  }

  // Whether the lines after the last entry (indented, or "- " items) belong
  // to a key of another tool.
  bool in_unknown() const { return in_unknown_; }
  // The scan in ReadFrontMatter sets and reads this flag; Apply does not touch it.
  void set_in_unknown(bool v) { in_unknown_ = v; }

 private:
  // Places the message at the value of the current entry, so entry_ must be set: call it only from
  // within Apply.
  void Error(const std::string& message) {
    diagnostics_.push_back(Diagnostic{file_, entry_->line, entry_->value_column, message});
  }

  // Warns once for each distinct key. The first warning also lists the known settings; later ones
  // stay short.
  void Unknown(const std::string& key) {
    if (!unknown_.insert(key).second) return;
    std::string message = "unknown setting '" + key + "' is ignored";
    if (unknown_.size() == 1) {
      message += " (the settings are";
      for (size_t i = 0; i < std::size(kKeys); ++i) message += std::string(i == 0 ? " " : ", ") + std::string(kKeys[i]);
      message += ")";
    }
    Diagnostic d{file_, entry_->line, 1, message};
    d.warning = true;
    diagnostics_.push_back(d);
  }

  // A title too long for the top row is cut at a word, as a heading's is,
  // and the author told.
  void Title(int capacity) {
    std::string title;
    // Text gets no limit, since with one a long title would be an error rather than a shortened
    // title with a warning.
    if (!Text(std::numeric_limits<int>::max(), title)) return;
    const bool unicode = settings_.encoding == BookEncoding::kUtf8;
    // Width is counted in screen columns for a UTF-8 book and in bytes otherwise, where one byte
    // is one character.
    if ((unicode ? VisibleWidth(title, settings_.encoding) : int(title.size())) > capacity) {
      const std::string cut = CutAtWord(title, size_t(capacity), settings_.encoding);
      Diagnostic d{file_, entry_->line, entry_->value_column,
                   "the title \"" + ShownText(title, settings_.encoding) + "\" is longer than the top row's " +
                       std::to_string(capacity) + (unicode ? " columns" : " characters") + "; the book is titled \"" +
                       ShownText(cut, settings_.encoding) + "\" (shorten it here, or give --title)"};
      d.warning = true;
      diagnostics_.push_back(d);
      title = cut;
      fm_.shortened = true;
    }
    settings_.title = title;
    fm_.title_set = true;
  }

  // Writes out only on success, so a bad value leaves the earlier setting in place. ReadNumber
  // comes first in the condition because v has no value until it succeeds.
  bool Int(long low, long high, int& out) {
    long v;
    if (!ReadNumber(entry_->value, v) || v < low || v > high) {
      Error(std::string(entry_->key) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high));
      return false;
    }
    out = int(v);
    return true;
  }

  void Attribute(uint8_t& out) {
    // Goes through an int so that the range is checked before narrowing: 256 is reported instead
    // of turning into 0.
    int v;
    if (Int(0, 255, v)) out = uint8_t(v);
  }

  // A text setting in the book's characters. A character code page 437
  // lacks takes its stand-in there; one no book can hold (a control) is an
  // error, as are the bytes of another encoding.
  bool Text(int capacity, std::string& out, const char* hint = "") {
    std::string_view value = entry_->value;
    std::vector<TextIssue> issues;
    // The converted text is appended to out, so callers pass an empty string. On failure out may
    // already hold text and must not be used.
    AppendBookText(value, TextUse::kPlainLine, settings_.encoding, out, &issues);
    for (const TextIssue& issue : issues) {
      if (issue.problem == TextProblem::kStandIn) continue;
      Error("'" + std::string(entry_->key) + "' holds a character that the book's character set lacks");
      return false;
    }
    for (char& c : out) {
      // Tabs become blanks before the width is measured, so each counts as one column.
      if (c == '\t') c = ' ';
    }
    if (settings_.encoding == BookEncoding::kUtf8) {
      const int columns = VisibleWidth(out, settings_.encoding);
      if (columns > capacity) {
        Error(std::string(entry_->key) + " is " + std::to_string(columns) + " columns wide; it holds " +
              std::to_string(capacity) + hint);
        return false;
      }
    } else if (int(out.size()) > capacity) {
      Error(std::string(entry_->key) + " is " + std::to_string(out.size()) + " characters long; it holds " +
            std::to_string(capacity) + hint);
      return false;
    }
    return true;
  }

  void PageBreak() {
    std::string_view v = entry_->value;
    long b = -1;
    // A single character stands for itself, even a digit: "7" means byte 55, which UsablePageBreak
    // refuses. Code 7 has to be written "07" or "0x7".
    if (v.size() == 1) {
      // The cast keeps bytes above 127 from becoming negative where char is signed.
      b = uint8_t(v[0]);
    } else if (!ReadNumber(v, b)) {
      b = -1;
    }
    if (!UsablePageBreak(b)) {
      return Error("page-break must be one punctuation character (such as ~) or a code 2..31 with no other meaning");
    }
    settings_.page_break_char = uint8_t(b);
  }

  const std::string& file_;
  BookSettings& settings_;
  FrontMatter& fm_;
  std::vector<Diagnostic>& diagnostics_;
  const std::set<std::string>& from_command_line_;
  // Points into the caller's entries, so that vector must not change while Apply runs.
  const Entry* entry_ = nullptr;
  std::set<std::string> seen_, unknown_;
  std::vector<std::pair<std::string, int>> overridden_;
  bool in_unknown_ = false;
  int banners_ = 0, infos_ = 0;
  std::vector<std::string> authors_;
  std::string date_, description_;
  int description_line_ = 0;
  int margin_line_ = 0, width_line_ = 0, width_column_ = 0;
};

// Keeps the slash, so a file name can be appended directly: "books/a.md" gives "books/". A path
// without a slash gives "", which leaves the name relative to the working directory.
std::string Directory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Returns the start of the next line, or text.size() for a last line without a line feed, which
// ends the caller's loop.
size_t NextLine(std::string_view text, size_t pos) {
  size_t nl = text.find('\n', pos);
  return nl == std::string_view::npos ? text.size() : nl + 1;
}

// Returns whether this call added no errors. Without an opening fence the body starts at once;
// otherwise fm gets the offset and number of the line after the closing fence.
bool ReadFrontMatter(const std::string& file_name, std::string_view text, BookSettings& settings, FrontMatter& fm,
                     std::vector<Diagnostic>& diagnostics, const std::set<std::string>& from_command_line) {
  // Looks only at diagnostics added since `before`, so errors the caller had already collected do
  // not fail this read.
  auto no_errors_since = [&diagnostics](size_t before) {
    return std::none_of(diagnostics.begin() + long(before), diagnostics.end(),
                        [](const Diagnostic& d) { return !d.warning; });
  };
  size_t errors_before = diagnostics.size();
  size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a byte-order mark
  size_t end = NextLine(text, pos);
  if (!IsOpeningFence(text.substr(pos, end - pos))) {
    fm.body_offset = pos;
    fm.body_line = 1;
    // Margin and width can come from the command line, so they are checked even when there is no
    // block.
    Reader(file_name, settings, fm, diagnostics, from_command_line).CheckWidth();
    return no_errors_since(errors_before);
  }

  Reader reader(file_name, settings, fm, diagnostics, from_command_line);
  const std::string_view opening = Fenced(text.substr(pos, end - pos));
  const bool toml = opening == "+++";
  const char separator = toml ? '=' : ':';
  int line = 1;
  bool closed = false, in_table = false;
  // Entries wait here until the closing fence is seen, so an unclosed block changes no settings.
  std::vector<Entry> entries;
  for (pos = end; pos < text.size(); pos = end) {
    ++line;
    end = NextLine(text, pos);
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    if (IsClosingFence(raw, opening)) {
      closed = true;
      pos = end;
      ++line;
      break;
    }
    std::string_view body = Trim(raw, kBlanks, kBlanksAndLineEnds);
    // Blank and comment lines leave the unknown-key state alone, so a nested list may go on after
    // them.
    if (body.empty() || body[0] == '#') continue;
    // The nested lines of another tool's key (a YAML list or map) go with
    // it; so do a TOML table and all that follows it, which is not the
    // book's.
    if (toml && body[0] == '[') {
      // The table header itself becomes an entry, which Apply reports as an unknown setting; later
      // tables are skipped without a further warning.
      if (!in_table) entries.push_back(Entry{body, "", line, 1});
      in_table = true;
      continue;
    }
    if (in_table) continue;
    // raw[0] exists because body, cut from raw, is not empty.
    bool nested = raw[0] == ' ' || raw[0] == '\t' || body.substr(0, 2) == "- " || body == "-";
    if (nested && reader.in_unknown()) continue;
    // The authors of a book may stand in a YAML list below author:.
    if (nested && !entries.empty() && entries.back().key == "author" && body.substr(0, 2) == "- ") {
      const std::string_view item = Trim(body.substr(2), kBlanks, kBlanksAndLineEnds);
      // An "author:" line with no value still makes an entry, which Apply drops as empty but which
      // lets the first "- " item find its key. Each item is an author entry too, so the next item
      // finds one as well.
      entries.push_back(Entry{"author", Unquoted(item, '"'), line, int(raw.size() - item.size()) + 1});
      continue;
    }
    // Splits at the first separator, so "title: A: B" has the key "title" and the value "A: B".
    size_t colon = raw.find(separator);
    if (toml && colon == std::string_view::npos && reader.in_unknown()) continue;  // an array over several lines
    if (colon == std::string_view::npos) {
      const int column = int(raw.size() - Trim(raw, kBlanks, kBlanksAndLineEnds).size()) + 1;
      diagnostics.push_back(
          Diagnostic{file_name, line, column, toml ? "a setting reads 'key = value'" : "a setting reads 'key: value'"});
      continue;
    }
    std::string_view key = Trim(raw.substr(0, colon), kBlanks, kBlanksAndLineEnds);
    std::string_view rest = raw.substr(colon + 1);
    std::string_view value = Trim(rest, kBlanks, kBlanksAndLineEnds);
    size_t first = rest.find_first_not_of(" \t");
    // For "title: Foo" the colon is at index 5 and the value one blank after it, giving column 8.
    // Quotes stripped below move it to 9.
    int value_column = int(colon + 1 + (first == std::string_view::npos ? 0 : first)) + 1;
    if (value.size() >= 2 && (value.front() == '"' || (toml && value.front() == '\'')) && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
      ++value_column;
    }
    // A list of authors written inline: [A, B] in YAML and TOML alike.
    if (key == "author" && value.size() >= 2 && value.front() == '[' && value.back() == ']') {
      std::string_view items = value.substr(1, value.size() - 2);
      while (!items.empty()) {
        const size_t comma = std::min(items.find(','), items.size());
        const std::string_view item = Trim(items.substr(0, comma), kBlanks, kBlanksAndLineEnds);
        if (!item.empty())
          entries.push_back(Entry{key, Unquoted(Unquoted(item, '"'), '\''), line, value_column});
        // Steps past the comma, but no further than the end: "A, B" leaves " B", then nothing,
        // which ends the loop.
        items.remove_prefix(std::min(comma + 1, items.size()));
      }
      // The continue skips the update at the end of the loop, so the flag from an earlier unknown
      // key is cleared here.
      reader.set_in_unknown(false);
      continue;
    }
    entries.push_back(Entry{key, value, line, value_column});
    reader.set_in_unknown(!IsKnownKey(key));
  }
  // Returns before any entry is applied and before the body's position is set, so fm.body_offset
  // and fm.body_line are not filled in.
  if (!closed) {
    diagnostics.push_back(Diagnostic{file_name, 1, 1,
                                     "the settings block has no closing '" + std::string(opening) + "' line"});
    return false;
  }
  for (const Entry& e : entries) reader.Apply(e);
  reader.DescribeBook();
  reader.NoteOverrides();
  reader.CheckWidth();
  fm.body_offset = pos;
  fm.body_line = line;
  return no_errors_since(errors_before);
}

// Reads the art file named by backdrop: into out.backdrop. A relative name is taken from the
// manuscript's directory, not the working directory. Encoding comes from out.settings, so the
// settings must be final before this call.
void ReadBackdropFile(const std::string& manuscript, const FrontMatter& fm, Manuscript& out,
                      std::vector<Diagnostic>& diagnostics) {
  std::string path = fm.backdrop[0] == '/' ? fm.backdrop : Directory(manuscript) + fm.backdrop;
  // Recorded before the file is opened, so a file that cannot be read is listed as well.
  out.other_files.push_back(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diagnostics.push_back(Diagnostic{manuscript, fm.backdrop_line, fm.backdrop_column,
                                     "backdrop '" + fm.backdrop + "' is neither an art block of this manuscript nor a "
                                     "file that can be read"});
    return;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so the CR of a CRLF line is still there and has to be taken off by
    // hand.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<ArtProblem> problems;
  ReadArt(lines, ArtPalette{}, out.settings.encoding, out.backdrop, problems);
  // ReadArt's positions count from 0 and diagnostics from 1. These messages name the art file,
  // unlike the one above, which points into the manuscript.
  for (const ArtProblem& p : problems) diagnostics.push_back(Diagnostic{path, p.line + 1, p.column + 1, p.message});
}

}  // namespace bindery
