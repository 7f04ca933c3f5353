#include "menus/section_menu.h"

#include "menus/selection_list.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/colours.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

struct MenuColours {
  int fg = 15, bg = 0;
  uint8_t highlight = 0x70;
};

// Styles above this were never defined; they fall back to the book's own
// colour set.
constexpr int kHighestMenuStyle = 50;

MenuColours ChooseMenuColours(Reader& r) {
  if (!IsColour(r.screen)) return {15, 0, MakeAttr(0, 7)};
  if (r.book.MenuStyleNumber() > kHighestMenuStyle) r.book.SetMenuStyleNumber(1);
  int set = r.book.MenuStyleNumber() % 10;
  if (set == 0) set = 10;
  switch (set) {
    case 1: {
      const uint8_t area = r.book.MenuArea();
      return {area & 0x0F, area >> 4, r.book.MenuBar()};
    }
    case 2: return {7, 0, MakeAttr(0, 3)};
    case 3: return {7, 0, MakeAttr(0, 4)};
    case 4: return {15, 4, MakeAttr(0, 3)};
    case 5: return {15, 2, MakeAttr(2, 0)};
    case 6: return {2, 0, MakeAttr(0, 7)};
    case 7: return {2, 0, MakeAttr(0, 2)};
    case 8: return {15, 6, MakeAttr(0, 14)};
    case 9: return {15, 9, MakeAttr(15, 0)};
    default: return {15, 9, MakeAttr(0, 15)};
  }
}

}  // namespace

void SectionMenu(Reader& r, MenuState& menu) {
  // The menu opens on the section being read. Only where the reader left it
  // without moving since (a cancel) does the bar stay where it was put.
  if (menu.left_at_line == 0 || menu.left_at_line != r.view.top_line) {
    if (const int k = NamedSectionAt(r.book, r.view.top_line); k > 0) menu.selection = k;
  }
  // The menu colours use bright backgrounds.
  const MenuColours c = ChooseMenuColours(r);
  FillRect(r.screen, 1, 1, kScreenColumns, r.view.screen_rows, c.fg, c.bg, ' ');
  SelectionList(r, menu, c.fg, c.bg, c.highlight);
  if (r.prompt_exit_key != key::kEsc) {
    const int sel = menu.selection;
    const int start = sel <= r.book.SectionStartCount() ? r.book.SectionStart(sel) : 0;
    // A section without a usable first line leaves the view where it was
    // rather than showing a window before line 1 or past the end.
    if (start >= 1 && start <= r.LineCount()) SetTopLine(r, start);
  }
  menu.left_at_line = r.view.top_line;
  DrawBars(r);
  ExtendMark(r);
  Redraw(r);
}

}  // namespace bindery
