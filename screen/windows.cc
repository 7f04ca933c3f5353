/*
 * Copies rectangles of console cells out and back, and builds a stack of windows on top of that.
 * OpenWindow saves the area and the cursor before it draws, then pushes the record onto
 * Screen::windows; CloseWindow writes the newest record back and pops it, so windows close in the
 * reverse of their opening order. Columns and rows count from 1, and a rectangle includes both its
 * ends.
 */
#include "screen/windows.h"

#include <algorithm>

#include "screen/primitives.h"

namespace bindery {

namespace {
constexpr uint8_t kShadowAttr = 0x03;
}  // namespace

void SaveRect(Screen& s, int left, int top, int right, int bottom, std::vector<Cell>& buffer) {
  buffer.clear();
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) buffer.push_back(s.con->At(col, row));
}

void RestoreRect(Screen& s, int left, int top, int right, int bottom, const std::vector<Cell>& buffer) {
  // i also counts the cells that are off the screen, because SaveRect stored one for each of them;
  // skipping the count there would shift the cells that follow.
  size_t i = 0;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col, ++i) {
      if (i >= buffer.size()) return;
      if (s.con->InRange(col, row)) s.con->At(col, row) = buffer[i];
    }
}

void FillRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg, char32_t ch) {
  // Like the paint, the characters stop at the last column: a rectangle is
  // never meant to spill onto the next row.
  right = std::min(right, s.con->Columns());
  PaintRect(s, left, top, right, bottom, fg, bg);
  const std::string line = Replicate(ch, right - left + 1);
  for (int row = top; row <= bottom; ++row) WriteCharsAt(s, left, row, line);
}

char32_t ReadChar(Screen& s, int col, int row) { return s.con->At(col, row).ch; }

void MoveCursor(Screen& s, int col, int row) { s.con->MoveCursor(col, row); }
int CursorColumn(Screen& s) { return s.con->CursorColumn(); }
int CursorRow(Screen& s) { return s.con->CursorRow(); }

CursorState GetCursor(Screen& s) {
  return {s.con->CursorColumn(), s.con->CursorRow(), s.con->CursorStart(), s.con->CursorEnd()};
}

// Scan lines are 4-bit values; anything wider would not be a shape at all.
void SetCursorShape(Screen& s, uint8_t start, uint8_t end) {
  s.con->SetCursorShape(uint8_t(start & 0x0F), uint8_t(end & 0x0F));
}

void CursorOn(Screen& s) {
  if (s.mono_text)
    SetCursorShape(s, 12, 13);
  else
    SetCursorShape(s, 6, 7);
}

void CursorOff(Screen& s) { SetCursorShape(s, 0, 0); }

void OpenWindow(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  // At left 1 there is no column for the shadow, so the style goes to DrawFramedBox as it is,
  // without the 5 taken off.
  const bool shadow = style >= 5 && style <= 9 && left > 1;
  SavedWindow w;
  w.left = shadow ? left - 1 : left;
  w.top = top;
  w.right = right;
  w.bottom = shadow ? bottom + 1 : bottom;
  SaveRect(s, w.left, w.top, w.right, w.bottom, w.cells);
  const CursorState c = GetCursor(s);
  w.cursor_col = c.col;
  w.cursor_row = c.row;
  w.cursor_start = c.start;
  w.cursor_end = c.end;
  // Nesting deeper than the usual ten is still saved and restored: dropping a
  // window would leave its area on screen for good.
  s.windows.push_back(std::move(w));

  if (!shadow) {
    DrawFramedBox(s, left, top, right, bottom, fg, bg, style);
    return;
  }
  DrawFramedBox(s, left, top, right, bottom, fg, bg, style - 5);
  // Only attributes change, so the text under the shadow stays readable. For a box 10..30 by 5..12
  // this darkens column 9 on rows 6..13, and the next step darkens columns 10..29 of row 13.
  for (int row = top + 1; row <= bottom + 1; ++row) SetAttrAt(s, left - 1, row, kShadowAttr, 1);
  if (right - 1 >= left && s.con->InRange(left, bottom + 1))
    SetAttrAt(s, left, bottom + 1, kShadowAttr, right - left);
}

void CloseWindow(Screen& s) {
  if (s.windows.empty()) return;
  // w refers into the stack, so the pop has to come last.
  const SavedWindow& w = s.windows.back();
  RestoreRect(s, w.left, w.top, w.right, w.bottom, w.cells);
  MoveCursor(s, w.cursor_col, w.cursor_row);
  SetCursorShape(s, w.cursor_start, w.cursor_end);
  s.windows.pop_back();
}

void DiscardWindow(Screen& s) {
  if (!s.windows.empty()) s.windows.pop_back();
}

}  // namespace bindery
