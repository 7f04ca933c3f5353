/*
 * Lays a table out as text lines framed in box characters. Rows are first padded to the same
 * number of cells, then column widths are measured and narrowed towards the requested width, and
 * only then are the cells wrapped and drawn. One encoding serves measuring, wrapping and drawing,
 * so that rules and cell rows agree on their columns.
 */
#include "builder/text/table.h"

#include <algorithm>

#include "book/book_image.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"

namespace bindery {
namespace {

// Box characters of code page 437.
constexpr uint8_t kVertical = 0xB3, kHorizontal = 0xC4, kDoubleHorizontal = 0xCD;
constexpr uint8_t kTopLeft = 0xDA, kTopTee = 0xC2, kTopRight = 0xBF;
constexpr uint8_t kBottomLeft = 0xC0, kBottomTee = 0xC1, kBottomRight = 0xD9;
constexpr uint8_t kHeadLeft = 0xC6, kHeadCross = 0xD8, kHeadRight = 0xB5;

// The narrowest a column is squeezed to before the table is left wider.
constexpr int kNarrowestColumn = 6;

class Drawing {
 public:
  explicit Drawing(BookEncoding encoding) : encoding_(encoding) {}

  std::string Glyph(uint8_t b) const { return GlyphText(b, encoding_); }
  int Width(std::string_view text) const { return VisibleWidth(text, encoding_); }

  std::string Rule(const std::vector<int>& widths, uint8_t left, uint8_t fill, uint8_t cross, uint8_t right) const {
    std::string s = Glyph(left);
    const std::string line = Glyph(fill);
    for (size_t c = 0; c < widths.size(); ++c) {
      // The 2 matches the blank a cell row puts on either side of its text: widths 3 and 5 give
      // runs of 5 and 7.
      for (int k = 0; k < widths[c] + 2; ++k) s += line;
      s += Glyph(c + 1 < widths.size() ? cross : right);
    }
    return s;
  }

  int LongestLine(const std::string& cell) const {
    int longest = 0;
    // No real cell comes near 1 << 20 columns, so width alone breaks no line here.
    for (const std::string& line : WrapText(cell, 1 << 20, encoding_)) longest = std::max(longest, Width(line));
    return longest;
  }

  std::string Aligned(const std::string& text, int width, CellAlign align) const {
    // Clamped because a negative gap would become a huge size_t count. An odd gap, when centred,
    // leaves its extra blank on the right: 5 splits into 2 and 3.
    int gap = std::max(0, width - Width(text));
    int before = align == CellAlign::kRight ? gap : align == CellAlign::kCentre ? gap / 2 : 0;
    return std::string(size_t(before), ' ') + text + std::string(size_t(gap - before), ' ');
  }

  BookEncoding encoding() const { return encoding_; }

 private:
  BookEncoding encoding_;
};

}  // namespace

std::vector<std::string> LayOutTable(const TableLayoutInput& table, int width, BookEncoding encoding) {
  const Drawing draw(encoding);
  size_t columns = table.align.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns == 0) return {};

  // Header cells are shown in emphasis 1 as a whole, so codes inside them go.
  std::vector<std::vector<std::string>> rows = table.rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Short rows gain empty cells, since the loops below index every column of every row.
    rows[r].resize(columns);
    if (int(r) < table.header_rows) {
      for (std::string& cell : rows[r]) {
        std::string plain = StripColourCodes(cell);
        cell = plain.empty() ? plain : kStrongOn + plain + kStrongOff;
      }
    }
  }

  std::vector<int> widths(columns, 1);
  for (const auto& row : rows) {
    for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], draw.LongestLine(row[c]));
  }
  auto total = [&] {
    // The left border, then for each column its width, two blanks and a border: widths 10 and 20
    // make 1 + 13 + 23 = 37.
    int sum = 1;
    for (int w : widths) sum += w + 3;
    return sum;
  };
  // Narrow the widest column first, down to its longest word, so that cells
  // wrap between words; only a table that still does not fit cuts words.
  std::vector<int> floors(columns, 1);
  for (const auto& row : rows) {
    for (size_t c = 0; c < columns; ++c) floors[c] = std::max(floors[c], LongestUnbreakable(row[c], encoding));
  }
  for (bool cut_words : {false, true}) {
    while (total() > width) {
      int best = -1;
      for (size_t c = 0; c < columns; ++c) {
        int floor = cut_words ? kNarrowestColumn : std::max(kNarrowestColumn, floors[c]);
        // The strict comparison gives ties to the leftmost column, so 20 and 20 go to 19 and 20,
        // then 19 and 19.
        if (widths[c] > floor && (best < 0 || widths[c] > widths[size_t(best)])) best = int(c);
      }
      // Leaves only the inner loop: the first pass hands over to the one that cuts words, and
      // after that the table keeps its excess width.
      if (best < 0) break;
      --widths[size_t(best)];
    }
  }

  std::vector<std::string> out;
  out.push_back(draw.Rule(widths, kTopLeft, kHorizontal, kTopTee, kTopRight));
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::vector<std::string>> cell_lines(columns);
    // Starts at 1 so that a row of empty cells still takes a line.
    size_t height = 1;
    for (size_t c = 0; c < columns; ++c) {
      cell_lines[c] = WrapText(rows[r][c], widths[c], encoding, true);
      height = std::max(height, cell_lines[c].size());
    }
    for (size_t l = 0; l < height; ++l) {
      std::string line = draw.Glyph(kVertical);
      for (size_t c = 0; c < columns; ++c) {
        const std::string& text = l < cell_lines[c].size() ? cell_lines[c][l] : std::string();
        CellAlign align = c < table.align.size() ? table.align[c] : CellAlign::kLeft;
        line += ' ' + draw.Aligned(text, widths[c], align) + ' ' + draw.Glyph(kVertical);
      }
      out.push_back(line);
    }
    // Drawn only when a body row follows; a table of header rows alone goes straight to its bottom
    // rule.
    if (int(r) + 1 == table.header_rows && r + 1 < rows.size()) {
      out.push_back(draw.Rule(widths, kHeadLeft, kDoubleHorizontal, kHeadCross, kHeadRight));
    }
  }
  out.push_back(draw.Rule(widths, kBottomLeft, kHorizontal, kBottomTee, kBottomRight));
  return out;
}

}  // namespace bindery
