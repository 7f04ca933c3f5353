#include "viewer/marking.h"

#include <algorithm>

#include "viewer/render.h"

namespace bindery {

void StartOrDropMarking(Reader& r) {
  MarkedBlock& m = r.mark;
  if (!m.marking_on) {
    const int bottom = r.BottomLine();
    m.marking_on = true;
    m.marking_live = true;
    m.block_anchor = m.block_first = m.block_last = bottom;
  } else {
    m.marking_on = false;
  }
  Redraw(r);
}

void ExtendMark(Reader& r) {
  MarkedBlock& m = r.mark;
  const int before = m.block_first;
  if (m.marking_on && m.marking_live) {
    const int bottom = r.BottomLine();
    m.block_first = std::min(bottom, m.block_anchor);
    m.block_last = std::max(bottom, m.block_anchor);
  }
  const unsigned limit = r.book.MarkLimit();
  if (r.book.OutputLevel() == kMarkedOnlyLevel && unsigned(m.block_last - m.block_first) >= limit) {
    // Too long: the block keeps the first line it had before this movement
    // and the most lines the book allows from there.
    m.block_first = before;
    const unsigned last = unsigned(before) + limit - 1;
    m.block_last = int(std::min<unsigned>(last, unsigned(r.LineCount())));
    if (limit == 0) m.block_last = before;  // a limit of 0 still leaves one line
  }
}

void RedrawMarkChanges(Reader& r, const MarkedBlock& before) {
  const MarkedBlock& now = r.mark;
  auto marked = [](const MarkedBlock& m, int n) { return m.marking_on && m.block_first <= n && n <= m.block_last; };
  const int top = r.view.top_line;
  for (int n = top; n <= r.BottomLine(); ++n)
    if (marked(before, n) != marked(now, n)) RenderLine(r, n, n - top + 2);
}

}  // namespace bindery
