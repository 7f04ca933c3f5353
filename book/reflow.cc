#include "book/reflow.h"

#include <algorithm>

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "unicode/grapheme.h"
#include "unicode/width.h"

namespace bindery {

namespace {

// The narrowest room a wrapped line gets after its lead, as the bind gives
// it: a deep quote on a small screen runs past the edge rather than standing
// a word a line.
constexpr int kLeastRoom = 20;
constexpr std::string_view kQuoteBar = "\u2502";

char CloserOf(char open) {
  switch (uint8_t(open)) {
    case kEmphasis1On: return char(kEmphasis1Off);
    case kEmphasis2On: return char(kEmphasis2Off);
    case kEmphasis3On: return char(kEmphasis3Off);
    default: return 0;
  }
}

char OpenerOf(char close) {
  switch (uint8_t(close)) {
    case kEmphasis1Off: return char(kEmphasis1On);
    case kEmphasis2Off: return char(kEmphasis2On);
    case kEmphasis3Off: return char(kEmphasis3On);
    default: return 0;
  }
}

// The columns text takes on the screen: colour codes and the line's marks
// take none, a tab its eight.
int Columns(std::string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    // Printable ASCII before ASCII (or the end) is a cluster of one column:
    // most text, measured without the cluster rules.
    const uint8_t c = uint8_t(text[i]);
    if (c >= 0x20 && c < 0x7F && (i + 1 == text.size() || uint8_t(text[i + 1]) < 0x80)) {
      ++width;
      ++i;
      continue;
    }
    const size_t next = NextGraphemeBoundary(text, i);
    if (next == i + 1 && uint8_t(text[i]) < 0x20) {
      if (text[i] == char(kTab)) width += 8;
    } else {
      width += std::max(GraphemeWidth(text.substr(i, next - i)), 0);
    }
    i = next;
  }
  return width;
}

// The lead of a paragraph's later lines when only its first line is stored:
// the same quote bars and indent, blanks where the first line's bullet or
// number stands, and no page break.
std::string LaterLead(std::string_view first) {
  std::string lead;
  for (size_t i = 0; i < first.size();) {
    const size_t next = NextGraphemeBoundary(first, i);
    const std::string_view g = first.substr(i, next - i);
    if (g == kQuoteBar || g == " ") {
      lead += g;
    } else if (!(g.size() == 1 && uint8_t(g[0]) < 0x20)) {
      lead.append(size_t(std::max(GraphemeWidth(g), 0)), ' ');
    }
    i = next;
  }
  return lead;
}

// A prose line's parts, or false for a line too short for what its bytes
// say it holds (which then stays as it is).
bool SplitProse(std::string_view line, std::string_view& lead, std::string_view& text) {
  if (line.size() < 2 || !uline::IsProse(line[0])) return false;
  const size_t n = uint8_t(line[1]);
  if (2 + n > line.size()) return false;
  lead = line.substr(2, n);
  text = line.substr(2 + n);
  return true;
}

}  // namespace

Reflow::Reflow(const UnicodeImage& image, const uint8_t* payload, int width) : width_(std::max(width, 1)) {
  const uint32_t count = image.LineCount();
  lines_.reserve(count);
  std::vector<std::string> paragraph;
  for (uint32_t s = 1; s <= count;) {
    std::string_view line = image.Line(payload, s);
    std::string_view lead, text;
    if (!SplitProse(line, lead, text)) {
      lines_.push_back(Entry{StoredPlace{s, 0}, kBound, 0});
      ++s;
      continue;
    }
    // The paragraph's lines, copied: a view lasts only a few blocks.
    paragraph.clear();
    paragraph.emplace_back(line);
    const uint32_t first = s++;
    for (; s <= count; ++s) {
      line = image.Line(payload, s);
      if (line.empty() || (line[0] != uline::kProseAfterBlank && line[0] != uline::kProseJoined) ||
          !SplitProse(line, lead, text))
        break;
      paragraph.emplace_back(line);
    }
    AddParagraph(paragraph, first);
  }
}

void Reflow::AddParagraph(const std::vector<std::string>& lines, uint32_t first_line) {
  std::string_view first_lead, later_lead, text;
  SplitProse(lines[0], first_lead, text);
  std::string derived;
  if (lines.size() > 1) {
    SplitProse(lines[1], later_lead, text);
  } else {
    derived = LaterLead(first_lead);
    later_lead = derived;
  }

  // The paragraph as one text, each byte with the place it came from. At a
  // stored break, the blank it took comes back (or a mark that a break may
  // fall there), and emphasis the bind closed and opened again around it is
  // one stretch once more.
  std::string& joined = joined_;
  joined.clear();
  // Where each stored line's text begins in the joined text (the byte that
  // stands for its break first), and the offset in the line it stands for.
  std::vector<Segment>& segments = segments_;
  segments.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view lead;
    SplitProse(lines[i], lead, text);
    const uint32_t line = first_line + uint32_t(i);
    uint32_t at = uint32_t(2 + lead.size());
    if (i > 0) {
      if (!joined.empty() && !text.empty() && OpenerOf(joined.back()) != 0 && text[0] == OpenerOf(joined.back())) {
        joined.pop_back();
        text.remove_prefix(1);
        ++at;
      }
      segments.push_back(Segment{joined.size(), StoredPlace{line, at}, true});
      joined.push_back(lines[i][0] == uline::kProseAfterBlank ? ' ' : char(kBreakHere));
      segments.push_back(Segment{joined.size(), StoredPlace{line, at}});
    } else {
      segments.push_back(Segment{0, StoredPlace{line, at}});
    }
    joined += text;
  }
  // The stored place of byte k of the joined text.
  auto place_of = [&](size_t k) {
    auto s = std::upper_bound(segments.begin(), segments.end(), k,
                              [](size_t v, const Segment& g) { return v < g.at; });
    const Segment& g = *(s - 1);
    return StoredPlace{g.place.line, g.place.offset + uint32_t(k - g.at)};
  };

  // Its units: a blank ends one unless a mark after it forbids the break,
  // a break mark ends one without a blank.
  std::vector<Unit>& units = units_;
  units.clear();
  for (size_t i = 0; i < joined.size();) {
    Unit u;
    u.from = i;
    size_t j = i;
    while (j < joined.size()) {
      const char c = joined[j];
      if (c == char(kBreakHere)) break;
      if (c == ' ' && (j + 1 >= joined.size() || joined[j + 1] != char(kNoBreakAtBlank))) break;
      ++j;
    }
    u.to = j;
    u.width = Columns(std::string_view(joined).substr(u.from, u.to - u.from));
    if (j < joined.size()) {
      u.blank_after = joined[j] == ' ';
      ++j;
      while (u.blank_after && j < joined.size() && joined[j] == ' ') ++j;
    }
    if (u.to > u.from || u.blank_after) units.push_back(u);
    i = j;
  }

  // Every line has the room the later lines' lead leaves, the first too, as
  // in the bind: a bullet stands where the later lines have blanks.
  const int room = std::max(width_ - Columns(later_lead), kLeastRoom);

  // Fills the lines: as many units as fit, a unit too wide for a line of its
  // own cut between clusters.
  char open = 0;
  std::string out;
  int used = 0;
  bool any = false;
  bool first = true;
  StoredPlace start{first_line, 0};
  bool took_blank = false;
  size_t line_pieces = pieces_.size();  // where the line's pieces begin
  auto begin_line = [&] {
    const std::string_view lead = first ? first_lead : later_lead;
    out.clear();
    line_pieces = pieces_.size();
    out.push_back(first ? uline::kProseStart : took_blank ? uline::kProseAfterBlank : uline::kProseJoined);
    out.push_back(char(uint8_t(lead.size())));
    out += lead;
    if (open) out.push_back(open);
    used = 0;
    any = false;
  };
  // The bytes about to be added to the line come from the joined text at
  // `at`: where they are in the stored text, a piece apart from the one
  // before unless they go straight on from it.
  size_t segment = 0;  // the text is added in order: the segment of the last byte added, onwards
  auto shows = [&](size_t at, size_t length) {
    uint32_t from = uint32_t(out.size());
    while (length > 0) {
      while (segment + 1 < segments.size() && segments[segment + 1].at <= at) ++segment;
      const Segment& g = segments[segment];
      const size_t end = segment + 1 < segments.size() ? segments[segment + 1].at : joined.size();
      const size_t run = std::min(length, end - at);
      // The byte that stands for a stored break is none of the stored
      // text's: a hole (line 0) ends the piece before it.
      const StoredPlace place = g.stands_for_break ? StoredPlace{0, 0}
                                                   : StoredPlace{g.place.line, g.place.offset + uint32_t(at - g.at)};
      const bool goes_on = pieces_.size() > line_pieces && pieces_.back().place.line == place.line &&
                           (place.line == 0 || pieces_.back().place.offset + (from - pieces_.back().from) == place.offset);
      if (!goes_on) pieces_.push_back(Piece{from, place});
      at += run;
      from += uint32_t(run);
      length -= run;
      if (run == 0) break;
    }
  };
  auto end_line = [&] {
    // The closing code shows nothing of the stored text: a piece of its
    // own, placed where the text goes on.
    if (open) out.push_back(CloserOf(open));
    lines_.push_back(Entry{start, text_.size(), uint32_t(out.size()), uint32_t(line_pieces),
                           uint32_t(pieces_.size() - line_pieces)});
    text_ += out;
    first = false;
  };
  auto append = [&](std::string_view piece, size_t at) {
    for (char b : piece)
      if (IsColourCode(uint8_t(b))) open = CloserOf(b) ? b : 0;
    shows(at, piece.size());
    out += piece;
  };
  begin_line();
  bool blank_before = false;
  size_t after_last = 0;  // where the joined text goes on after the last unit: its blank or break mark
  for (const Unit& u : units) {
    std::string_view piece = std::string_view(joined).substr(u.from, u.to - u.from);
    if (any && used + (blank_before ? 1 : 0) + u.width > room) {
      took_blank = blank_before;
      end_line();
      start = place_of(u.from);
      begin_line();
    } else if (any) {
      shows(after_last, 1);
      out.push_back(blank_before ? ' ' : char(kBreakHere));
      used += blank_before ? 1 : 0;
    }
    if (u.width > room - used) {
      // Cut between clusters, at least one to a line.
      for (size_t i = 0; i < piece.size();) {
        const size_t next = NextGraphemeBoundary(piece, i);
        const std::string_view g = piece.substr(i, next - i);
        const int w = Columns(g);
        if (w > 0 && used > 0 && used + w > room) {
          took_blank = false;
          end_line();
          start = place_of(u.from + i);
          begin_line();
        }
        append(g, u.from + i);
        used += w;
        i = next;
      }
    } else {
      append(piece, u.from);
      used += u.width;
    }
    any = true;
    blank_before = u.blank_after;
    after_last = u.to;
  }
  end_line();
}

std::string_view Reflow::Line(const UnicodeImage& image, const uint8_t* payload, int n) const {
  if (n < 1 || n > LineCount()) return std::string_view();
  const Entry& e = lines_[size_t(n - 1)];
  if (e.at == kBound) return image.Line(payload, e.start.line);
  return std::string_view(text_).substr(e.at, e.size);
}

std::vector<ShownPiece> Reflow::Pieces(const UnicodeImage& image, const uint8_t* payload, int n) const {
  std::vector<ShownPiece> shown;
  if (n < 1 || n > LineCount()) return shown;
  const Entry& e = lines_[size_t(n - 1)];
  if (e.at == kBound) {
    shown.push_back(ShownPiece{0, uint32_t(image.Line(payload, e.start.line).size()), e.start});
    return shown;
  }
  for (uint32_t i = 0; i < e.pieces; ++i) {
    const Piece& p = pieces_[e.first_piece + i];
    const uint32_t to = i + 1 < e.pieces ? pieces_[e.first_piece + i + 1].from : e.size;
    if (p.place.line != 0) shown.push_back(ShownPiece{p.from, to, p.place});
  }
  // The last piece ends before the code that closes emphasis at the line's
  // end, which shows nothing of the text (nor does the stored code it may be).
  if (!shown.empty() && shown.back().to > shown.back().from) {
    const char last = text_[e.at + shown.back().to - 1];
    if (IsColourCode(uint8_t(last)) && OpenerOf(last) != 0) --shown.back().to;
  }
  return shown;
}

StoredPlace Reflow::Start(int n) const {
  if (lines_.empty()) return StoredPlace{1, 0};
  return lines_[size_t(std::clamp(n, 1, LineCount()) - 1)].start;
}

int Reflow::LineAt(StoredPlace place) const {
  const auto after = std::upper_bound(lines_.begin(), lines_.end(), place,
                                      [](const StoredPlace& p, const Entry& e) { return p < e.start; });
  return std::max(1, int(after - lines_.begin()));
}

}  // namespace bindery
