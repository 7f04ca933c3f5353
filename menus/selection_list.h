// The full-screen pick list of the book's sections, and three ways out
// (Enter picks, C cancels, Q or a confirmed Esc ends the program). A book
// whose sections fit them has the names in one, two or three columns, a
// highlight bar moved with the arrow keys; every code page 437 book does. A
// book of more sections, of nested ones, or of longer names has the long
// list: one column of names indented by their level, which scrolls when it
// is longer than the screen.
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
  int selection = 1;           // the highlighted section, from 1
  int section_name_width = 0;  // the columns all the names are padded (or cut) to
  int first_shown = 1;         // the long list: the section on its first row
  int list_width = 0;          // the long list: its items' width, once measured
  int left_at_line = 0;        // the top line when the menu was last left; 0 before
};

// The widest a section's name is shown, and the columns of the long list:
// the screen less the frame and a blank inside it on either side.
inline constexpr int kMenuWidth = 76;

// Whether the book's sections stand in one to three columns: always in a
// code page 437 book; in a Unicode book when they are all of the top level,
// at most 56, and no name is wider than its column (76, 36 or 22 columns).
bool UsesColumnLayouts(const Book& book);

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

// The long list: items stand from column x, each `width` columns wide, on
// `rows` rows from first_row down.
struct LongListLayout {
  int x = 3, width = kMenuWidth;
  int first_row = 3, rows = 0;
};

// The long list of n items of the given width, between the banner band (of
// banner_lines lines, 0 for none) and the hint on the last row, a blank row
// left above and below for the marks that say more items lie beyond. A list
// shorter than that stands in its middle.
LongListLayout ComputeLongListLayout(int n, int width, int screen_rows, int banner_lines);

// How far a section of the given level stands indented in the long list.
int LevelIndent(int level);

// Runs the list, drawn on the book's backdrop or else in a frame with the
// banner and a hint on the last row, with the normal colours fg on bg and the
// highlight attribute; automatic scrolling stops. In three columns, names
// longer than 22 characters are cut in the book for the rest of the run.
// The long list opens with the selection in view, and Home, End, PgUp and
// PgDn move through it as the arrows do.
void SelectionList(Reader& r, MenuState& menu, int fg, int bg, uint8_t highlight);

}  // namespace bindery

#endif  // BINDERY_MENUS_SELECTION_LIST_H_
