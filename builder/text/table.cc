#include "builder/text/table.h"

#include <algorithm>

#include "book/book_image.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"

namespace bindery {
namespace {

// Box characters of code page 437.
constexpr char kVertical = '\xB3', kHorizontal = '\xC4', kDoubleHorizontal = '\xCD';
constexpr char kTopLeft = '\xDA', kTopTee = '\xC2', kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0', kBottomTee = '\xC1', kBottomRight = '\xD9';
constexpr char kHeadLeft = '\xC6', kHeadCross = '\xD8', kHeadRight = '\xB5';

// The narrowest a column is squeezed to before the table is left wider.
constexpr int kNarrowestColumn = 6;

std::string Rule(const std::vector<int>& widths, char left, char fill, char cross, char right) {
  std::string s(1, left);
  for (size_t c = 0; c < widths.size(); ++c) {
    s.append(size_t(widths[c] + 2), fill);
    s.push_back(c + 1 < widths.size() ? cross : right);
  }
  return s;
}

int LongestLine(const std::string& cell) {
  int longest = 0;
  for (const std::string& line : WrapText(cell, 1 << 20)) longest = std::max(longest, VisibleWidth(line));
  return longest;
}

int LongestWord(const std::string& cell) {
  int longest = 0, current = 0;
  for (char b : cell) {
    if (b == ' ' || b == '\n') {
      current = 0;
    } else {
      current += VisibleWidth(std::string_view(&b, 1));
      longest = std::max(longest, current);
    }
  }
  return longest;
}

std::string Aligned(const std::string& text, int width, CellAlign align) {
  int gap = std::max(0, width - VisibleWidth(text));
  int before = align == CellAlign::kRight ? gap : align == CellAlign::kCentre ? gap / 2 : 0;
  return std::string(size_t(before), ' ') + text + std::string(size_t(gap - before), ' ');
}

}  // namespace

std::vector<std::string> LayOutTable(const TableLayoutInput& table, int width) {
  size_t columns = table.align.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  if (columns == 0) return {};

  // Header cells are shown in emphasis 1 as a whole, so codes inside them go.
  std::vector<std::vector<std::string>> rows = table.rows;
  for (size_t r = 0; r < rows.size(); ++r) {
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
    for (size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], LongestLine(row[c]));
  }
  auto total = [&] {
    int sum = 1;
    for (int w : widths) sum += w + 3;
    return sum;
  };
  // Narrow the widest column first, down to its longest word, so that cells
  // wrap between words; only a table that still does not fit cuts words.
  std::vector<int> floors(columns, 1);
  for (const auto& row : rows) {
    for (size_t c = 0; c < columns; ++c) floors[c] = std::max(floors[c], LongestWord(row[c]));
  }
  for (bool cut_words : {false, true}) {
    while (total() > width) {
      int best = -1;
      for (size_t c = 0; c < columns; ++c) {
        int floor = cut_words ? kNarrowestColumn : std::max(kNarrowestColumn, floors[c]);
        if (widths[c] > floor && (best < 0 || widths[c] > widths[size_t(best)])) best = int(c);
      }
      if (best < 0) break;
      --widths[size_t(best)];
    }
  }

  std::vector<std::string> out;
  out.push_back(Rule(widths, kTopLeft, kHorizontal, kTopTee, kTopRight));
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::vector<std::string>> cell_lines(columns);
    size_t height = 1;
    for (size_t c = 0; c < columns; ++c) {
      cell_lines[c] = WrapText(rows[r][c], widths[c], true);
      height = std::max(height, cell_lines[c].size());
    }
    for (size_t l = 0; l < height; ++l) {
      std::string line(1, kVertical);
      for (size_t c = 0; c < columns; ++c) {
        const std::string& text = l < cell_lines[c].size() ? cell_lines[c][l] : std::string();
        CellAlign align = c < table.align.size() ? table.align[c] : CellAlign::kLeft;
        line += ' ' + Aligned(text, widths[c], align) + ' ' + kVertical;
      }
      out.push_back(line);
    }
    if (int(r) + 1 == table.header_rows && r + 1 < rows.size()) {
      out.push_back(Rule(widths, kHeadLeft, kDoubleHorizontal, kHeadCross, kHeadRight));
    }
  }
  out.push_back(Rule(widths, kBottomLeft, kHorizontal, kBottomTee, kBottomRight));
  return out;
}

}  // namespace bindery
