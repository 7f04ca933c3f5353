// The moves of the view: lines, pages, the ends, sections, the sideways
// offset, the position history and the bookmark. Each keeps a live marked
// block in step and draws what changed; none asks anything.
#ifndef BINDERY_VIEWER_NAVIGATION_H_
#define BINDERY_VIEWER_NAVIGATION_H_

#include <cstdint>

#include "viewer/reader.h"

namespace bindery {

// One line up or down: the window scrolls and only the entering line is
// drawn. At the first or last line automatic scrolling stops and turns round.
void ScrollUpOne(Reader& r);
void ScrollDownOne(Reader& r);
// Scrolls the text rows (2 .. screen_rows - 1) of the console by one; draws
// nothing in the row that comes free.
void ScrollTextWindow(Reader& r, bool down);
// How far the text may stand shifted left, in columns.
inline constexpr int kMaxHOffset = 193;
// The largest offset a move to the right starts from: eight columns more
// still fit, so the shift stops at kMaxHOffset and a one-column step one
// past this.
inline constexpr int kLastRightShiftFrom = kMaxHOffset - 8;

// Eight columns sideways; the offset stays within 0..kMaxHOffset.
void ShiftLeft8(Reader& r);
void ShiftRight8(Reader& r);
// A window less one line; at the end automatic scrolling stops and turns.
void PageDown(Reader& r);
void PageUp(Reader& r);
// Line 1, or the last full window; both stop automatic scrolling.
void StartOfBook(Reader& r);
void EndOfBook(Reader& r);
// The next section's start; the current section's start, or the previous
// one's when already there.
void NextSection(Reader& r);
void PreviousSection(Reader& r);
// Only sets the top line (1..LineCount); the caller draws.
void SetTopLine(Reader& r, int line);
// Returns to the bookmark (Ctrl-S) when it is set and within the book,
// remembering the position left in the history.
void GoToBookmark(Reader& r);

// Remembers the view in the ten-place position history, unless the newest
// entry is already this top line.
void PushHistory(Reader& r);
// Backspace: the newest entry and the view change places, so that going back
// twice returns. Does not draw.
void GoBack(Reader& r);
// The first line of the section holding the top line (1 without sections);
// also sets nav.current_section_index.
int CurrentSectionStart(Reader& r);
// The last line of that section, at most LineCount.
int CurrentSectionEnd(Reader& r);
// The section whose name stands for `line` (on the title row, highlighted
// when the section menu opens): the last named section that starts at or
// before it, the first when none does; 0 in a book without section names.
int NamedSectionAt(const Book& book, int line);
void AutoScrollOff(Reader& r);
// The view as a history or bookmark entry.
PositionRecord CurrentPosition(const Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_NAVIGATION_H_
