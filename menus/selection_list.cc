#include "menus/selection_list.h"

#include <algorithm>
#include <string>
#include <utility>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/dialogue.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

namespace {

// Column starts in three columns are 24 apart; two columns of blank keep the
// names from running into one another.
constexpr int kThreeColumnNameWidth = 22;
constexpr uint8_t kYellow = 14;
constexpr char kHint[] = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
constexpr char kQuitQuestion[] = "Quit ? (Y/N)";

struct ListColours {
  int fg = 7, bg = 0;
  uint8_t normal = 0x07;
  uint8_t highlight = 0x70;
};

int ItemCount(const Reader& r) { return std::clamp(r.book.SectionCount(), 0, kMaxSectionNames); }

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
// one solid block character for each band of ten above them.
std::pair<std::string, std::string> Shading(int style) {
  if (style <= 10) {
    const std::string left = Replicate(U'░', 11) + Replicate(U'▒', 5) + Replicate(U'▓', 3) + "█";
    const std::string right = "█" + Replicate(U'▓', 3) + Replicate(U'▒', 5) + Replicate(U'░', 10);
    return {left, right};
  }
  const char32_t c = style <= 20 ? U'░' : style <= 30 ? U'▒' : style <= 40 ? U'▓' : U'█';
  return {Replicate(c, 20), Replicate(c, 19)};
}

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

void DrawFrameAndBanner(Reader& r, const ListColours& c) {
  const int rows = r.view.screen_rows;
  DrawBox(r.screen, 1, 1, kScreenColumns, rows, c.fg, c.bg, 1);
  const int banner = std::clamp(r.book.BannerLineCount(), 0, kMaxBannerLines);
  if (banner == 0) return;
  const auto [left, right] = Shading(r.book.MenuStyleNumber());
  WriteAt(r.screen, 1, 1, c.normal, left + Replicate(U'▀', 41) + right);
  for (int row = 2; row <= banner + 1; ++row) {
    WriteAt(r.screen, 1, row, c.normal, left + std::string(41, ' ') + right);
    WriteCentredClipped(r.screen, 1, kScreenColumns, row, kYellow, c.bg, r.book.BannerText(row - 1));
  }
  WriteAt(r.screen, 1, banner + 2, c.normal, left + Replicate(U'▄', 41) + right);
}

void DrawItem(Reader& r, const ListLayout& layout, int m, uint8_t attr) {
  const ItemPlace p = ItemPosition(layout, m);
  WriteAt(r.screen, p.col, p.row, attr, r.book.SectionText(m));
}

// Centred on row 14, the longest columns end on row 24: on a 24-row screen
// that is the hint's row, under which items would hide. The list moves up by
// the rows it needs to leave the bottom row free; elsewhere it stays put.
void KeepOffTheBottomRow(ListLayout& layout, int rows) {
  const int last_row = layout.y0 + layout.first_end;  // the first column is the longest
  if (last_row >= rows) layout.y0 = std::max(0, layout.y0 - (last_row - rows + 1));
}

// Everything the list shows; drawn again whole after a declined quit.
ListLayout DrawListScreen(Reader& r, MenuState& menu, const ListColours& c) {
  const int n = ItemCount(r);
  ListLayout layout = ComputeListLayout(n, menu.section_name_width);
  if (layout.columns == 3) {
    CutNamesForThreeColumns(r, menu, n);
    layout = ComputeListLayout(n, menu.section_name_width);
  }
  KeepOffTheBottomRow(layout, r.view.screen_rows);
  const bool backdrop = r.book.BackdropOn();
  if (backdrop) {
    DrawBackdrop(r);
  } else {
    DrawFrameAndBanner(r, c);
  }
  for (int m = 1; m <= n; ++m) DrawItem(r, layout, m, c.normal);
  DrawItem(r, layout, menu.selection, c.highlight);
  r.con().SetTextAttr(c.normal);
  if (!backdrop) WriteCentred(r, 1, kScreenColumns, r.view.screen_rows, c.normal, kHint);
  return layout;
}

int MoveSelection(const ListLayout& layout, int n, int sel, Key k) {
  const int first = layout.first_end;    // the first column holds 1..first
  const int second = layout.second_end;  // the second first+1..second
  if (k == key::kUp) return sel > 1 ? sel - 1 : n;
  if (k == key::kDown) return sel < n ? sel + 1 : 1;
  if (k == key::kHome) return 1;
  if (k == key::kEnd) return n;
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

// The Esc box. True when the reader confirmed the quit.
bool ConfirmQuit(Reader& r, const ListColours& c) {
  int mid = 0;
  // The box stands in the middle of the screen, of a new height too.
  auto draw = [&] {
    mid = r.view.screen_rows / 2;
    if (r.book.BannerLineCount() < 3) --mid;
    FillRect(r.screen, 21, mid - 1, 61, mid + 5, c.fg, c.bg, ' ');
    DrawBox(r.screen, 21, mid - 1, 61, mid + 5, c.fg, c.bg, 2);
    WriteAt(r.screen, 35, mid + 2, c.normal, kQuitQuestion);
  };
  draw();
  const LayoutScope layout = KeepLaidOut(r, draw);
  const uint8_t answer = ReadAnswer(r, "YQN", 0, 'N');
  if (answer != 'N') return true;
  FillRect(r.screen, 21, mid - 1, 61, mid + 5, c.fg, c.bg, ' ');
  return false;
}

}  // namespace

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
  if (n == 0) {
    r.prompt_exit_key = key::kEsc;
    return;
  }
  // Selection only ever holds a section number; a book with fewer sections
  // than a stale value must not highlight a cell that is not there.
  if (menu.selection < 1 || menu.selection > n) menu.selection = 1;

  const ListColours c{fg, bg, MakeAttr(fg, bg), highlight};
  ListLayout layout = DrawListScreen(r, menu, c);
  // A new height clears the screen; the list is drawn on it as it was.
  const LayoutScope keep = KeepLaidOut(r, [&] {
    FillRect(r.screen, 1, 1, kScreenColumns, r.view.screen_rows, c.fg, c.bg, ' ');
    layout = DrawListScreen(r, menu, c);
  });
  for (;;) {
    const Key k = FoldLetterCase(GetKey(r.screen));
    DrawItem(r, layout, menu.selection, c.normal);
    if (k == key::kEnter || k == Char('C')) {
      DrawItem(r, layout, menu.selection, c.highlight);
      r.prompt_exit_key = k == key::kEnter ? Key{} : key::kEsc;
      CursorOff(r.screen);
      return;
    } else if (k == Char('Q')) {
      QuitProgram(r, 1);
    } else if (k == key::kEsc) {
      if (ConfirmQuit(r, c)) QuitProgram(r, 1);
      layout = DrawListScreen(r, menu, c);
    } else {
      menu.selection = uint8_t(MoveSelection(layout, n, menu.selection, k));
    }
    DrawItem(r, layout, menu.selection, c.highlight);
  }
}

}  // namespace bindery
