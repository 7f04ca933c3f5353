// Screen primitives: direct writes of characters and attributes into the cell
// buffer, rectangles and boxes. Coordinates are 1-based, columns 1 to the
// console's width. Text
// is UTF-8, written a character (grapheme cluster) a cell, a wide one in two.
#ifndef BINDERY_SCREEN_PRIMITIVES_H_
#define BINDERY_SCREEN_PRIMITIVES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace bindery {

// Whether the display shows colour, as the back end reports it; callers pick
// their monochrome attributes when it does not.
bool IsColour(Screen& s);

// The attribute byte for foreground on background, colours 0..15: background
// in the high four bits, foreground in the low four; higher bits are dropped.
inline uint8_t MakeAttr(int foreground, int background) {
  return uint8_t(((background & 0x0F) << 4) | (foreground & 0x0F));
}

// Writes text from (col, row) on; past the last column it continues on the next row,
// and what would fall outside the buffer is dropped. The cursor does not move.
void WriteAt(Screen& s, int col, int row, uint8_t attr, std::string_view text);
// Characters only, running on as WriteAt does; the cells keep their attributes.
void WriteCharsAt(Screen& s, int col, int row, std::string_view text);
// Attributes of count cells from (col, row) on, running on as WriteAt does;
// the characters stay.
void SetAttrAt(Screen& s, int col, int row, uint8_t attr, int count);
// Gives every cell of the rectangle fg on bg and keeps its character. The
// rectangle stops at the last column instead of running on to the next row.
void PaintRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg);
// count copies of c in UTF-8; 0 gives "", a count above
// kMaxScreenColumns a single character.
std::string Replicate(char32_t c, int count);
// Blanks in fg on bg over the rectangle, which stops at the last column.
void ClearRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg);
// The frame alone, in fg on bg; the cells inside keep what they show. Box
// styles 0..4 (none, single, double, double sides, double top); any other
// value draws the frame with that character (below 256 the code page 437
// character of that number, else the code point).
void DrawBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
// Clears the rectangle in fg on bg, then draws the frame one column in from
// its left and right sides, so text inside never touches the cleared edge.
void DrawFramedBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
// WriteAt in fg on bg of as much of text as the row holds from col on.
void WriteClipped(Screen& s, int col, int row, int fg, int bg, std::string_view text);
// The same, centred between columns left and right (an odd blank goes to the
// right); a text as wide as that or wider starts at left.
void WriteCentredClipped(Screen& s, int left, int right, int row, int fg, int bg, std::string_view text);

}  // namespace bindery

#endif  // BINDERY_SCREEN_PRIMITIVES_H_
