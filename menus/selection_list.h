// The full-screen pick list of the book's sections: the names in one, two or
// three columns, a highlight bar moved with the arrow keys, and three ways
// out (Enter picks, C cancels, Q or a confirmed Esc ends the program).
//
// A caller may rely on: on return the list's selection is the highlighted
// section and r.prompt_exit_key is no key (picked) or Esc (cancelled); the
// cursor is hidden; the screen still shows the list, so the caller redraws
// its own. A book without sections returns at once with Esc, nothing drawn.
// Quitting never returns: it saves the ConfigFile as left from the menu (so
// the next run asks nothing) and throws ProgramExit.
#ifndef BINDERY_MENUS_SELECTION_LIST_H_
#define BINDERY_MENUS_SELECTION_LIST_H_

#include <cstdint>

#include "viewer/reader.h"

namespace bindery {

// What the list keeps for the whole run.
struct MenuState {
  uint8_t selection = 1;           // the highlighted section, from 1
  uint8_t section_name_width = 0;  // the width all the names are padded (or cut) to
};

// Where the items stand. Item m is in the first column while m <= first_end,
// in the second while m <= second_end, else in the third; in each column the
// items run down from row y0 + 1.
struct ListLayout {
  int columns = 1;
  int x[3] = {0, 0, 0};  // start column of each column
  int y0 = 0;
  int first_end = 0;   // the last item of the first column
  int second_end = 0;  // the last item of the second column
};

// The layout of n items of the given width, centred on row 14: one column for
// up to 16 items, two for up to 32, else three.
ListLayout ComputeListLayout(int n, int width);

struct ItemPlace {
  int col = 0, row = 0;
};
// Where item m (1-based) starts on the screen.
ItemPlace ItemPosition(const ListLayout& layout, int m);

// Runs the list, drawn on the book's backdrop or else in a frame with the
// banner and a hint on the last row, with the normal colours fg on bg and the
// highlight attribute; automatic scrolling stops. In three columns, names
// longer than 22 characters are cut in the book for the rest of the run.
void SelectionList(Reader& r, MenuState& menu, int fg, int bg, uint8_t highlight);

}  // namespace bindery

#endif  // BINDERY_MENUS_SELECTION_LIST_H_
