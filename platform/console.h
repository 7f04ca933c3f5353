// The console: a cell buffer as wide and as high as the display (a character
// as the reader sees it and an attribute byte per cell), a text cursor and a current text attribute,
// plus a back end that shows the buffer and delivers keys.
//
// Everything the reader draws goes into the buffer; the back end only shows it.
// The terminal back end (terminal_backend.h) sends the cells that changed to a
// real terminal; the tests' headless back end (tests/headless_backend.h) keeps
// a scripted key queue.
//
// The display may change size at any time. The views drawn on the console
// (the reading screen, a menu, a box, a prompt) each register how they draw
// themselves with a LayoutScope while they are open; when the display has
// changed size, the next wait for a key (ReadKey, KeyWaiting, Pause) lays
// the screen out again at once from those, so that no view needs a size
// check of its own. While the display is smaller than the least size every
// view fits in (kMinScreenColumns x kMinScreenRows) the wait shows a notice
// that says so instead, and drops the keys typed meanwhile.
#ifndef BINDERY_PLATFORM_CONSOLE_H_
#define BINDERY_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace bindery {

// The width of a book's fixed lines, and of a display that does not report
// its own.
inline constexpr int kScreenColumns = 80;
// The smallest display the book is shown on. Forty columns hold every box,
// menu and prompt (the section menu then stands in one column, and a book's
// fixed lines are shifted sideways); fifteen rows hold the info box, its ten
// lines with their frame and blank rows, and the section menu's banner band
// with rows of the list beneath it.
inline constexpr int kMinScreenColumns = 40;
inline constexpr int kMinScreenRows = 15;
// The widest display the buffer follows; a wider one shows blanks beyond it.
inline constexpr int kMaxScreenColumns = 1000;

// What a back end's ReadKey returns, instead of a key, while a change of the
// display's size waits to be taken with TakeSizeChange. No keyboard gives it.
inline constexpr Key kSizeChangedKey = Named(KeyName::kSizeChanged);
// Ctrl-Z, the key that stops the program for the shell (job control), taken
// by the console itself at every wait: ReadKey never returns it.
inline constexpr bool IsStopKey(Key k) { return k == Ctrl('z') || k == Ctrl('Z'); }

// One cell: a character as the reader sees it (a grapheme cluster: a letter
// with its marks, an emoji sequence) in an attribute. A wide character (CJK,
// most emoji) takes two cells: the left one holds it with width 2, the right
// one has width 0 and nothing of its own.
struct Cell {
  char32_t ch = U' ';    // the character, or a cluster's first code point
  uint8_t attr = 0x07;
  uint8_t width = 1;     // 1, 2 for the left half of a wide character, 0 for its right half
  uint32_t cluster = 0;  // a cluster of several code points: its number (ClusterText); 0 for one
  bool operator==(const Cell&) const = default;
};

// The cell of one grapheme cluster (UTF-8): its width as terminals draw it,
// a cluster of several code points kept whole. A cluster that draws nothing
// of its own (a mark without its letter) stands on a blank.
Cell GlyphCell(std::string_view grapheme, uint8_t attr);
// What a cell shows, in UTF-8: "" for the right half of a wide character.
std::string CellText(const Cell& cell);
void AppendCellText(std::string& out, const Cell& cell);
// The code points of a cluster number, as GlyphCell numbered them.
const std::u32string& ClusterText(uint32_t cluster);

class Console;

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Height of the display now, in rows.
  virtual int Rows() = 0;
  // Width of the display now, in columns.
  virtual int Columns() { return kScreenColumns; }
  // True once for each change of the display's size (false again until the
  // next change).
  virtual bool TakeSizeChange() { return false; }
  // False on a display without colours: attributes are then shown as
  // bold / reverse / underline.
  virtual bool IsColour() = 0;
  // True when a key is waiting. Never blocks and consumes nothing.
  virtual bool KeyWaiting() = 0;
  // Waits for a key without using the CPU; returns kSizeChangedKey at once
  // while a size change waits to be taken.
  virtual Key ReadKey() = 0;
  // Waits ms milliseconds; a key arriving or a size change may end the wait
  // early.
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
  int Columns() const { return cols_; }
  // Re-reads the display's size and resizes the buffer (contents cleared to
  // spaces in light grey on black).
  void ResizeToDisplay();
  // The buffer rows high at the display's width now, cleared as above.
  void SetRows(int rows);
  void SetSize(int columns, int rows);

  // Cell (col, row), 1-based. Out-of-range coordinates refer to a scratch cell,
  // so a stray write never leaves the buffer.
  // Inline: the renderer reaches every cell of a page through them.
  Cell& At(int col, int row) {
    if (!InRange(col, row)) {
      scratch_ = Cell{};
      return scratch_;
    }
    return cells_[size_t(row - 1) * size_t(cols_) + size_t(col - 1)];
  }
  const Cell& At(int col, int row) const {
    if (!InRange(col, row)) return scratch_;
    return cells_[size_t(row - 1) * size_t(cols_) + size_t(col - 1)];
  }
  bool InRange(int col, int row) const {
    return col >= 1 && col <= cols_ && row >= 1 && row <= rows_;
  }
  // Linear cell index, row-major, for writes that run on to the next row.
  Cell* Linear(int index);  // nullptr past the end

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

  // Shows the buffer, then answers / waits through the back end. Each first
  // follows a change of the display's size (see LayoutScope), so KeyWaiting
  // blocks while the display is too small for the book. ReadKey never
  // returns kSizeChangedKey, and on Ctrl-Z (IsStopKey) stops for the shell and waits
  // on; Pause lasts its full time across a resize.
  void Present();
  bool KeyWaiting();
  Key ReadKey();
  // A tool that shows the keys themselves (bindery-keytest) takes Ctrl-Z as
  // a key like any other.
  void PassStopKey() { stop_key_taken_ = false; }
  void Pause(int ms);

 private:
  friend class LayoutScope;
  void FollowDisplaySize();
  void LayOutForNewSize();
  bool DisplayTooSmall();
  void WaitUntilBigEnough();

  std::unique_ptr<ConsoleBackend> backend_;
  std::vector<std::function<void()>> layouts_;  // the open views, oldest first
  int rows_ = 25;
  int cols_ = kScreenColumns;
  std::vector<Cell> cells_;
  Cell scratch_;
  int cursor_col_ = 1, cursor_row_ = 1;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint8_t text_attr_ = 0x07;
  bool stop_key_taken_ = true;
};

// Registers how an open view draws itself, for as long as the scope lives
// (scopes end in the reverse order of their start, as the views close).
//
// After the display changed size the console makes its buffer the display's
// size (blank) and calls every registered function, the oldest
// first: each view draws itself over what the views beneath it drew, so a
// box or a prompt needs to draw only itself. The console's text attribute is
// kept across them, and each starts with the cursor where the resize found
// it; a view that shows the cursor places it (the last one's place stays).
// With no view registered the buffer keeps its height and contents: its
// owner follows Rows() itself.
class LayoutScope {
 public:
  LayoutScope(Console& console, std::function<void()> lay_out);
  ~LayoutScope();
  LayoutScope(const LayoutScope&) = delete;
  LayoutScope& operator=(const LayoutScope&) = delete;

 private:
  Console& console_;
};

// The notice shown while the display is smaller than the book needs.
std::string TooSmallMessage(int rows, int columns);
// The notice in lines of at most `width` columns, broken between words.
std::vector<std::string> TooSmallLines(int rows, int columns, int width);

// Writes UTF-8 text into the buffer from (col, row), cluster by cluster, up
// to column `last`: a character that would reach past it is not written.
// Returns the column after what was written. Controls are not drawn. The
// row's last column is the buffer's.
int PutText(Console& con, int col, int row, uint8_t attr, std::string_view utf8, int last = kMaxScreenColumns);
// The columns UTF-8 text takes on the screen.
int TextColumns(std::string_view utf8);
// The longest start of the text that takes at most `columns` columns, cut
// between clusters.
std::string_view FitColumns(std::string_view utf8, int columns);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_CONSOLE_H_
