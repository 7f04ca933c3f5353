/*
 * Turns text, attributes and rectangles into writes on the console's cell buffer. ForEachCell cuts
 * text into grapheme clusters and hands out their cells, which WriteAt and WriteCharsAt store at a
 * running linear index; the clearing, box and clipping functions build on these. A cell for which
 * Linear returns null is dropped, while PutChar tests its position with InRange. No state is kept
 * between calls beyond the console's own.
 */
#include "screen/primitives.h"

#include <algorithm>

#include "unicode/cp437.h"
#include "unicode/grapheme.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

namespace bindery {

namespace {

// Index of (col, row) in the row-major cell buffer; writes run on from there.
int LinearIndex(const Screen& s, int col, int row) { return (row - 1) * s.con->Columns() + (col - 1); }

struct BoxChars {
  char32_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// A negative style also takes the code page branch, cut to its low eight bits: -1 gives character
// 255.
BoxChars BoxStyle(int style) {
  switch (style) {
    case 0: return {U' ', U' ', U' ', U' ', U' ', U' '};
    case 1: return {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
    case 2: return {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};
    case 3: return {U'╓', U'╖', U'╙', U'╜', U'─', U'║'};
    case 4: return {U'╒', U'╕', U'╘', U'╛', U'═', U'│'};
    default: {
      // A frame character of the book's own set (code page 437), or any
      // character by its code point.
      const char32_t c = style < 256 ? Cp437ToUnicode(uint8_t(style)) : char32_t(style);
      return {c, c, c, c, c, c};
    }
  }
}

// A position that InRange rejects is dropped, not carried on to the next row as a linear write
// would be.
void PutChar(Screen& s, int col, int row, uint8_t attr, char32_t c) {
  if (s.con->InRange(col, row)) s.con->At(col, row) = Cell{c, attr};
}

// The cells of UTF-8 text, one a cluster (two for a wide one), as a run of
// cells that writes on into the next row.
template <typename Put>
void ForEachCell(std::string_view text, uint8_t attr, Put put) {
  for (size_t i = 0; i < text.size();) {
    const size_t next = NextGraphemeBoundary(text, i);
    const std::string_view g = text.substr(i, next - i);
    // Moved on before either continue below, so a skipped cluster cannot stall the loop.
    i = next;
    const unsigned char b = static_cast<unsigned char>(g[0]);
    if (g.size() == 1 && b >= 0x20 && b < 0x7F) {
      put(Cell{char32_t(b), attr});
      continue;
    }
    // A cluster of negative width gets no cell at all, and the text after it closes up.
    if (GraphemeWidth(g) < 0) continue;
    const Cell cell = GlyphCell(g, attr);
    put(cell);
    // The second half is a blank of width 0. It moves the caller's index on by two in all, so the
    // next character lands beyond both halves.
    if (cell.width == 2) put(Cell{U' ', attr, 0});
  }
}

}  // namespace

bool IsColour(Screen& s) { return s.con->Backend().IsColour(); }

void WriteAt(Screen& s, int col, int row, uint8_t attr, std::string_view text) {
  int index = LinearIndex(s, col, row);
  ForEachCell(text, attr, [&](const Cell& c) {
    // The index grows even when the cell is dropped, so text keeps its place: from (1, 0) on 80
    // columns it starts at -80, and only its 81st cell would reach row 1.
    if (Cell* cell = s.con->Linear(index)) *cell = c;
    ++index;
  });
}

void WriteCharsAt(Screen& s, int col, int row, std::string_view text) {
  int index = LinearIndex(s, col, row);
  ForEachCell(text, 0, [&](const Cell& c) {
    // The 0 passed above is a filler, as the attribute comes from the cell being overwritten.
    // Width and cluster are copied so that wide and combined characters stay whole.
    if (Cell* cell = s.con->Linear(index)) *cell = Cell{c.ch, cell->attr, c.width, c.cluster};
    ++index;
  });
}

void SetAttrAt(Screen& s, int col, int row, uint8_t attr, int count) {
  int index = LinearIndex(s, col, row);
  for (int i = 0; i < count; ++i, ++index)
    if (Cell* cell = s.con->Linear(index)) cell->attr = attr;
}

void PaintRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg) {
  // A rectangle is never meant to spill onto the next row.
  right = std::min(right, s.con->Columns());
  // Reached with right < left when the rectangle lies wholly beyond the last column.
  if (right < left) return;
  for (int row = top; row <= bottom; ++row)
    SetAttrAt(s, left, row, MakeAttr(fg, bg), right - left + 1);
}

std::string Replicate(char32_t c, int count) {
  if (count <= 0) return {};
  std::string one;
  AppendUtf8(one, c);
  if (count > kMaxScreenColumns) return one;
  std::string out;
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

void ClearRect(Screen& s, int left, int top, int right, int bottom, int fg, int bg) {
  right = std::min(right, s.con->Columns());
  if (right < left) return;
  // Cutting right first matters here: a count above kMaxScreenColumns would come back as one
  // blank.
  const std::string blanks = Replicate(' ', right - left + 1);
  for (int row = top; row <= bottom; ++row) WriteAt(s, left, row, MakeAttr(fg, bg), blanks);
}

void DrawBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  const BoxChars b = BoxStyle(style);
  const uint8_t attr = MakeAttr(fg, bg);
  // The corners are left out of the count: columns 5 to 15 need 9. Sides that touch or coincide
  // give 0 or -1, hence an empty line.
  const std::string line = Replicate(b.horizontal, right - left - 1);
  auto edge = [&](int row, char32_t first, char32_t last) {
    PutChar(s, left, row, attr, first);
    WriteAt(s, left + 1, row, attr, line);
    PutChar(s, right, row, attr, last);
  };
  edge(top, b.top_left, b.top_right);
  for (int row = top + 1; row < bottom; ++row) {
    PutChar(s, left, row, attr, b.vertical);
    PutChar(s, right, row, attr, b.vertical);
  }
  // A box one row high keeps its top edge, which the bottom corners would otherwise overwrite.
  if (bottom > top) edge(bottom, b.bottom_left, b.bottom_right);
}

void DrawFramedBox(Screen& s, int left, int top, int right, int bottom, int fg, int bg, int style) {
  // The frame sits one column in from each side so that text inside never
  // touches the edge of the cleared area.
  ClearRect(s, left, top, right, bottom, fg, bg);
  // Drawn after the clearing, which covers the same rows and would wipe the frame.
  DrawBox(s, left + 1, top, right - 1, bottom, fg, bg, style);
}

void WriteClipped(Screen& s, int col, int row, int fg, int bg, std::string_view text) {
  // On 80 columns, col 79 leaves 2 cells and col 82 gives -1, raised to 0.
  WriteAt(s, col, row, MakeAttr(fg, bg), FitColumns(text, std::max(0, s.con->Columns() - col + 1)));
}

void WriteCentredClipped(Screen& s, int left, int right, int row, int fg, int bg, std::string_view text) {
  text = FitColumns(text, std::max(0, s.con->Columns() - std::max(left, 1) + 1));
  const int width = right - left + 1;
  const int len = TextColumns(text);
  // Four characters between columns 10 and 70 leave 57 of 61 cells, so the text starts at 10 + 28
  // = 38.
  const int col = len >= width ? left : left + (width - len) / 2;
  WriteClipped(s, col, row, fg, bg, text);
}

}  // namespace bindery
