// What a terminal shows, as far as the back end has told it, and the bytes
// that bring it to show a console's picture.
//
// The writer keeps the terminal's state from one update to the next: the
// cells it shows, the cursor, the attributes in force, the scroll region and
// the line-drawing set. An update therefore sends only the cells that
// changed, reaches each by the shortest move the terminal description offers
// (an absolute position, a column, a few rows up or down, a tab, a carriage
// return, or the unchanged cells written again where that is shorter),
// changes only the attributes that differ (several in one SGR sequence where
// the terminal speaks them), erases the rest of a row where that is shorter,
// and sends a row of the picture that moved (NoteScroll) as a scroll of the
// region, which stays set for the next one.
//
// Characters are written in the terminal's set (terminal_charset.h). A wide
// character is written as its left half, never the right one alone; a
// cluster whose width terminals disagree on (emoji sequences) is followed by
// an explicit cursor position, so the rest of the row stays in its columns
// whatever the terminal made of it.
#ifndef BINDERY_PLATFORM_POSIX_SCREEN_WRITER_H_
#define BINDERY_PLATFORM_POSIX_SCREEN_WRITER_H_

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/console.h"
#include "platform/posix/terminal_charset.h"
#include "platform/posix/terminal_description.h"
#include "platform/terminal_backend.h"

namespace bindery {

struct ScreenWriterOptions {
  int colours = 16;  // 16, 8, or 0 for bold / reverse / underline
  TerminalCharset charset = TerminalCharset::kUtf8;
  bool sync_output = false;  // bracket large updates in synchronized output
};

class ScreenWriter {
 public:
  ScreenWriter(const TerminalDescription& description, const ScreenWriterOptions& options, int rows, int cols);

  int Rows() const { return rows_; }
  int Columns() const { return cols_; }

  // The terminal has a new size: the picture is kept (cut or padded) and
  // everything the terminal shows counts as unknown.
  void Resize(int rows, int cols);
  // The terminal shows something else now (a child's output, the shell): the
  // next update clears it and paints the whole picture.
  void Forget();

  // Rows top..bottom (1-based) of the picture have moved one row up (dir
  // +1) or down (dir -1): the next update starts with that scroll.
  void NoteScroll(int top, int bottom, int dir);

  // Appends the bytes that make the terminal show the console's cells and
  // cursor; returns the number of cells written. Nothing is appended when
  // nothing changed.
  int Update(const Console& console, std::string& out);
  // The last picture again, in full, after Forget.
  int Repaint(std::string& out);

  // Appends the bytes that leave the terminal plain for whoever has it next:
  // the scroll region the whole screen, attributes and the line-drawing set
  // off, the cursor on the bottom row. Everything counts as unknown after.
  void Release(std::string& out);
  // The same without knowing the state: what a crash writes.
  std::string ResetBytes() const;
  // The bytes that show text in `look` from a plain state.
  std::string LookBytes(const TerminalLook& look) const;

  // The last picture, as the console had it (with a broken wide character
  // already blank).
  const Cell& Picture(int row, int col) const;
  int CursorRow() const { return want_row_; }
  int CursorColumn() const { return want_col_; }
  bool CursorShown() const { return cursor_shown_; }
  GlyphEncoder& Encoder() { return encoder_; }

 private:
  struct Shown {
    Cell cell;
    bool known = false;
  };
  struct Pen {
    bool known = false;
    TerminalLook look;
  };
  enum class Alternate { kOff, kOn, kUnknown };
  struct Scroll {
    int top, bottom, dir;
  };

  Cell& PictureAt(int row, int col) { return picture_[size_t(row - 1) * kScreenColumns + size_t(col - 1)]; }
  Shown& ShownAt(int row, int col) { return shown_[size_t(row - 1) * kScreenColumns + size_t(col - 1)]; }
  const Shown& ShownAt(int row, int col) const { return shown_[size_t(row - 1) * kScreenColumns + size_t(col - 1)]; }
  int LastColumn() const { return std::min(kScreenColumns, cols_); }

  int Paint(std::string& out);
  void ClearAll();
  void EmitScrolls();
  void EraseReplacedRows();
  void WriteRow(int row, int& written);
  void ShiftRow(int row);
  void MarkRow(int row);
  int WriteCell(int row, int col);
  void EraseToEnd(int row, int col, uint8_t attr);
  void PlaceCursor();

  bool Same(const Shown& shown, const Cell& want) const;
  int BlankKey(uint8_t attr) const;
  bool CanErase(uint8_t attr) const;
  // What an erase leaves in a cell with the pen as it is; known false where
  // the terminal erases in its own default colours.
  Shown Erased(uint8_t attr) const;
  bool WidthInDoubt(const Cell& cell) const;

  void SetRegion(int top, int bottom);
  void MoveTo(int row, int col);
  std::string BestMove(int row, int col) const;
  std::string Horizontal(int row, int from, int to) const;
  std::string Forward(int row, int from, int to) const;
  std::string Rewrite(int row, int from, int to) const;
  bool LineFeedSafe(int from_row, int to_row) const;

  const std::string& Formatted(const std::string& cap, int p1, int p2 = 0) const;
  void SetPen(uint8_t attr, bool blank_only);
  int PenBlankKey() const;
  bool PenShows(const TerminalLook& look) const;
  void AppendSgr(const std::string& sgr);
  void ResetPen();
  void SetAlternate(bool on);
  void PutBytes(const GlyphBytes& glyph);

  // Capability strings, ready to write.
  std::string cup_, csr_, sgr0_, clear_, el_, ech_, hpa_, vpa_, cuu1_, cuu_, cud_, cuf1_, cuf_, cub1_, cub_, cr_,
      ind_, ri_, home_, ht_, civis_, cnorm_, smacs_, rmacs_, smam_, rmam_, bold_, rev_, smul_, op_, ed_, indn_, dch_, dch1_, ich_, ich1_;
  std::array<std::string, 16> setaf_, setab_;
  bool bce_, am_, xenl_, msgr_, tabs_;
  bool sgr0_ends_alternate_;
  ScreenWriterOptions options_;
  std::array<TerminalLook, 256> looks_;

  int rows_, cols_;
  std::vector<Cell> picture_;
  std::vector<Shown> shown_;
  std::vector<uint8_t> dirty_;  // per row: the terminal may show it otherwise than the picture
  bool screen_known_ = false;
  std::vector<Scroll> pending_;

  // The terminal's state; 0 for a position not known.
  int row_ = 0, col_ = 0;
  Pen pen_;
  Alternate alternate_ = Alternate::kUnknown;
  int region_top_ = 0, region_bottom_ = 0;
  bool region_set_ = false;  // a region other than the whole screen may be in force
  bool cursor_shown_ = true;
  bool cursor_known_ = false;
  int want_row_ = 1, want_col_ = 1;
  bool want_visible_ = false;

  GlyphEncoder encoder_;
  mutable std::unordered_map<uint64_t, std::string> formatted_;  // capabilities filled in, by string and values
  std::string body_;  // the update being written
  size_t sgr_end_ = std::string::npos;  // where the last SGR sequence of body_ ends
};

// Whether a cluster's width is one terminals disagree on: an emoji with its
// presentation selector, a skin tone, a keycap, a flag, a ZWJ sequence.
bool ClusterWidthInDoubt(const std::u32string& cluster);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_POSIX_SCREEN_WRITER_H_
