#include "builder/text/wrap.h"

#include <linebreak.h>

#include <algorithm>

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "builder/text/ascii_text.h"
#include "unicode/grapheme.h"

namespace bindery {
namespace {

// Builds one output line while tracking the colour in force.
class LineBuilder {
 public:
  explicit LineBuilder(char open) : open_(open) {
    if (open_) text_.push_back(open_);
  }
  // Text that takes `width` columns; the codes in it change the colour.
  void Append(std::string_view piece, int width) {
    for (char b : piece)
      if (IsColourCode(uint8_t(b))) open_ = CloserOf(b) ? b : 0;
    text_ += piece;
    width_ += width;
  }
  // A mark of a Unicode line, which takes no column.
  void Mark(uint8_t mark) { text_.push_back(char(mark)); }
  int width() const { return width_; }
  char open() const { return open_; }
  // Closes emphasis still open and drops a code pair left with nothing inside.
  std::string Finish() {
    if (open_) text_.push_back(CloserOf(open_));
    if (width_ == 0) return std::string();
    return text_;
  }

 private:
  std::string text_;
  char open_ = 0;
  int width_ = 0;
};

// An address cut in two cannot be typed or followed; it may run past the
// width instead (the reader scrolls sideways).
bool IsAddress(std::string_view word) {
  const std::string w = StripColourCodes(word);
  return w.find("://") != std::string::npos || w.find("mailto:") != std::string::npos ||
         w.find("www.") != std::string::npos;
}

std::vector<std::string> WrapCp437(std::string_view text, int width, bool cut_addresses) {
  std::vector<std::string> lines;
  char open = 0;  // emphasis carried from line to line
  LineBuilder line(0);
  bool pending_space = false;

  auto end_line = [&] {
    open = line.open();
    lines.push_back(line.Finish());
    line = LineBuilder(open);
    pending_space = false;
  };

  size_t i = 0;
  while (i < text.size()) {
    char b = text[i];
    if (b == '\n') {
      end_line();
      ++i;
      continue;
    }
    if (b == ' ') {
      pending_space = line.width() > 0;
      ++i;
      continue;
    }
    // A word: up to the next space or forced break, codes included.
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    std::string_view word = text.substr(i, end - i);
    int word_width = VisibleWidth(word, BookEncoding::kCp437);
    int needed = word_width + (pending_space ? 1 : 0);
    if (line.width() > 0 && line.width() + needed > width) end_line();
    if (pending_space && line.width() > 0) line.Append(" ", 1);
    pending_space = false;
    const bool whole = !cut_addresses && IsAddress(word);
    for (char w : word) {
      if (!whole && !IsColourCode(uint8_t(w)) && line.width() >= width) end_line();
      const std::string_view byte(&w, 1);
      line.Append(byte, VisibleWidth(byte, BookEncoding::kCp437));
    }
    i = end;
  }
  std::string last = line.Finish();
  if (!last.empty() || lines.empty()) lines.push_back(last);
  return lines;
}

// ---- UTF-8 ----

// libunibreak sets up its tables once, before the first text.
void InitLineBreaking() {
  static const bool ready = [] {
    init_linebreak();
    return true;
  }();
  (void)ready;
}

// The libunibreak that Debian ships aborts on two things text may hold: a
// regional indicator (half of a flag) anywhere but at the start, and U+FFFF,
// which it reads as the end of the text. For its rules each stands in as a
// character of the same length that breaks the same way: a flag's halves as
// an emoji (no break falls inside the flag, whose halves are one cluster),
// U+FFFF as U+FFFD. "" when the text has neither.
std::string ForLineBreaking(std::string_view text) {
  // U+1F1E6..U+1F1FF are F0 9F 87 A6..BF; U+FFFF is EF BF BF.
  constexpr std::string_view kFlagLead = "\xF0\x9F\x87", kEnd = "\xEF\xBF\xBF";
  if (text.find(kFlagLead) == std::string_view::npos && text.find(kEnd) == std::string_view::npos) return std::string();
  std::string out(text);
  for (size_t at = text.find(kFlagLead); at != std::string_view::npos; at = text.find(kFlagLead, at + 1)) {
    if (at + 3 >= text.size() || uint8_t(text[at + 3]) < 0xA6 || uint8_t(text[at + 3]) > 0xBF) continue;
    out.replace(at, 4, "\xF0\x9F\x98\x80");  // U+1F600
  }
  for (size_t at = text.find(kEnd); at != std::string_view::npos; at = text.find(kEnd, at + 1))
    out.replace(at, 3, "\xEF\xBF\xBD");
  return out;
}

// A stretch of a line of UTF-8 text between two places where it may break:
// what it holds, whether a blank ends it (the blank the break takes), and
// whether it must stay whole (an address) however long it is.
struct Unit {
  std::string_view text;  // without the blank that ends it
  bool blank_after = false;
  bool whole = false;
};

// What the breaking rules do not see: the colour codes and a link's marks.
// A link's start opens, as an opening code does: a break goes before it.
bool IsCode(char c) { return IsColourCode(uint8_t(c)) || IsLinkMark(c); }

// The units of one line of text (no '\n' inside) with its blanks collapsed
// to one and none at either end; `storage` holds the collapsed text the
// units point into.
std::vector<Unit> Units(std::string_view line, bool cut_addresses, std::string& storage) {
  // One blank between words, however many stood there, codes between them
  // or not; none before the first or after the last.
  std::string& s = storage;
  s.clear();
  char last_shown = ' ';
  for (char c : line) {
    if (c == ' ' && last_shown == ' ') continue;
    s.push_back(c);
    if (!IsCode(c)) last_shown = c;
  }
  for (size_t i = s.size(); i > 0;) {
    --i;
    if (s[i] == ' ') {
      s.erase(i, 1);
      continue;
    }
    if (!IsCode(s[i])) break;
  }
  std::vector<Unit> units;
  if (s.empty()) return units;

  // The breaking rules see the characters alone, without the codes. Most
  // text has none, and is its own plain form.
  const bool codes = std::any_of(s.begin(), s.end(), [](char c) { return IsCode(c); });
  std::string without_codes;
  std::vector<size_t> code_at;  // where each byte of the plain form stands in s, when s has codes
  if (codes) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (IsCode(s[i])) continue;
      without_codes.push_back(s[i]);
      code_at.push_back(i);
    }
  }
  const std::string_view plain = codes ? std::string_view(without_codes) : std::string_view(s);
  auto at = [&](size_t j) { return codes ? code_at[j] : j; };
  std::vector<bool> cluster_start(plain.size() + 1, false);
  for (size_t i = 0; i < plain.size(); i = NextGraphemeBoundary(plain, i)) cluster_start[i] = true;
  cluster_start[plain.size()] = true;
  std::vector<char> breaks(plain.size());
  if (!plain.empty()) {
    InitLineBreaking();
    const std::string safe = ForLineBreaking(plain);
    const std::string_view rules = safe.empty() ? plain : std::string_view(safe);
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(rules.data()), rules.size(), nullptr, breaks.data());
  }
  // A break after a character goes after the codes that close what it ends,
  // before those that open what follows.
  std::vector<bool> break_before(s.size() + 1, false);
  for (size_t j = 0; j + 1 < plain.size(); ++j) {
    if ((breaks[j] != LINEBREAK_ALLOWBREAK && breaks[j] != LINEBREAK_MUSTBREAK) || !cluster_start[j + 1]) continue;
    size_t k = at(j) + 1;
    while (k < s.size() && IsCode(s[k]) && CloserOf(s[k]) == 0 && s[k] != kLinkStart) ++k;
    break_before[k] = true;
  }
  // An address breaks only at the blanks around it.
  std::vector<bool> whole(s.size() + 1, false);
  if (!cut_addresses) {
    for (size_t start = 0; start < s.size();) {
      size_t end = s.find(' ', start);
      if (end == std::string::npos) end = s.size();
      if (IsAddress(std::string_view(s).substr(start, end - start))) {
        for (size_t k = start + 1; k < end; ++k) break_before[k] = false;
        for (size_t k = start; k < end; ++k) whole[k] = true;
      }
      start = end + 1;
    }
  }
  size_t from = 0;
  for (size_t k = 1; k <= s.size(); ++k) {
    if (k < s.size() && !break_before[k]) continue;
    Unit u;
    size_t to = k;
    if (to > from && s[to - 1] == ' ') {
      --to;
      u.blank_after = true;
    }
    u.text = std::string_view(s).substr(from, to - from);
    u.whole = whole[from];
    units.push_back(u);
    from = k;
  }
  return units;
}

}  // namespace

std::vector<FilledLine> FillUnicode(std::string_view text, int first_width, int width, bool mark_breaks,
                                    bool cut_addresses, int cut_at) {
  first_width = std::max(first_width, 1);
  width = std::max(width, 1);
  std::vector<FilledLine> lines;
  char open = 0;  // emphasis carried from line to line
  std::string storage;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    const bool last_segment = end == std::string_view::npos;
    if (last_segment) end = text.size();
    const std::vector<Unit> units = Units(text.substr(start, end - start), cut_addresses, storage);

    LineBuilder line(open);
    FilledLine::Joint joint = FilledLine::Joint::kStart;
    int limit = lines.empty() ? first_width : width;
    bool blank_before = false;  // the unit before ended in a blank
    bool any = false;           // a unit stands in the line
    auto end_line = [&](FilledLine::Joint next) {
      open = line.open();
      lines.push_back(FilledLine{line.Finish(), joint});
      line = LineBuilder(open);
      joint = next;
      limit = width;
      any = false;
    };
    // Appends text that no break divides; a blank inside it is one where
    // the rules forbid a break, and is marked so.
    auto append = [&](std::string_view piece) {
      for (size_t i = 0; i < piece.size();) {
        const size_t blank = piece.find(' ', i);
        const size_t stop = blank == std::string_view::npos ? piece.size() : blank + 1;
        line.Append(piece.substr(i, stop - i), VisibleWidth(piece.substr(i, stop - i), BookEncoding::kUtf8));
        if (blank != std::string_view::npos && mark_breaks) line.Mark(kNoBreakAtBlank);
        i = stop;
      }
    };
    for (const Unit& u : units) {
      const int w = VisibleWidth(u.text, BookEncoding::kUtf8);
      if (any && line.width() > 0 && line.width() + (blank_before ? 1 : 0) + w > limit) {
        end_line(blank_before ? FilledLine::Joint::kBlank : FilledLine::Joint::kNone);
      } else if (any) {
        if (blank_before) {
          line.Append(" ", 1);
        } else if (mark_breaks && line.width() > 0) {
          line.Mark(kBreakHere);
        }
      }
      const int cut_limit = std::max(limit, cut_at);
      if (w > cut_limit - line.width() && !u.whole) {
        // Too long for a line of its own: cut between clusters, at least
        // one to a line.
        for (size_t i = 0; i < u.text.size();) {
          const size_t next = NextGraphemeBoundary(u.text, i);
          const std::string_view cluster = u.text.substr(i, next - i);
          const int cw = VisibleWidth(cluster, BookEncoding::kUtf8);
          if (cw > 0 && line.width() > 0 && line.width() + cw > std::max(limit, cut_at)) {
            end_line(FilledLine::Joint::kNone);
          }
          append(cluster);
          i = next;
        }
      } else {
        append(u.text);
      }
      any = true;
      blank_before = u.blank_after;
    }
    if (!last_segment) {
      end_line(FilledLine::Joint::kStart);
      start = end + 1;
      continue;
    }
    std::string rest = line.Finish();
    if (!rest.empty() || lines.empty()) lines.push_back(FilledLine{rest, joint});
    break;
  }
  return lines;
}

std::vector<std::string> WrapText(std::string_view text, int width, BookEncoding encoding, bool cut_addresses) {
  if (width < 1) width = 1;
  if (encoding == BookEncoding::kCp437) return WrapCp437(text, width, cut_addresses);
  std::vector<std::string> lines;
  for (FilledLine& l : FillUnicode(text, width, width, false, cut_addresses)) lines.push_back(std::move(l.text));
  return lines;
}

int LongestUnbreakable(std::string_view text, BookEncoding encoding) {
  int longest = 0;
  if (encoding == BookEncoding::kCp437) {
    int current = 0;
    for (char b : text) {
      if (b == ' ' || b == '\n') {
        current = 0;
      } else {
        current += VisibleWidth(std::string_view(&b, 1), encoding);
        longest = std::max(longest, current);
      }
    }
    return longest;
  }
  std::string storage;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    for (const Unit& u : Units(text.substr(start, end - start), true, storage))
      longest = std::max(longest, VisibleWidth(u.text, encoding));
    start = end + 1;
  }
  return longest;
}

std::string CutAtWord(std::string_view s, size_t capacity, BookEncoding encoding) {
  if (encoding == BookEncoding::kCp437) {
    if (s.size() <= capacity) return std::string(s);
  } else if (size_t(VisibleWidth(s, encoding)) <= capacity) {
    return std::string(s);
  }
  // The longest start within the capacity, ending between characters.
  size_t fits = 0;
  if (encoding == BookEncoding::kCp437) {
    fits = capacity;
  } else {
    size_t width = 0;
    for (size_t i = 0; i < s.size();) {
      const size_t next = NextGraphemeBoundary(s, i);
      width += size_t(VisibleWidth(s.substr(i, next - i), encoding));
      if (width > capacity) break;
      fits = i = next;
    }
  }
  size_t cut = s.rfind(' ', fits);
  const size_t quarter = encoding == BookEncoding::kCp437 ? cut : size_t(VisibleWidth(s.substr(0, cut == std::string_view::npos ? 0 : cut), encoding));
  if (cut == std::string_view::npos || quarter < capacity / 4) return std::string(Trim(s.substr(0, fits)));
  // A comma or colon left at the cut ends nothing.
  std::string_view kept = Trim(s.substr(0, cut));
  while (kept.size() > 1 && (kept.back() == ',' || kept.back() == ';' || kept.back() == ':')) kept.remove_suffix(1);
  return std::string(kept);
}

}  // namespace bindery
