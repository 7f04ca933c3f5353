#include "menus/info_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

// The box of a book whose lines fit it: columns 8 to 72, rows 6 to 20 of an
// 80 x 25 screen, the lines centred between columns 10 and 70. A wider line
// widens it, evenly to both sides, as far as the screen's edges. A narrower
// screen narrows it (the lines are cut to what it holds), and a lower one
// moves it up, centred in the rows there are.
constexpr int kTop = 6, kBottom = 20;
constexpr int kBoxRows = kBottom - kTop + 1;
constexpr int kLeastTextWidth = 61;
constexpr int kWidestLine = 76;
// Frame and a blank column inside it, on either side.
constexpr int kBoxMargin = 2;

}  // namespace

void InfoBox(Reader& r) {
  AutoScrollOff(r);
  Screen& s = r.screen;
  const bool colour = IsColour(s);
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  const int count = std::clamp(r.book.InfoLineCount(), 0, kMaxInfoLines);
  auto open = [&] {
    const int columns = r.con().Columns(), rows = r.con().Rows();
    const int widest_fit = std::min(kWidestLine, columns - 2 * kBoxMargin);
    std::vector<std::string> lines;
    int widest = 0;
    for (int i = 1; i <= count; ++i) {
      lines.emplace_back(FitColumns(r.book.InfoText(i), std::max(widest_fit, 1)));
      widest = std::max(widest, TextColumns(lines.back()));
    }
    const int text_width = std::min(std::max(widest, kLeastTextWidth), widest_fit);
    const int box_width = text_width + 2 * kBoxMargin;
    const int left = (columns - box_width) / 2 + 1;
    const int right = left + box_width - 1;
    const int top = rows >= kBottom ? kTop : std::max(1, (rows - kBoxRows) / 2 + 1);
    OpenWindow(s, left, top, right, top + kBoxRows - 1, fg, bg, 1);
    for (int i = 1; i <= count; ++i)
      WriteCentredClipped(s, left + kBoxMargin, right - kBoxMargin, top + 1 + i, fg, bg, lines[size_t(i - 1)]);
  };
  open();
  r.con().SetTextAttr(MakeAttr(fg, bg));
  {
    // After a resize the screen beneath is laid out afresh: the box saves
    // that instead of the picture it covered before, which no longer fits.
    const LayoutScope layout = KeepLaidOut(r, [&] {
      DiscardWindow(s);
      open();
    });
    GetAnyKey(s);  // the key only closes the box
  }
  CloseWindow(s);
  UseTextColour(r);
}

}  // namespace bindery
