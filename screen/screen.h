// The screen kit's state: the console it draws on and the little state the
// kit keeps between calls (insert mode, the display kind, the stack of saved
// windows). Knows nothing of books.
#ifndef BINDERY_SCREEN_SCREEN_H_
#define BINDERY_SCREEN_SCREEN_H_

#include <cstdint>
#include <vector>

#include "platform/console.h"

namespace bindery {

// What OpenWindow saved of one window: the cells of its area (its shadow
// included) and the cursor, for CloseWindow to put back.
struct SavedWindow {
  std::vector<Cell> cells;  // row by row
  int left = 0, top = 0, right = 0, bottom = 0;
  int cursor_col = 1, cursor_row = 1;
  uint8_t cursor_start = 0, cursor_end = 0;
};

// The kit's state for one console, which it draws on but does not own: the
// console must outlive it.
struct Screen {
  explicit Screen(Console& c) : con(&c) {}
  Console* con;
  bool insert_mode = true;    // shared by every line-editor field, as the Ins key left it
  bool mono_text = false;     // the display is monochrome
  std::vector<SavedWindow> windows;  // the open windows, the newest last; callers nest at most 10, deeper still restores
};

}  // namespace bindery

#endif  // BINDERY_SCREEN_SCREEN_H_
