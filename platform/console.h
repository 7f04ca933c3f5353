// The console: an 80-column cell buffer (character and attribute byte per
// cell), a text cursor and a current text attribute, plus a back end that shows
// the buffer and delivers keys.
//
// Everything the reader draws goes into the buffer; the back end only shows it.
// The terminal back end (terminal_backend.h) sends the cells that changed to a
// real terminal; the headless back end (headless_backend.h) keeps a scripted
// key queue for tests.
#ifndef BINDERY_PLATFORM_CONSOLE_H_
#define BINDERY_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace bindery {

inline constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Console;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Height of the display now, in rows.
  virtual int Rows() = 0;
  // False on a display without colours: attributes are then shown as
  // bold / reverse / underline.
  virtual bool IsColour() = 0;
  // True when a key is waiting. Never blocks and consumes nothing.
  virtual bool KeyWaiting() = 0;
  // Waits for a key without using the CPU.
  virtual Key ReadKey() = 0;
  // Waits ms milliseconds; a key arriving may end the wait early.
  virtual void Pause(int ms) = 0;
  // Shows the buffer (only what changed since the last call reaches the display).
  virtual void Present(const Console& console) = 0;
  // Rows top..bottom (1-based) of the buffer have just moved one row up
  // (dir = +1) or down (dir = -1); lets a back end send a scroll, not a repaint.
  virtual void NoteScroll(int top, int bottom, int dir) { (void)top; (void)bottom; (void)dir; }
  virtual void Bell() {}
  // Hand the display to a child program and take it back afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
  // While suspended: shows message in attribute attr on the display as the
  // child left it and waits for a key there, so the child's output stays
  // readable. False when the back end cannot; the caller then resumes and
  // asks on its own screen.
  virtual bool PauseWhileSuspended(std::string_view message, uint8_t attr) {
    (void)message;
    (void)attr;
    return false;
  }
  // Job control (Ctrl-Z): gives the display back, stops the program until
  // the shell continues it, then shows the display again as it was. Nothing
  // where there is no job control.
  virtual void StopForShell() {}
  // Give the display back for good (exit).
  virtual void Shutdown() {}
};

class Console {
 public:
  explicit Console(std::unique_ptr<ConsoleBackend> backend);

  ConsoleBackend& Backend() { return *backend_; }
  int Rows() const { return rows_; }
  // Re-reads the display height and resizes the buffer (contents cleared to
  // spaces in light grey on black).
  void ResizeToDisplay();
  void SetRows(int rows);

  // Cell (col, row), 1-based. Out-of-range coordinates refer to a scratch cell,
  // so a stray write never leaves the buffer.
  Cell& At(int col, int row);
  const Cell& At(int col, int row) const;
  bool InRange(int col, int row) const {
    return col >= 1 && col <= kScreenColumns && row >= 1 && row <= rows_;
  }
  // Linear cell index, row-major, for writes that run on to the next row.
  Cell* Linear(int index);  // nullptr past the end
  int CellCount() const { return int(cells_.size()); }

  // Cursor: position and shape (start 0 and end 0 hide it).
  int CursorColumn() const { return cursor_col_; }
  int CursorRow() const { return cursor_row_; }
  void MoveCursor(int col, int row) { cursor_col_ = col; cursor_row_ = row; }
  uint8_t CursorStart() const { return cursor_start_; }
  uint8_t CursorEnd() const { return cursor_end_; }
  void SetCursorShape(uint8_t start, uint8_t end) { cursor_start_ = start; cursor_end_ = end; }
  bool CursorVisible() const { return !(cursor_start_ == 0 && cursor_end_ == 0); }

  // The console's current text attribute (for output at the cursor).
  uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(uint8_t a) { text_attr_ = a; }

  // Moves rows top..bottom one row up (dir +1, bottom row blank) or down
  // (dir -1, top row blank), blanks in the current text attribute.
  void ScrollRows(int top, int bottom, int dir);

  // Shows the buffer, then answers / waits through the back end.
  void Present();
  bool KeyWaiting();
  Key ReadKey();
  void Pause(int ms);

 private:
  std::unique_ptr<ConsoleBackend> backend_;
  int rows_ = 25;
  std::vector<Cell> cells_;
  Cell scratch_;
  int cursor_col_ = 1, cursor_row_ = 1;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint8_t text_attr_ = 0x07;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_CONSOLE_H_
