// A terminal for tests: the bytes a program writes in, the cells it would
// show out. It follows the xterm family as far as the terminal back end
// drives it: cursor positions and moves (up and down stopping at the scroll
// region's edges), the scroll region with line feed, index, reverse index and
// scrolling by n, erasing in the background colour where the terminal does
// that (bce), SGR colours and attributes, the line-drawing set (ESC ( 0, and
// SO / SI with ESC ) 0), tabs every eight columns, the wrap after the last
// column, save and restore of the cursor, and characters in UTF-8 (wide ones
// in two cells, marks joining the character before, widths taken code point
// by code point, as many terminals take them) or in an 8-bit set.
#ifndef BINDERY_TESTS_TERMINAL_EMULATOR_H_
#define BINDERY_TESTS_TERMINAL_EMULATOR_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/utf8.h"
#include "unicode/width.h"

namespace bindery::testing {

struct EmulatedCell {
  std::string text = " ";  // UTF-8; "" for the right half of a wide character
  bool line_drawing = false;  // written in the line-drawing set: text is the letter that selected it
  int fg = -1, bg = -1;       // -1 the terminal's own colours
  bool bold = false, underline = false, reverse = false;
};

class TerminalEmulator {
 public:
  TerminalEmulator(int rows, int cols, bool utf8 = true, bool bce = true)
      : rows_(rows), cols_(cols), utf8_(utf8), bce_(bce), bottom_(rows) {
    cells_.assign(size_t(rows) * size_t(cols), EmulatedCell{});
  }

  const EmulatedCell& At(int row, int col) const { return cells_[Index(row, col)]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return std::min(col_, cols_); }
  bool CursorVisible() const { return cursor_visible_; }
  // Bytes the emulator did not understand (an escape sequence it does not
  // know), for a test to show.
  const std::string& Unknown() const { return unknown_; }

  void Feed(std::string_view bytes) {
    for (char ch : bytes) Byte(static_cast<unsigned char>(ch));
  }

 private:
  size_t Index(int row, int col) const { return size_t(row - 1) * size_t(cols_) + size_t(col - 1); }
  EmulatedCell& Cell(int row, int col) { return cells_[Index(row, col)]; }

  EmulatedCell Blank() const {
    EmulatedCell b;
    if (bce_) b.bg = pen_.bg;
    return b;
  }

  void Byte(unsigned char b) {
    if (state_ == kEsc) return Escape(b);
    if (state_ == kCsi) return Csi(b);
    if (state_ == kCharset) {
      const bool drawing = b == '0';
      (charset_target_ == '(' ? g0_drawing_ : g1_drawing_) = drawing;
      state_ = kGround;
      return;
    }
    if (b == 0x1b) {
      state_ = kEsc;
      utf8_pending_.clear();
      return;
    }
    if (b < 0x20 || b == 0x7f) return Control(b);
    if (!utf8_) return Print(std::string(1, char(b)), b, 1);
    utf8_pending_.push_back(char(b));
    char32_t c = 0;
    const size_t n = DecodeUtf8(utf8_pending_, 0, c);
    if (n == 0) {
      if (utf8_pending_.size() < 4 && (uint8_t(utf8_pending_[0]) & 0xC0) == 0xC0) return;  // more to come
      utf8_pending_.clear();
      return Print("\xef\xbf\xbd", 0xFFFD, 1);
    }
    std::string text = utf8_pending_;
    utf8_pending_.clear();
    const int width = CodePointWidth(c);
    if (width == 0) return Join(text);
    Print(text, c, width < 0 ? 1 : width);
  }

  void Control(unsigned char b) {
    switch (b) {
      case '\r': col_ = 1; wrap_ = false; break;
      case '\n': LineFeed(); break;
      case '\b': if (col_ > 1) --col_; wrap_ = false; break;
      case '\t': col_ = std::min(cols_, ((std::min(col_, cols_) - 1) / 8 + 1) * 8 + 1); wrap_ = false; break;
      case 0x0e: shifted_ = true; break;
      case 0x0f: shifted_ = false; break;
      default: break;
    }
  }

  void LineFeed() {
    wrap_ = false;
    if (row_ == bottom_) {
      ScrollUp(top_, bottom_, 1);
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  void ScrollUp(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = top; r < bottom; ++r)
        for (int c = 1; c <= cols_; ++c) Cell(r, c) = Cell(r + 1, c);
      for (int c = 1; c <= cols_; ++c) Cell(bottom, c) = Blank();
    }
  }

  void ScrollDown(int top, int bottom, int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = bottom; r > top; --r)
        for (int c = 1; c <= cols_; ++c) Cell(r, c) = Cell(r - 1, c);
      for (int c = 1; c <= cols_; ++c) Cell(top, c) = Blank();
    }
  }

  // Writing over half of a wide character leaves its other half blank.
  void Unpair(int row, int col) {
    EmulatedCell& here = Cell(row, col);
    if (here.text.empty() && col > 1) Cell(row, col - 1) = Blank();
    if (col < cols_ && Cell(row, col + 1).text.empty()) Cell(row, col + 1) = Blank();
  }

  void Print(const std::string& text, char32_t c, int width) {
    if (wrap_) {
      col_ = 1;
      LineFeed();
    }
    if (width == 2 && col_ == cols_) {  // no room: it goes to the next line
      col_ = 1;
      LineFeed();
    }
    const bool drawing = shifted_ ? g1_drawing_ : g0_drawing_;
    Unpair(row_, col_);
    EmulatedCell& cell = Cell(row_, col_);
    cell = EmulatedCell{text, drawing && c < 0x80, pen_.fg, pen_.bg, pen_.bold, pen_.underline, pen_.reverse};
    if (width == 2) {
      Unpair(row_, col_ + 1);
      EmulatedCell& right = Cell(row_, col_ + 1);
      right = cell;
      right.text.clear();
    }
    last_row_ = row_;
    last_col_ = col_;
    col_ += width;
    if (col_ > cols_) {
      col_ = cols_;
      wrap_ = autowrap_;
    }
  }

  void Join(const std::string& mark) {
    if (last_row_ == 0) return;
    Cell(last_row_, last_col_).text += mark;
  }

  void Escape(unsigned char b) {
    state_ = kGround;
    switch (b) {
      case '[': state_ = kCsi; params_.clear(); private_ = false; return;
      case '(': case ')': state_ = kCharset; charset_target_ = char(b); return;
      case '7': saved_ = {row_, col_, pen_, g0_drawing_, shifted_}; return;
      case '8':
        row_ = saved_.row; col_ = saved_.col; pen_ = saved_.pen; g0_drawing_ = saved_.g0; shifted_ = saved_.shifted;
        wrap_ = false;
        return;
      case 'M':
        wrap_ = false;
        if (row_ == top_) ScrollDown(top_, bottom_, 1); else if (row_ > 1) --row_;
        return;
      case 'D': LineFeed(); return;
      case '=': case '>': return;
      default: unknown_ += "ESC "; unknown_ += char(b); unknown_ += ' '; return;
    }
  }

  int Param(size_t i, int fallback) const {
    if (i >= args_.size() || args_[i] < 0) return fallback;
    return args_[i];
  }

  void Csi(unsigned char b) {
    if (b == '?') {
      private_ = true;
      return;
    }
    if ((b >= '0' && b <= '9') || b == ';') {
      params_.push_back(char(b));
      return;
    }
    state_ = kGround;
    args_.clear();
    int value = -1;
    for (char ch : params_) {
      if (ch == ';') {
        args_.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (ch - '0');
      }
    }
    args_.push_back(value);
    if (private_) return Mode(b == 'h');
    const int n = std::max(Param(0, 1), 1);
    const bool in_region = row_ >= top_ && row_ <= bottom_;
    switch (b) {
      case 'H': case 'f':
        row_ = std::clamp(Param(0, 1), 1, rows_);
        col_ = std::clamp(Param(1, 1), 1, cols_);
        break;
      case 'A': row_ = std::max(row_ - n, in_region ? top_ : 1); break;
      case 'B': row_ = std::min(row_ + n, in_region ? bottom_ : rows_); break;
      case 'C': col_ = std::min(std::min(col_, cols_) + n, cols_); break;
      case 'D': col_ = std::max(std::min(col_, cols_) - n, 1); break;
      case 'G': col_ = std::clamp(Param(0, 1), 1, cols_); break;
      case 'd': row_ = std::clamp(Param(0, 1), 1, rows_); break;
      case 'r':
        top_ = std::clamp(Param(0, 1), 1, rows_);
        bottom_ = std::clamp(Param(1, rows_), 1, rows_);
        if (top_ >= bottom_) top_ = 1, bottom_ = rows_;
        row_ = col_ = 1;
        break;
      case 'K': {
        const int from = std::min(col_, cols_);
        if (Param(0, 0) == 0) {
          Unpair(row_, from);
          for (int c = from; c <= cols_; ++c) Cell(row_, c) = Blank();
        }
        break;
      }
      case 'J':
        if (Param(0, 0) == 0) {
          for (int c = std::min(col_, cols_); c <= cols_; ++c) Cell(row_, c) = Blank();
          for (int r = row_ + 1; r <= rows_; ++r)
            for (int c = 1; c <= cols_; ++c) Cell(r, c) = Blank();
        } else if (Param(0, 0) == 2) {
          for (auto& cell : cells_) cell = Blank();
        }
        break;
      case 'X': {
        const int from = std::min(col_, cols_);
        Unpair(row_, from);
        for (int c = from; c < from + n && c <= cols_; ++c) Cell(row_, c) = Blank();
        if (from + n <= cols_) Unpair(row_, from + n - 1);
        break;
      }
      case 'P': {  // delete characters: the rest of the line moves left
        const int from = std::min(col_, cols_);
        Unpair(row_, from);
        for (int c = from; c <= cols_; ++c) Cell(row_, c) = c + n <= cols_ ? Cell(row_, c + n) : Blank();
        break;
      }
      case '@': {  // insert blanks: the rest of the line moves right
        const int from = std::min(col_, cols_);
        Unpair(row_, from);
        for (int c = cols_; c >= from; --c) Cell(row_, c) = c - n >= from ? Cell(row_, c - n) : Blank();
        break;
      }
      case 'S': ScrollUp(top_, bottom_, n); break;
      case 'T': ScrollDown(top_, bottom_, n); break;
      case 'm': Sgr(); break;
      case 't': case 'h': case 'l': break;  // window operations, modes of no interest here
      default:
        unknown_ += "CSI " + params_ + char(b) + " ";
        break;
    }
    wrap_ = false;
  }

  void Mode(bool on) {
    for (int m : args_) {
      if (m == 25) cursor_visible_ = on;
      if (m == 7) autowrap_ = on;
    }
  }

  void Sgr() {
    for (size_t i = 0; i < args_.size(); ++i) {
      const int p = args_[i] < 0 ? 0 : args_[i];
      if (p == 0) pen_ = Pen{};
      else if (p == 1) pen_.bold = true;
      else if (p == 4) pen_.underline = true;
      else if (p == 7) pen_.reverse = true;
      else if (p == 22) pen_.bold = false;
      else if (p == 24) pen_.underline = false;
      else if (p == 27) pen_.reverse = false;
      else if (p >= 30 && p <= 37) pen_.fg = p - 30;
      else if (p >= 90 && p <= 97) pen_.fg = p - 90 + 8;
      else if (p >= 40 && p <= 47) pen_.bg = p - 40;
      else if (p >= 100 && p <= 107) pen_.bg = p - 100 + 8;
      else if (p == 39) pen_.fg = -1;
      else if (p == 49) pen_.bg = -1;
      else if ((p == 38 || p == 48) && i + 2 < args_.size() && args_[i + 1] == 5) {
        (p == 38 ? pen_.fg : pen_.bg) = args_[i + 2];
        i += 2;
      }
    }
  }

  struct Pen {
    int fg = -1, bg = -1;
    bool bold = false, underline = false, reverse = false;
  };
  struct Saved {
    int row = 1, col = 1;
    Pen pen;
    bool g0 = false, shifted = false;
  };
  enum State { kGround, kEsc, kCsi, kCharset };

  int rows_, cols_;
  bool utf8_, bce_;
  std::vector<EmulatedCell> cells_;
  int row_ = 1, col_ = 1;
  bool wrap_ = false, autowrap_ = true, cursor_visible_ = true;
  int top_ = 1, bottom_;
  int last_row_ = 0, last_col_ = 0;
  Pen pen_;
  Saved saved_;
  bool g0_drawing_ = false, g1_drawing_ = false, shifted_ = false;
  State state_ = kGround;
  char charset_target_ = '(';
  std::string params_;
  bool private_ = false;
  std::vector<int> args_;
  std::string utf8_pending_;
  std::string unknown_;
};

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_TERMINAL_EMULATOR_H_
