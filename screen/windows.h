// Saved screen rectangles, the text cursor and a stack of saved windows.
#ifndef BINDERY_SCREEN_WINDOWS_H_
#define BINDERY_SCREEN_WINDOWS_H_

#include <cstdint>
#include <vector>

#include "screen/screen.h"

namespace bindery {

void SaveRect(Screen& s, int left, int top, int right, int bottom, std::vector<Cell>& buffer);
void RestoreRect(Screen& s, int left, int top, int right, int bottom, const std::vector<Cell>& buffer);
void FillRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg, uint8_t ch);
Cell ReadCell(Screen& s, int col, int row);
uint8_t ReadChar(Screen& s, int col, int row);

void MoveCursor(Screen& s, int col, int row);
int CursorColumn(Screen& s);
int CursorRow(Screen& s);
struct CursorState { int col, row; uint8_t start, end; };
CursorState GetCursor(Screen& s);
void SetCursorPos(Screen& s, int col, int row);
void SetCursorShape(Screen& s, uint8_t start, uint8_t end);  // 0, 0 hides it
void CursorOn(Screen& s);   // the normal shape: lines 6..7 (12..13 monochrome)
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
