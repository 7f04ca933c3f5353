/*
 * Moves the window over the book by changing the view's top line and then drawing. Most moves call
 * SetTopLine, then ExtendMark, which reads the new bottom line, and draw last so that the colours
 * match the block. Moves that meet an end of the book set nav.scroll_down to point away from it.
 * The history and the bookmark hold whole positions, which are checked against the book before the
 * view takes them.
 */
#include "viewer/navigation.h"

#include <algorithm>

#include "viewer/marking.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr int kHistorySize = 10;

int Rows(const Reader& r) { return r.view.screen_rows; }
int LastTopInWindow(const Reader& r) { return int(r.view.top_line) + Rows(r) - 3; }

bool ValidForRecall(const Reader& r, const PositionRecord& p) {
  return p.top_line >= 1 && p.top_line <= r.LineCount();
}

// line_offset is set after SetTopLine, which clears it.
void MoveTo(Reader& r, const PositionRecord& p) {
  SetTopLine(r, p.top_line);
  r.view.line_offset = p.line_offset;
  r.view.h_offset = uint8_t(std::min<int>(p.h_offset, kMaxHOffset));
}

}  // namespace

void ScrollUpOne(Reader& r) {
  if (r.view.top_line <= 1) {
    AutoScrollOff(r);
    r.nav.scroll_down = true;
    return;
  }
  ScrollTextWindow(r, true);
  SetTopLine(r, r.view.top_line - 1);
  ExtendMark(r);
  if (r.mark.marking_live)
    Redraw(r);
  else
    RenderLine(r, r.view.top_line, 2);
}

void ScrollDownOne(Reader& r) {
  if (LastTopInWindow(r) >= r.LineCount()) {
    AutoScrollOff(r);
    r.nav.scroll_down = false;
    return;
  }
  const MarkedBlock before = r.mark;
  SetTopLine(r, r.view.top_line + 1);
  ExtendMark(r);
  // The rows scroll before any line is drawn, since both draws below place lines by the new top
  // line.
  ScrollTextWindow(r, false);
  RenderLine(r, LastTopInWindow(r), Rows(r) - 1);
  // A block above its anchor shrinks as the window moves down.
  RedrawMarkChanges(r, before);
}

// `down` is the way the text moves, not the view: ScrollUpOne passes true.
void ScrollTextWindow(Reader& r, bool down) {
  UseTextColour(r);
  r.con().ScrollRows(2, Rows(r) - 1, down ? -1 : +1);
}

void ShiftLeft8(Reader& r) {
  // Without the test an offset of 5 would wrap to 253 instead of stopping at 0.
  r.view.h_offset = r.view.h_offset > 7 ? uint8_t(r.view.h_offset - 8) : 0;
  Redraw(r);
}

void ShiftRight8(Reader& r) {
  if (r.view.h_offset > kLastRightShiftFrom) return;
  r.view.h_offset = uint8_t(r.view.h_offset + 8);
  Redraw(r);
}

void PageDown(Reader& r) {
  if (LastTopInWindow(r) < r.LineCount()) {
    r.nav.scroll_down = true;
    SetTopLine(r, r.view.top_line + Rows(r) - 3);
    ExtendMark(r);
    Redraw(r);
  } else {
    AutoScrollOff(r);
    r.nav.scroll_down = false;
  }
}

void PageUp(Reader& r) {
  if (r.view.top_line > 1) {
    r.nav.scroll_down = false;
    if (r.view.top_line < Rows(r) - 2)
      SetTopLine(r, 1);
    else
      SetTopLine(r, r.view.top_line - (Rows(r) - 3));
    ExtendMark(r);
    Redraw(r);
  } else {
    AutoScrollOff(r);
    r.nav.scroll_down = true;
  }
}

void StartOfBook(Reader& r) {
  r.nav.scroll_down = true;
  AutoScrollOff(r);
  SetTopLine(r, 1);
  ExtendMark(r);
  Redraw(r);
}

void EndOfBook(Reader& r) {
  // A book that fits the window returns before automatic scrolling is touched.
  if (Rows(r) - 2 >= r.LineCount()) return;
  AutoScrollOff(r);
  r.nav.scroll_down = false;
  SetTopLine(r, r.LineCount() - (Rows(r) - 3));
  ExtendMark(r);
  Redraw(r);
}

void NextSection(Reader& r) {
  const int starts = r.book.SectionStartCount();
  if (starts == 0) return;
  AutoScrollOff(r);
  r.nav.scroll_down = true;
  CurrentSectionStart(r);
  if (r.nav.current_section_index < starts) {
    SetTopLine(r, r.book.SectionStart(r.nav.current_section_index + 1));
    ExtendMark(r);
    Redraw(r);
  }
}

void PreviousSection(Reader& r) {
  AutoScrollOff(r);
  r.nav.scroll_down = true;
  if (r.book.SectionStartCount() <= 1) {
    SetTopLine(r, 1);
  } else {
    const int start = CurrentSectionStart(r);
    const int k = r.nav.current_section_index;
    if (r.view.top_line != start)
      SetTopLine(r, start);
    else if (k > 1)
      SetTopLine(r, r.book.SectionStart(k - 1));
  }
  ExtendMark(r);
  Redraw(r);
}

void SetTopLine(Reader& r, int line) {
  r.view.top_line = line;
  r.view.line_offset = 0;
}

void PushHistory(Reader& r) {
  NavState& nav = r.nav;
  if (nav.history_count > 0 && nav.history[0].top_line == r.view.top_line) return;
  nav.history_count = uint8_t(std::min<int>(nav.history_count + 1, kHistorySize));
  // Copied from the oldest end so no entry is overwritten before it has moved; in a full list the
  // tenth drops out.
  for (int i = nav.history_count - 1; i >= 1; --i) nav.history[size_t(i)] = nav.history[size_t(i - 1)];
  nav.history[0] = CurrentPosition(r);
}

void GoBack(Reader& r) {
  NavState& nav = r.nav;
  nav.history_count = uint8_t(std::min<int>(nav.history_count, kHistorySize));
  if (nav.history_count == 0) return;
  const PositionRecord saved = nav.history[0];
  // The position being left joins the list, so going back again returns to it.
  if (nav.history[size_t(nav.history_count - 1)].top_line != r.view.top_line) {
    nav.history_count = uint8_t(std::min<int>(nav.history_count + 1, kHistorySize));
    nav.history[size_t(nav.history_count - 1)] = CurrentPosition(r);
  }
  // The list turns by one place. With 40 remembered and the view at 70, it grows to 40, 70 and
  // turns to 70, 40; the next call finds 40 already last, adds nothing and returns to 70. An entry
  // outside the book still turns, but the view stays.
  for (int i = 1; i < nav.history_count; ++i) nav.history[size_t(i - 1)] = nav.history[size_t(i)];
  nav.history[size_t(nav.history_count - 1)] = saved;
  if (ValidForRecall(r, saved)) MoveTo(r, saved);
}

int CurrentSectionStart(Reader& r) {
  const int starts = r.book.SectionStartCount();
  if (starts == 0) {
    r.nav.current_section_index = 0;
    return 1;
  }
  int k = 1;
  for (int i = 1; i <= starts; ++i)
    if (r.book.SectionStart(i) <= r.view.top_line) k = i;
  r.nav.current_section_index = k;
  return r.book.SectionStart(k);
}

int CurrentSectionEnd(Reader& r) {
  const int starts = r.book.SectionStartCount();
  const int lines = r.LineCount();
  if (starts == 0) return lines;
  CurrentSectionStart(r);
  const int k = r.nav.current_section_index;
  if (k < starts) return std::min(r.book.SectionStart(k + 1) - 1, lines);
  return lines;
}

void GoToBookmark(Reader& r) {
  if (!ValidForRecall(r, r.nav.bookmark)) return;
  AutoScrollOff(r);
  PushHistory(r);
  MoveTo(r, r.nav.bookmark);
  Redraw(r);
}

int NamedSectionAt(const Book& book, int line) {
  // Found by halving: a book may have tens of thousands.
  const int count = book.SectionCount();
  if (count <= 0) return 0;
  int lo = 1, hi = count;
  while (lo < hi) {
    // Rounded up so that lo = mid always gains ground: with lo 1 and hi 2, rounding down could
    // loop for ever.
    const int mid = lo + (hi - lo + 1) / 2;
    if (book.SectionStart(mid) <= line)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

void AutoScrollOff(Reader& r) { r.nav.auto_scroll = false; }

PositionRecord CurrentPosition(const Reader& r) {
  return PositionRecord{r.view.top_line, r.view.h_offset, r.view.line_offset};
}

}  // namespace bindery
