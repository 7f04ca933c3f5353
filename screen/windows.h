// Saved screen rectangles, the text cursor and a stack of saved windows.
#ifndef BINDERY_SCREEN_WINDOWS_H_
#define BINDERY_SCREEN_WINDOWS_H_

#include <cstdint>
#include <vector>

#include "screen/screen.h"

namespace bindery {

// Replaces buffer's contents with the rectangle's cells, row by row; a cell
// off the screen reads as a blank in light grey on black.
void SaveRect(Screen& s, int left, int top, int right, int bottom, std::vector<Cell>& buffer);
// Puts back what SaveRect took of the same rectangle. Cells off the screen,
// and those past the end of a short buffer, are left alone.
void RestoreRect(Screen& s, int left, int top, int right, int bottom, const std::vector<Cell>& buffer);
// Every cell of the rectangle becomes ch in fg on bg; it stops at the last
// column.
void FillRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg, char32_t ch);
// The character cell (col, row) holds.
char32_t ReadChar(Screen& s, int col, int row);

// The text cursor: where console output goes and where the terminal shows
// it. The position is not checked; it may stand just past the last column.
void MoveCursor(Screen& s, int col, int row);
int CursorColumn(Screen& s);
int CursorRow(Screen& s);
// Position and shape together, as OpenWindow saves them.
struct CursorState { int col, row; uint8_t start, end; };
CursorState GetCursor(Screen& s);
// Scan lines start..end of the cell, each cut to 0..15; 0, 0 hides the cursor.
void SetCursorShape(Screen& s, uint8_t start, uint8_t end);
// The normal shape, lines 6..7 (12..13 on a monochrome display, by
// Screen::mono_text); CursorOff hides the cursor and keeps its place.
void CursorOn(Screen& s);
void CursorOff(Screen& s);

// Saves the area (and the cursor), then draws a framed box. Styles 5..9 with
// left > 1 add a shadow (frame style - 5) one column left and one row below,
// inside the saved area. CloseWindow puts back the latest window's cells and
// cursor exactly; with none open it does nothing.
void OpenWindow(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
void CloseWindow(Screen& s);
// Forgets the latest window without putting anything back: for a window that
// is opened again over a screen laid out afresh, whose saved cells are stale.
void DiscardWindow(Screen& s);

}  // namespace bindery

#endif  // BINDERY_SCREEN_WINDOWS_H_
