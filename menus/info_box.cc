#include "menus/info_box.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

void InfoBox(Reader& r) {
  AutoScrollOff(r);
  Screen& s = r.screen;
  const bool colour = IsColour(s);
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  auto open = [&] {
    OpenWindow(s, 8, 6, 72, 20, fg, bg, 1);
    const int count = std::min(r.book.InfoLineCount(), kMaxInfoLines);
    for (int i = 1; i <= count; ++i) WriteCentredClipped(s, 10, 70, i + 7, fg, bg, r.book.InfoLine(i));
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
    GetKey(s);  // the key only closes the box
  }
  CloseWindow(s);
  UseTextColour(r);
}

}  // namespace bindery
