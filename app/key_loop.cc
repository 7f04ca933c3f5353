#include "app/key_loop.h"

#include "launch/program_menu.h"
#include "menus/help_viewer.h"
#include "menus/info_box.h"
#include "menus/section_menu.h"
#include "output/print.h"
#include "output/send_to_file.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/colours.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

namespace {

void QuitPrompt(Reader& r) {
  Console& con = r.con();
  auto ask = [&] {
    const int status = r.view.screen_rows;
    MoveCursor(r.screen, 1, status);
    con.SetTextAttr(0x07);
    WriteAtCursor(r, "  Quit? (Y/N) Y  ");
    MoveCursor(r.screen, CursorColumn(r.screen) - 3, status);
  };
  ask();
  CursorOn(r.screen);
  const LayoutScope layout = KeepLaidOut(r, ask);
  if (ReadAnswer(r, "YN", 'Y', 'N') == 'Y') QuitProgram(r, 0);
  CursorOff(r.screen);
  UseTextColour(r);
  DrawBars(r);
}

void HandleExtended(Reader& r, uint8_t code) {
  switch (code) {
    case scan::kUp:
      if (r.view.top_line > 1) {
        r.nav.scroll_down = false;
        ScrollUpOne(r);
      }
      break;
    case scan::kDown:
      r.nav.scroll_down = true;
      ScrollDownOne(r);
      break;
    case scan::kLeft:
      if (r.view.h_offset > 0) {
        --r.view.h_offset;
        Redraw(r);
      }
      break;
    case scan::kRight:
      if (r.view.h_offset <= kLastRightShiftFrom) {
        ++r.view.h_offset;
        Redraw(r);
      }
      break;
    case scan::kPgDn: PageDown(r); break;
    case scan::kPgUp: PageUp(r); break;
    case scan::kHome:
    case scan::kCtrlPgUp: StartOfBook(r); break;
    case scan::kEnd:
    case scan::kShiftF3: EndOfBook(r); break;  // Ctrl-PgDn (76h) arrives as 56h
    case scan::kShiftF1: ShiftRight8(r); break;  // also Ctrl-Right (74h)
    case scan::kShiftTab:
    case scan::kDel: ShiftLeft8(r); break;  // also Ctrl-Left (73h)
    case scan::kAltC: NextColourScheme(r); break;
    case scan::kF1: HelpViewer(r); break;
    default: break;
  }
}

void HandlePlain(Session& r, uint8_t code) {
  const Book& b = r.book;
  switch (code) {
    case 'I': InfoBox(r); break;
    case 'F': Find(r, r.search); break;
    case 'R':
    case ch::kCtrlL:
      if (!r.search.search_text.empty()) {
        r.search.repeat_search = true;
        Find(r, r.search);
        r.search.repeat_search = false;
      }
      break;
    case 'T':
      if (b.OutputLevel() == 2 || b.OutputLevel() == 3) SendToFile(r, r.range, r.send);
      break;
    case 'P':
      if (b.OutputLevel() >= 1 && b.OutputLevel() <= 3) Print(r, r.range, r.print);
      break;
    case 'M':
      if (b.SectionCount() > 1) {
        PushHistory(r);
        SectionMenu(r, r.menu);
      }
      break;
    case 'X': ProgramMenu(r, r.launch); break;
    case 'H': HelpViewer(r); break;
    case 'B': StartOrDropMarking(r); break;
    case '+': NextSection(r); break;
    case '-': PreviousSection(r); break;
    case ' ': r.nav.auto_scroll = !r.nav.auto_scroll; break;
    case ch::kTab: ShiftRight8(r); break;
    case 'S': r.nav.bookmark = CurrentPosition(r); break;
    case ch::kCtrlS: GoToBookmark(r); break;
    case ch::kCtrlZ:
      // Stopped as a shell job; the screen comes back as it is now.
      r.con().Present();
      r.con().Backend().StopForShell();
      break;
    case ch::kBackspace:
      if (r.nav.history_count > 0) {
        AutoScrollOff(r);
        GoBack(r);
        Redraw(r);
      }
      break;
    case ch::kEsc:
      if (b.SectionCount() <= 1)
        QuitPrompt(r);
      else
        SectionMenu(r, r.menu);
      break;
    default:
      if (code >= '1' && code <= '9') {
        r.nav.auto_scroll = true;
        r.nav.auto_scroll_delay = uint16_t((code - '0') * 22);
      }
      break;
  }
}

}  // namespace

void KeyLoop(Session& r) {
  const LayoutScope layout = KeepLaidOut(r, [&r] { LayOutTextView(r); });
  for (;;) {
    // Between steps the pause sleeps in the kernel; a key ends it early and is
    // handled before the next step.
    while (r.nav.auto_scroll && !KeyWaiting(r.screen)) {
      if (r.nav.scroll_down)
        ScrollDownOne(r);
      else
        ScrollUpOne(r);
      UpdateCounters(r);
      if (!r.nav.auto_scroll) break;
      r.con().Pause(r.nav.auto_scroll_delay);
    }
    const uint8_t code = GetKey(r.screen);
    if (!HandleKey(r, Key{code, r.screen.extended_key})) return;
  }
}

bool HandleKey(Session& r, Key k) {
  // Extended codes are upper-cased too, so several keys share an action.
  uint8_t code = UpperCase(k.code);
  bool extended = k.extended;
  if (extended && code == scan::kF10) {
    extended = false;
    code = 'M';
  } else if (!extended && code == ch::kEnter) {
    code = 'R';
  }
  r.screen.extended_key = extended;
  if (extended)
    HandleExtended(r, code);
  else
    HandlePlain(r, code);
  UpdateCounters(r);
  return extended || code != 'Q';
}

}  // namespace bindery
