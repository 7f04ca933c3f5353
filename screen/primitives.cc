#include "screen/primitives.h"

#include <algorithm>

namespace bindery {

namespace {

// Index of (col, row) in the row-major cell buffer; writes run on from there.
int LinearIndex(int col, int row) { return (row - 1) * kScreenColumns + (col - 1); }

struct BoxChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

BoxChars BoxStyle(int style) {
  switch (style) {
    case 0: return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1: return {218, 191, 192, 217, 196, 179};
    case 2: return {201, 187, 200, 188, 205, 186};
    case 3: return {214, 183, 211, 189, 196, 186};
    case 4: return {213, 184, 212, 190, 205, 179};
    default: {
      uint8_t c = uint8_t(style);
      return {c, c, c, c, c, c};
    }
  }
}

void PutChar(Screen& s, int col, int row, uint8_t attr, uint8_t c) {
  if (s.con->InRange(col, row)) s.con->At(col, row) = Cell{c, attr};
}

}  // namespace

bool IsColour(Screen& s) { return s.con->Backend().IsColour(); }

void WriteAt(Screen& s, int col, int row, uint8_t attr, std::string_view text) {
  int index = LinearIndex(col, row);
  for (char c : text) {
    if (Cell* cell = s.con->Linear(index)) *cell = Cell{uint8_t(c), attr};
    ++index;
  }
}

void WriteCharsAt(Screen& s, int col, int row, std::string_view text) {
  int index = LinearIndex(col, row);
  for (char c : text) {
    if (Cell* cell = s.con->Linear(index)) cell->ch = uint8_t(c);
    ++index;
  }
}

void SetAttrAt(Screen& s, int col, int row, uint8_t attr, int count) {
  int index = LinearIndex(col, row);
  for (int i = 0; i < count; ++i, ++index)
    if (Cell* cell = s.con->Linear(index)) cell->attr = attr;
}

void PaintRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg) {
  // A rectangle is never meant to spill onto the next row.
  right = std::min(right, kScreenColumns);
  if (right < left) return;
  for (int row = top; row <= bottom; ++row)
    SetAttrAt(s, left, row, MakeAttr(fg, bg), right - left + 1);
}

std::string Replicate(uint8_t c, int count) {
  if (count <= 0) return {};
  if (count > kScreenColumns) return std::string(1, char(c));
  return std::string(size_t(count), char(c));
}

void ClearRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg) {
  right = std::min(right, kScreenColumns);
  if (right < left) return;
  const std::string blanks = Replicate(' ', right - left + 1);
  for (int row = top; row <= bottom; ++row) WriteAt(s, left, row, MakeAttr(fg, bg), blanks);
}

void DrawBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  const BoxChars b = BoxStyle(style);
  const uint8_t attr = MakeAttr(fg, bg);
  const std::string line = Replicate(b.horizontal, right - left - 1);
  auto edge = [&](int row, uint8_t first, uint8_t last) {
    PutChar(s, left, row, attr, first);
    WriteAt(s, left + 1, row, attr, line);
    PutChar(s, right, row, attr, last);
  };
  edge(top, b.top_left, b.top_right);
  for (int row = top + 1; row < bottom; ++row) {
    PutChar(s, left, row, attr, b.vertical);
    PutChar(s, right, row, attr, b.vertical);
  }
  if (bottom > top) edge(bottom, b.bottom_left, b.bottom_right);
}

void DrawFramedBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  // The frame sits one column in from each side so that text inside never
  // touches the edge of the cleared area.
  ClearRect(s, left, top, right, bottom, fg, bg);
  DrawBox(s, left + 1, top, right - 1, bottom, fg, bg, style);
}

void WriteClipped(Screen& s, int col, int row, int fg, int bg, std::string_view text) {
  WriteAt(s, col, row, MakeAttr(fg, bg), text.substr(0, kScreenColumns));
}

void WriteCentredClipped(Screen& s, int left, int right, int row, int fg, int bg, std::string_view text) {
  text = text.substr(0, kScreenColumns);
  const int width = right - left + 1;
  const int len = int(text.size());
  const int col = len >= width ? left : left + (width - len) / 2;
  WriteClipped(s, col, row, fg, bg, text);
}

}  // namespace bindery
