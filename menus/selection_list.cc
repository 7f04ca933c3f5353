#include "menus/selection_list.h"

#include <algorithm>
#include <string>
#include <utility>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "unicode/utf8.h"
#include "viewer/dialogue.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

namespace {

// Column starts in three columns are 24 apart; two columns of blank keep the
// names from running into one another.
constexpr int kThreeColumnNameWidth = 22;
// The widest name each column layout shows whole in a Unicode book: one
// column has the menu's width, two have 40 columns each less a blank either
// side, three cut their names (a code page 437 book's) to 22.
constexpr int kOneColumnNameWidth = kMenuWidth;
constexpr int kTwoColumnNameWidth = 36;
// The most items the column layouts place: three columns of 19 rows.
constexpr int kMostColumnItems = kMaxSectionNames;
// Levels below the top stand two columns further in each, down to the
// eighth; deeper ones stand as far in as that.
constexpr int kIndentPerLevel = 2;
constexpr int kDeepestIndentedLevel = 8;
// The band above and below the banner lines is as wide as the banner of a
// code page 437 book (40 characters) and a blank.
constexpr int kBannerBandMiddle = 41;
constexpr uint8_t kYellow = 14;
constexpr char kHint[] = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
// The same keys in words a narrow screen's bottom row holds.
constexpr char kNarrowHint[] = " \u2191/\u2193, Enter, <C>ancel, Esc or Q quits ";
constexpr char kQuitQuestion[] = "Quit ? (Y/N)";
constexpr int kQuitBoxWidth = 41;
constexpr char kMoreAbove[] = "\u25B2";  // ▲
constexpr char kMoreBelow[] = "\u25BC";  // ▼

struct ListColours {
  int fg = 7, bg = 0;
  uint8_t normal = 0x07;
  uint8_t highlight = 0x70;
};

// Where the items stand this time: in columns, or in the long list, whose
// first row shows menu.first_shown.
struct ListView {
  bool long_list = false;
  int n = 0;
  ListLayout columns;
  LongListLayout list;
};

// The sections the list offers: the columns place at most 56.
int ItemCount(const Reader& r) {
  return std::clamp(r.book.SectionCount(), 0, UsesColumnLayouts(r.book) ? kMostColumnItems : kMaxUnicodeSections);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// Cuts every name to what fits between the column starts of three columns;
// the cut names stay for the rest of the run, so the width is set once.
void CutNamesForThreeColumns(Reader& r, MenuState& menu, int n) {
  bool cut = false;
  for (int k = 1; k <= n; ++k) {
    const std::string name = r.book.SectionText(k);
    if (TextColumns(name) > kThreeColumnNameWidth) {
      r.book.SetSectionText(k, std::string(FitColumns(name, kThreeColumnNameWidth)));
      cut = true;
    }
  }
  if (cut) menu.section_name_width = kThreeColumnNameWidth;
}

// The band left and right of the banner: a gradient for the plainer styles,
// one solid block character for each band of ten above them. A banner wider
// than the band's middle takes columns from its outer ends, so the gradient
// still leads into the banner.
std::pair<std::string, std::string> Shading(int style, int left_columns, int right_columns) {
  std::u32string left, right;
  if (style <= 10) {
    left = std::u32string(11, U'░') + std::u32string(5, U'▒') + std::u32string(3, U'▓') + U"█";
    right = U"█" + std::u32string(3, U'▓') + std::u32string(5, U'▒') + std::u32string(10, U'░');
  } else {
    const char32_t c = style <= 20 ? U'░' : style <= 30 ? U'▒' : style <= 40 ? U'▓' : U'█';
    left = std::u32string(20, c);
    right = std::u32string(19, c);
  }
  left.erase(0, left.size() - size_t(std::clamp(left_columns, 0, int(left.size()))));
  right.resize(size_t(std::clamp(right_columns, 0, int(right.size()))));
  return {Utf8(left), Utf8(right)};
}

// Whether the list stands in columns on this screen: the book's sections
// fit them, and the screen holds them (80 columns at least, and rows for the
// longest column inside the frame).
bool ColumnsOnScreen(Reader& r) {
  if (!UsesColumnLayouts(r.book) || r.con().Columns() < kScreenColumns) return false;
  const ListLayout l = ComputeListLayout(ItemCount(r), 1);
  return l.first_end + 2 <= r.view.screen_rows;
}

// The columns an 80-column list is moved right by to stand in the middle of
// a wider screen.
int ColumnShift(Reader& r) { return std::max(0, (r.con().Columns() - kScreenColumns) / 2); }

void DrawBackdrop(Reader& r) {
  const int first = r.LineCount() + 1;
  const int count = r.book.BackdropLineCount();
  const uint8_t saved_offset = r.view.h_offset;
  r.view.h_offset = 0;
  r.draw_past_end = true;
  for (int i = 0; i < count && i + 1 <= r.view.screen_rows; ++i) RenderLine(r, first + i, i + 1);
  r.draw_past_end = false;
  r.view.h_offset = saved_offset;
}

int BannerLines(const Reader& r) { return std::clamp(r.book.BannerLineCount(), 0, kMaxBannerLines); }

std::string BannerText(Reader& r, int k) {
  return std::string(FitColumns(r.book.BannerText(k), std::min(kMenuWidth, r.con().Columns() - 2)));
}

void DrawFrameAndBanner(Reader& r, const ListColours& c) {
  const int rows = r.view.screen_rows;
  const int columns = r.con().Columns();
  DrawBox(r.screen, 1, 1, columns, rows, c.fg, c.bg, 1);
  const int banner = BannerLines(r);
  if (banner == 0) return;
  // The band's middle holds the widest banner line, centred as each line is,
  // with a blank either side; the shading fills what is left of the row, as
  // far as its gradient reaches.
  int widest = 0;
  for (int k = 1; k <= banner; ++k) widest = std::max(widest, TextColumns(BannerText(r, k)));
  int left_columns = std::max((columns - kBannerBandMiddle + 1) / 2, 0);
  int right_columns = std::max(columns - kBannerBandMiddle - left_columns, 0);
  if (widest > kBannerBandMiddle) {
    const int start = 1 + (columns - widest) / 2;
    left_columns = std::max(start - 2, 0);
    right_columns = std::max(columns - (start + widest - 1) - 1, 0);
  }
  const auto [left, right] = Shading(r.book.MenuStyleNumber(), left_columns, right_columns);
  const int middle = std::max(columns - TextColumns(left) - TextColumns(right), 0);
  WriteAt(r.screen, 1, 1, c.normal, left + Replicate(U'▀', middle) + right);
  for (int row = 2; row <= banner + 1; ++row) {
    WriteAt(r.screen, 1, row, c.normal, left + std::string(size_t(middle), ' ') + right);
    WriteCentredClipped(r.screen, 1, columns, row, kYellow, c.bg, BannerText(r, row - 1));
  }
  WriteAt(r.screen, 1, banner + 2, c.normal, left + Replicate(U'▄', middle) + right);
}

// Section m as the long list shows it: indented by its level, cut to the
// list's width by columns, and padded to it so that the bar is as wide.
std::string LongListItem(const Reader& r, int width, int m) {
  const int indent = std::min(LevelIndent(r.book.SectionLevel(m)), width);
  std::string text(size_t(indent), ' ');
  text += FitColumns(TrimRight(r.book.SectionText(m)), width - indent);
  text.append(size_t(std::max(0, width - TextColumns(text))), ' ');
  return text;
}

// The long list's width: its widest item, at most the menu's width. Measured
// once, since a book may have tens of thousands of sections.
int LongListWidth(Reader& r, MenuState& menu, int n) {
  if (menu.list_width > 0) return std::min(menu.list_width, r.con().Columns() - 4);
  int widest = 1;
  for (int m = 1; m <= n && widest < kMenuWidth; ++m)
    widest = std::max(widest, LevelIndent(r.book.SectionLevel(m)) + TextColumns(TrimRight(r.book.SectionText(m))));
  menu.list_width = std::min(widest, kMenuWidth);
  return std::min(menu.list_width, r.con().Columns() - 4);
}

// The first item shown that keeps `sel` in a window of `rows` rows, moving
// the window as little as it can from `first`.
int KeepInView(int first, int sel, int rows, int n) {
  if (sel < first) first = sel;
  if (sel >= first + rows) first = sel - rows + 1;
  return std::clamp(first, 1, std::max(1, n - rows + 1));
}

void DrawItem(Reader& r, const ListView& v, const MenuState& menu, int m, uint8_t attr) {
  if (!v.long_list) {
    const ItemPlace p = ItemPosition(v.columns, m);
    WriteAt(r.screen, p.col, p.row, attr, r.book.SectionText(m));
    return;
  }
  const LongListLayout& l = v.list;
  if (m < menu.first_shown || m >= menu.first_shown + l.rows) return;
  WriteAt(r.screen, l.x, l.first_row + m - menu.first_shown, attr, LongListItem(r, l.width, m));
}

// Every item in view, and the marks above and below the long list that say
// more of it lies that way.
void DrawItems(Reader& r, const ListView& v, const MenuState& menu, const ListColours& c) {
  if (!v.long_list) {
    for (int m = 1; m <= v.n; ++m) DrawItem(r, v, menu, m, c.normal);
  } else {
    const LongListLayout& l = v.list;
    for (int m = menu.first_shown; m < menu.first_shown + l.rows && m <= v.n; ++m) DrawItem(r, v, menu, m, c.normal);
    if (l.rows < v.n) {
      const int col = l.x + (l.width - 1) / 2;
      WriteAt(r.screen, col, l.first_row - 1, c.normal, menu.first_shown > 1 ? kMoreAbove : " ");
      WriteAt(r.screen, col, l.first_row + l.rows, c.normal, menu.first_shown + l.rows <= v.n ? kMoreBelow : " ");
    }
  }
  DrawItem(r, v, menu, menu.selection, c.highlight);
}

// Centred on row 14, the longest columns end on row 24: on a 24-row screen
// that is the hint's row, under which items would hide. The list moves up by
// the rows it needs to leave the bottom row free; elsewhere it stays put.
void KeepOffTheBottomRow(ListLayout& layout, int rows) {
  const int last_row = layout.y0 + layout.first_end;  // the first column is the longest
  if (last_row >= rows) layout.y0 = std::max(0, layout.y0 - (last_row - rows + 1));
}

LongListLayout LongListFor(Reader& r, MenuState& menu, int n) {
  // A backdrop has no banner band, but the same rows are left for the list.
  const int banner = r.book.BackdropOn() ? 0 : BannerLines(r);
  return ComputeLongListLayout(n, LongListWidth(r, menu, n), r.view.screen_rows, banner, r.con().Columns());
}

ListView ComputeView(Reader& r, MenuState& menu) {
  ListView v;
  v.long_list = !ColumnsOnScreen(r);
  v.n = ItemCount(r);
  if (!v.long_list) {
    v.columns = ComputeListLayout(v.n, menu.section_name_width);
    if (v.columns.columns == 3) {
      CutNamesForThreeColumns(r, menu, v.n);
      v.columns = ComputeListLayout(v.n, menu.section_name_width);
    }
    KeepOffTheBottomRow(v.columns, r.view.screen_rows);
    for (int& x : v.columns.x) x += ColumnShift(r);
    return v;
  }
  v.list = LongListFor(r, menu, v.n);
  menu.first_shown = KeepInView(menu.first_shown, menu.selection, v.list.rows, v.n);
  return v;
}

// Everything the list shows; drawn again whole after a declined quit.
ListView DrawListScreen(Reader& r, MenuState& menu, const ListColours& c) {
  const ListView v = ComputeView(r, menu);
  const bool backdrop = r.book.BackdropOn();
  if (backdrop) {
    DrawBackdrop(r);
  } else {
    DrawFrameAndBanner(r, c);
  }
  DrawItems(r, v, menu, c);
  r.con().SetTextAttr(c.normal);
  if (!backdrop) {
    const int columns = r.con().Columns();
    WriteCentred(r, 1, columns, r.view.screen_rows, c.normal, TextColumns(kHint) <= columns - 2 ? kHint : kNarrowHint);
  }
  return v;
}

int MoveSelection(const ListView& v, int sel, Key k) {
  const int n = v.n;
  const ListLayout& layout = v.columns;
  const int first = layout.first_end;    // the first column holds 1..first
  const int second = layout.second_end;  // the second first+1..second
  if (k == key::kUp) return sel > 1 ? sel - 1 : n;
  if (k == key::kDown) return sel < n ? sel + 1 : 1;
  if (k == key::kHome) return 1;
  if (k == key::kEnd) return n;
  if (v.long_list) {
    // A page is what the list shows; at the ends it stops there.
    if (k == key::kPgUp) return std::max(1, sel - v.list.rows);
    if (k == key::kPgDn) return std::min(n, sel + v.list.rows);
    return sel;
  }
  if (k != key::kLeft && k != key::kRight) return sel;
  const bool left = k == key::kLeft;
  if (layout.columns == 2) {
    // Left and Right both cross to the same row of the other column; from a
    // row the shorter second column lacks, to its last item.
    sel = sel > first ? sel - first : sel + first;
    return std::min(sel, n);
  }
  if (layout.columns == 3) {
    // Columns wrap round; a row the target column lacks gives the item after
    // it, or the last item at the end of the list.
    if (sel <= first) return left ? std::min(sel + second, n) : sel + first;
    if (sel <= second) return left ? sel - first : std::min(sel - first + second, n);
    return left ? sel - second + first : sel - second;
  }
  return sel;
}

// The item shown on cell (col, row), or 0 where none stands: a name in its
// column as wide as it is drawn, or a row of the long list across its width.
int ItemAt(const Reader& r, const ListView& v, const MenuState& menu, int col, int row) {
  if (v.long_list) {
    const LongListLayout& l = v.list;
    if (row < l.first_row || row >= l.first_row + l.rows || col < l.x || col >= l.x + l.width) return 0;
    const int m = menu.first_shown + row - l.first_row;
    return m <= v.n ? m : 0;
  }
  for (int m = 1; m <= v.n; ++m) {
    const ItemPlace p = ItemPosition(v.columns, m);
    const int width = std::max({TextColumns(r.book.SectionText(m)), menu.section_name_width, 1});
    if (row == p.row && col >= p.col && col < p.col + width) return m;
  }
  return 0;
}

// The key the mouse stands for in the list: a click on an item picks it as
// Enter does, once it is the selection; a notch of the wheel moves the
// selection as an arrow key does, but stops at the ends of the list. A click
// beside the items, or with another button, is no key.
Key ListKeyOfMouse(Reader& r, const ListView& v, MenuState& menu, Key k) {
  if (k.IsWheel()) {
    const bool up = k.name == KeyName::kWheelUp;
    if (up ? menu.selection > 1 : menu.selection < v.n) return up ? key::kUp : key::kDown;
    return Key{};
  }
  if (!k.IsClick() || k.mods != 0) return Key{};
  const int m = ItemAt(r, v, menu, k.col, k.row);
  if (m == 0) return Key{};
  menu.selection = m;
  return key::kEnter;
}

// The Esc box. True when the reader confirmed the quit.
bool ConfirmQuit(Reader& r, const ListColours& c) {
  int mid = 0, left = 0, right = 0;
  // The box stands in the middle of the screen, of a new size too: columns
  // 21 to 61 of 80, as wide on a wider screen, as wide as a narrower one.
  auto draw = [&] {
    const int columns = r.con().Columns();
    const int width = std::min(kQuitBoxWidth, columns);
    left = std::max(1, std::min((columns - kQuitBoxWidth) / 2 + 2, columns - width + 1));
    right = left + width - 1;
    mid = r.view.screen_rows / 2;
    if (r.book.BannerLineCount() < 3) --mid;
    FillRect(r.screen, left, mid - 1, right, mid + 5, c.fg, c.bg, ' ');
    DrawBox(r.screen, left, mid - 1, right, mid + 5, c.fg, c.bg, 2);
    WriteAt(r.screen, left + (width - TextColumns(kQuitQuestion)) / 2, mid + 2, c.normal, kQuitQuestion);
  };
  draw();
  const LayoutScope layout = KeepLaidOut(r, draw);
  const uint8_t answer = ReadAnswer(r, "YQN", 0, 'N');
  if (answer != 'N') return true;
  FillRect(r.screen, left, mid - 1, right, mid + 5, c.fg, c.bg, ' ');
  return false;
}

}  // namespace

bool UsesColumnLayouts(const Book& book) {
  if (!book.IsUnicode()) return true;
  const int n = book.SectionCount();
  if (n > kMostColumnItems) return false;
  const int room = n <= 16 ? kOneColumnNameWidth : n <= 32 ? kTwoColumnNameWidth : kThreeColumnNameWidth;
  for (int k = 1; k <= n; ++k)
    if (book.SectionLevel(k) != 1 || TextColumns(TrimRight(book.SectionText(k))) > room) return false;
  return true;
}

int LevelIndent(int level) { return kIndentPerLevel * (std::clamp(level, 1, kDeepestIndentedLevel) - 1); }

LongListLayout ComputeLongListLayout(int n, int width, int screen_rows, int banner_lines, int screen_columns) {
  LongListLayout l;
  l.width = std::clamp(width, 1, std::max(1, std::min(kMenuWidth, screen_columns - 4)));
  l.x = std::max(1, screen_columns / 2 + 1 - l.width / 2);
  // Below the frame's top (or the band of the banner) and above the hint,
  // with a row for a mark on either side.
  const int top = (banner_lines > 0 ? banner_lines + 2 : 1) + 2;
  const int bottom = screen_rows - 2;
  const int room = std::max(1, bottom - top + 1);
  l.rows = std::clamp(n, 0, room);
  l.first_row = top + (room - l.rows) / 2;
  return l;
}

ListLayout ComputeListLayout(int n, int width) {
  ListLayout l;
  if (n <= 16) {
    l.columns = 1;
    l.x[0] = 41 - width / 2;
    l.y0 = 14 - n / 2;
    if (n < 7) --l.y0;
    if (n == 16) ++l.y0;
    l.first_end = l.second_end = n;
  } else if (n <= 32) {
    l.columns = 2;
    const int i = n - n / 2;
    l.x[0] = 21 - width / 2;
    l.x[1] = 61 - width / 2;
    l.y0 = 14 - i / 2;
    if (n > 30) ++l.y0;
    l.first_end = i;
    l.second_end = n;
  } else {
    l.columns = 3;
    const int j = n / 3 + (n % 3 != 0 ? 1 : 0);
    const int rest = n - j;
    l.x[0] = 17 - width / 2;
    l.x[1] = 41 - width / 2;
    l.x[2] = 65 - width / 2;
    l.y0 = 14 - j / 2;
    l.first_end = j;
    l.second_end = j + rest / 2 + (rest % 2 != 0 ? 1 : 0);
  }
  return l;
}

ItemPlace ItemPosition(const ListLayout& layout, int m) {
  if (m <= layout.first_end) return {layout.x[0], layout.y0 + m};
  if (m <= layout.second_end) return {layout.x[1], layout.y0 + m - layout.first_end};
  return {layout.x[2], layout.y0 + m - layout.second_end};
}

void SelectionList(Reader& r, MenuState& menu, int fg, int bg, uint8_t highlight) {
  AutoScrollOff(r);
  r.nav.scroll_down = true;
  const int n = ItemCount(r);
  // Nothing to pick: the same as a cancel, so the caller keeps its view.
  if (n <= 0) {
    r.prompt_exit_key = key::kEsc;
    return;
  }
  // Selection only ever holds a section number; a book with fewer sections
  // than a stale value must not highlight a cell that is not there.
  if (menu.selection < 1 || menu.selection > n) menu.selection = 1;
  if (!ColumnsOnScreen(r)) {
    // The long list opens as it was left while that shows the selection,
    // else with the selection in its middle.
    const int rows = LongListFor(r, menu, n).rows;
    if (menu.selection < menu.first_shown || menu.selection >= menu.first_shown + rows)
      menu.first_shown = menu.selection - (rows - 1) / 2;
  }

  const ListColours c{fg, bg, MakeAttr(fg, bg), highlight};
  ListView view = DrawListScreen(r, menu, c);
  // A new height clears the screen; the list is drawn on it as it was.
  const LayoutScope keep = KeepLaidOut(r, [&] {
    FillRect(r.screen, 1, 1, r.con().Columns(), r.view.screen_rows, c.fg, c.bg, ' ');
    view = DrawListScreen(r, menu, c);
  });
  for (;;) {
    Key k = FoldLetterCase(GetKey(r.screen));
    DrawItem(r, view, menu, menu.selection, c.normal);
    if (k.IsMouse()) k = ListKeyOfMouse(r, view, menu, k);
    if (k == key::kEnter || k == Char('C')) {
      DrawItem(r, view, menu, menu.selection, c.highlight);
      r.prompt_exit_key = k == key::kEnter ? Key{} : key::kEsc;
      CursorOff(r.screen);
      return;
    } else if (k == Char('Q')) {
      QuitProgram(r, 1);
    } else if (k == key::kEsc) {
      if (ConfirmQuit(r, c)) QuitProgram(r, 1);
      view = DrawListScreen(r, menu, c);
    } else {
      const int before = menu.selection;
      menu.selection = MoveSelection(view, menu.selection, k);
      if (view.long_list) {
        // A page moves the list with the bar, so the bar keeps its row.
        const int first = menu.first_shown;
        if (k == key::kPgUp || k == key::kPgDn) menu.first_shown += menu.selection - before;
        menu.first_shown = KeepInView(menu.first_shown, menu.selection, view.list.rows, n);
        if (menu.first_shown != first) DrawItems(r, view, menu, c);
      }
    }
    DrawItem(r, view, menu, menu.selection, c.highlight);
  }
}

}  // namespace bindery
