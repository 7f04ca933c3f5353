#include "viewer/links.h"

#include <algorithm>

#include "book/line_walker.h"
#include "unicode/grapheme.h"
#include "unicode/width.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/text_fit.h"

namespace bindery {

const std::vector<UnicodeLink>& BookLinks(const Reader& r) {
  static const std::vector<UnicodeLink> kNone;
  const UnicodeImage* u = r.book.Unicode();
  return u ? u->Links() : kNone;
}

int ShownLine(const Reader& r, uint32_t line, uint16_t offset) { return LineOfPlace(r, StoredPlace{line, offset}); }

namespace {

// A link's words on one line of the text window's numbering: the link, and
// the bytes of that line they take.
struct ShownLink {
  int link = -1;
  uint32_t from = 0, to = 0;
};

// The links whose words line n shows. A line as bound shows a stored line's
// bytes as they are; a line filled again shows pieces of stored lines.
std::vector<ShownLink> LinksShownOn(const Reader& r, int n) {
  std::vector<ShownLink> shown;
  const std::vector<UnicodeLink>& links = BookLinks(r);
  if (links.empty() || n < 1 || n > r.LineCount()) return shown;
  auto on_stored = [&](uint32_t line, uint32_t offset, uint32_t from, uint32_t to) {
    auto it = std::lower_bound(links.begin(), links.end(), line,
                               [](const UnicodeLink& l, uint32_t s) { return l.line < s; });
    for (; it != links.end() && it->line == line; ++it) {
      const uint32_t a = std::max<uint32_t>(it->from, offset), b = std::min<uint32_t>(it->to, offset + (to - from));
      if (a < b) shown.push_back(ShownLink{int(it - links.begin()), from + (a - offset), from + (b - offset)});
    }
  };
  const Book& b = r.book;
  if (const Reflow* filled = b.Shown()) {
    for (const ShownPiece& p : filled->Pieces(*b.Unicode(), b.Payload().data(), n))
      on_stored(p.place.line, p.place.offset, p.from, p.to);
  } else {
    on_stored(uint32_t(n), 0, 0, uint32_t(b.UnicodeLine(n).size()));
  }
  return shown;
}

}  // namespace

std::vector<int> LinksOnScreen(const Reader& r) {
  std::vector<int> shown;
  const std::vector<UnicodeLink>& links = BookLinks(r);
  const int top = r.view.top_line, bottom = r.BottomLine();
  // Sources are in the order of the text, so the window's are one run.
  auto first = std::lower_bound(links.begin(), links.end(), top, [&](const UnicodeLink& l, int line) {
    return ShownLine(r, l.line, l.from) < line;
  });
  const uint32_t stored_lines = r.book.Unicode() ? r.book.Unicode()->LineCount() : 0;
  for (auto it = first; it != links.end() && ShownLine(r, it->line, it->from) <= bottom; ++it)
    if (it->line <= stored_lines) shown.push_back(int(it - links.begin()));
  return shown;
}

int ChosenLink(const Reader& r) {
  const std::vector<int> shown = LinksOnScreen(r);
  return std::find(shown.begin(), shown.end(), r.chosen_link) != shown.end() ? r.chosen_link : -1;
}

namespace {

// Whether link b is the rest of link a, whose words a line break divided.
bool Continues(const std::vector<UnicodeLink>& links, int a, int b) {
  if (a < 0 || b < 0 || size_t(a) >= links.size() || size_t(b) >= links.size()) return false;
  const UnicodeLink &x = links[size_t(a)], &y = links[size_t(b)];
  return x.kind == y.kind && x.target_line == y.target_line && x.target_offset == y.target_offset &&
         x.address == y.address && y.line == x.line + 1;
}

void DrawLinkRow(Reader& r, int k) {
  if (k < 0 || size_t(k) >= BookLinks(r).size()) return;
  const UnicodeLink& l = BookLinks(r)[size_t(k)];
  // Filled again for the display, a link's words may stand on two lines.
  const int first = ShownLine(r, l.line, l.from), last = ShownLine(r, l.line, uint16_t(std::max<int>(l.to - 1, l.from)));
  for (int shown = first; shown <= last; ++shown)
    if (shown >= r.view.top_line && shown <= r.BottomLine()) RenderLine(r, shown, shown - r.view.top_line + 2);
}

}  // namespace

bool ChooseLink(Reader& r, bool forward) {
  const std::vector<int> shown = LinksOnScreen(r);
  if (shown.empty()) return false;
  const int before = ChosenLink(r);
  auto at = std::find(shown.begin(), shown.end(), before);
  int next;
  if (at == shown.end()) {
    next = forward ? shown.front() : shown.back();
  } else if (forward) {
    next = at + 1 == shown.end() ? shown.front() : *(at + 1);
  } else {
    next = at == shown.begin() ? shown.back() : *(at - 1);
  }
  // The words of a link wrapped over two lines are chosen together.
  const std::vector<UnicodeLink>& links = BookLinks(r);
  auto on_screen = [&](int k) { return std::find(shown.begin(), shown.end(), k) != shown.end(); };
  if (forward && before >= 0 && Continues(links, before, next)) {
    auto after = std::find(shown.begin(), shown.end(), next) + 1;
    next = after == shown.end() ? shown.front() : *after;
  }
  if (Continues(links, next - 1, next) && on_screen(next - 1)) --next;
  r.chosen_link = next;
  DrawLinkRow(r, before);
  DrawLinkRow(r, before + 1);
  DrawLinkRow(r, next);
  DrawLinkRow(r, next + 1);
  return true;
}

void GoToLinkTarget(Reader& r, int k) {
  if (k < 0 || size_t(k) >= BookLinks(r).size()) return;
  const UnicodeLink& l = BookLinks(r)[size_t(k)];
  AutoScrollOff(r);
  PushHistory(r);
  r.chosen_link = -1;
  // The target stands on the top row, as a section's heading does.
  SetTopLine(r, std::clamp(ShownLine(r, l.target_line, l.target_offset), 1, std::max(1, r.LineCount())));
  ExtendMark(r);
  Redraw(r);
  UpdateCounters(r);
}

std::vector<LinkSpan> LinkSpansOf(const Reader& r, int line) {
  std::vector<LinkSpan> spans;
  const std::vector<UnicodeLink>& links = BookLinks(r);
  const int chosen = r.chosen_link;
  for (const ShownLink& s : LinksShownOn(r, line)) {
    // The second half of a wrapped link is drawn chosen with its first.
    const bool chosen_here = s.link == chosen || (s.link == chosen + 1 && Continues(links, chosen, s.link));
    spans.push_back(LinkSpan{uint16_t(s.from), uint16_t(s.to), chosen_here});
  }
  return spans;
}

int LinkAt(Reader& r, int row, int column) {
  const int line = r.view.top_line + row - 2;
  if (row < 2 || row > r.view.screen_rows - 1 || line > r.LineCount()) return -1;
  const std::string_view whole = r.book.UnicodeLine(line);
  if (whole.empty()) return -1;
  // The column of each byte, walked as the line is drawn.
  LineWalker walker(r.book, line);
  walker.SkipHiddenPrefix();
  int col = PageLeft(r) + 1 + r.book.LeftMargin() - r.view.h_offset;
  LinePiece piece;
  size_t byte = std::string_view::npos;
  while (byte == std::string_view::npos && walker.Next(piece)) {
    if (piece.kind == LinePiece::kText) {
      for (size_t i = 0; i < piece.text.size();) {
        const size_t next = NextGraphemeBoundary(piece.text, i);
        const int w = std::max(GraphemeWidth(piece.text.substr(i, next - i)), 1);
        if (column >= col && column < col + w) {
          byte = size_t(piece.text.data() + i - whole.data());
          break;
        }
        col += w;
        i = next;
      }
    } else {
      col += piece.Columns();
    }
  }
  if (byte == std::string_view::npos) return -1;
  for (const ShownLink& s : LinksShownOn(r, line))
    if (byte >= s.from && byte < s.to) return s.link;
  return -1;
}

}  // namespace bindery
