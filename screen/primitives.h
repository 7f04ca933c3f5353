// Screen primitives: direct writes of characters and attributes into the cell
// buffer, rectangles and boxes. Coordinates are 1-based, columns 1..80.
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

inline uint8_t MakeAttr(int foreground, int background) {
  return uint8_t(((background & 0x0F) << 4) | (foreground & 0x0F));
}

// Writes text from (col, row) on; past column 80 it continues on the next row.
void WriteAt(Screen& s, int col, int row, uint8_t attr, std::string_view text);
// Characters only; the cells keep their attributes.
void WriteCharsAt(Screen& s, int col, int row, std::string_view text);
// Attributes of count cells from (col, row) on; the characters stay.
void SetAttrAt(Screen& s, int col, int row, uint8_t attr, int count);
void PaintRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg);
// count copies of c; 0 gives "", a count above 80 a single character.
std::string Replicate(uint8_t c, int count);
// count copies of c, 0 to 255.
std::string FillString(uint8_t c, int count);
void ClearRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg);
// Box styles 0..4 (none, single, double, double sides, double top); any other
// value draws the frame with that character.
void DrawBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
void DrawFramedBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style);
void WriteClipped(Screen& s, int col, int row, int fg, int bg, std::string_view text);
void WriteCentredClipped(Screen& s, int left, int right, int row, int fg, int bg, std::string_view text);

}  // namespace bindery

#endif  // BINDERY_SCREEN_PRIMITIVES_H_
