#include "app/key_loop.h"

#include <optional>

#include "app/key_table.h"
#include "launch/program_menu.h"
#include "menus/help_viewer.h"
#include "menus/info_box.h"
#include "menus/note_box.h"
#include "menus/section_menu.h"
#include "output/print.h"
#include "output/send_to_file.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/colours.h"
#include "viewer/dialogue.h"
#include "viewer/links.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

namespace {

// A link leads inside the book, to a note shown over the text, or outside,
// where the book never goes by itself: it shows the address to copy.
void FollowLink(Session& r, int k) {
  const UnicodeLink& link = BookLinks(r)[size_t(k)];
  switch (link.kind) {
    case UnicodeLink::kInside: GoToLinkTarget(r, k); break;
    case UnicodeLink::kNote: NoteBox(r, int(link.target_line)); break;
    case UnicodeLink::kOutside: ShowMessage(r, "Outside the book: " + link.address); break;
  }
}

void QuitPrompt(Session& r) {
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

// What a command of the text view does; `k` is the key that chose it.
void Run(Session& r, Command command, Key k) {
  const Book& b = r.book;
  switch (command) {
    case Command::kLineUp:
      if (r.view.top_line > 1) {
        r.nav.scroll_down = false;
        ScrollUpOne(r);
      }
      break;
    case Command::kLineDown:
      r.nav.scroll_down = true;
      ScrollDownOne(r);
      break;
    case Command::kPageUp: PageUp(r); break;
    case Command::kPageDown: PageDown(r); break;
    case Command::kStartOfBook: StartOfBook(r); break;
    case Command::kEndOfBook: EndOfBook(r); break;
    case Command::kNextSection: NextSection(r); break;
    case Command::kPreviousSection: PreviousSection(r); break;
    case Command::kColumnLeft:
      if (r.view.h_offset > 0) {
        --r.view.h_offset;
        Redraw(r);
      }
      break;
    case Command::kColumnRight:
      if (r.view.h_offset <= kLastRightShiftFrom) {
        ++r.view.h_offset;
        Redraw(r);
      }
      break;
    case Command::kShiftLeft8: ShiftLeft8(r); break;
    case Command::kShiftRight8: ShiftRight8(r); break;
    case Command::kToggleAutoScroll: r.nav.auto_scroll = !r.nav.auto_scroll; break;
    case Command::kAutoScrollSpeed:
      r.nav.auto_scroll = true;
      r.nav.auto_scroll_delay = uint16_t((k.ch - U'0') * 22);
      break;
    case Command::kSectionMenu:
      if (b.SectionCount() > 1) {
        PushHistory(r);
        SectionMenu(r, r.menu);
      }
      break;
    case Command::kMenuOrQuit:
      if (b.SectionCount() <= 1)
        QuitPrompt(r);
      else
        SectionMenu(r, r.menu);
      break;
    case Command::kSetBookmark: r.nav.bookmark = CurrentPosition(r); break;
    case Command::kGoToBookmark: GoToBookmark(r); break;
    case Command::kGoBack:
      if (r.nav.history_count > 0) {
        AutoScrollOff(r);
        GoBack(r);
        Redraw(r);
      }
      break;
    case Command::kFind: Find(r, r.search); break;
    case Command::kRepeatFind:
      if (!r.search.search_text.empty()) {
        r.search.repeat_search = true;
        Find(r, r.search);
        r.search.repeat_search = false;
      }
      break;
    case Command::kNextLink: ChooseLink(r, true); break;
    case Command::kPreviousLink: ChooseLink(r, false); break;
    case Command::kFollowLink:
      if (const int link = ChosenLink(r); link >= 0) {
        FollowLink(r, link);
      } else if (!r.search.search_text.empty()) {
        r.search.repeat_search = true;
        Find(r, r.search);
        r.search.repeat_search = false;
      }
      break;
    case Command::kMark: StartOrDropMarking(r); break;
    case Command::kSendToFile:
      if (b.OutputLevel() == 2 || b.OutputLevel() == 3) SendToFile(r, r.range, r.send);
      break;
    case Command::kPrint:
      if (b.OutputLevel() >= 1 && b.OutputLevel() <= 3) Print(r, r.range, r.print);
      break;
    case Command::kProgramMenu: ProgramMenu(r, r.launch); break;
    case Command::kInfoBox: InfoBox(r); break;
    case Command::kHelp: HelpViewer(r); break;
    case Command::kNextColourScheme: NextColourScheme(r); break;
    case Command::kQuit: break;  // the loop ends
    case Command::kStopForShell:
      // Stopped as a shell job; the screen comes back as it is now.
      r.con().Present();
      r.con().Backend().StopForShell();
      break;
  }
}

// The lines a notch of the wheel scrolls the text.
constexpr int kWheelLines = 3;

// A click of the left button in the text window: the cell (col, row), 1-based
// as the screen counts, on rows 2 to the last but one (a line of the book, or
// a blank row past its end), in any column of the screen. A click on a link's
// words follows it, as choosing it and pressing Enter does; anywhere else it
// does nothing, so that a click to bring the window forward moves nothing.
void ClickInText(Session& r, int col, int row) {
  const int link = LinkAt(r, row, col);
  if (link < 0) return;
  r.chosen_link = link;
  FollowLink(r, link);
}

// The mouse in the text view: the wheel scrolls as the arrow keys do, three
// lines a notch; a click of the left button on the text goes to ClickInText.
// Other buttons, and clicks on the title and status rows, do nothing.
void Mouse(Session& r, Key k) {
  if (k.IsWheel()) {
    const Command line = k.name == KeyName::kWheelUp ? Command::kLineUp : Command::kLineDown;
    for (int i = 0; i < kWheelLines; ++i) Run(r, line, k);
    return;
  }
  if (k.IsClick() && k.mods == 0 && k.row >= 2 && k.row < r.view.screen_rows) ClickInText(r, k.col, k.row);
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
    if (!HandleKey(r, GetKey(r.screen))) return;
  }
}

bool HandleKey(Session& r, Key k) {
  if (k.IsMouse()) {
    Mouse(r, k);
    UpdateCounters(r);
    return true;
  }
  const std::optional<Command> command = CommandFor(k);
  if (command) Run(r, *command, k);
  UpdateCounters(r);
  return command != Command::kQuit;
}

}  // namespace bindery
