#include "viewer/navigation.h"

#include <algorithm>

#include "launch/program_menu.h"
#include "menus/help_viewer.h"
#include "menus/section_menu.h"
#include "output/marking.h"
#include "output/print.h"
#include "output/send_to_file.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "search/find.h"
#include "viewer/colours.h"
#include "viewer/info_box.h"
#include "viewer/render.h"
#include "viewer/startup.h"

namespace bindery {

namespace {

constexpr int kMaxHOffset = 193;
constexpr int kHistorySize = 10;

int Rows(const Reader& r) { return r.view.screen_rows; }
int LastTopInWindow(const Reader& r) { return int(r.view.top_line) + Rows(r) - 3; }

bool ValidForRecall(const Reader& r, const PositionRecord& p) {
  return p.top_line != 0 && p.top_line <= r.LineCount();
}

void MoveTo(Reader& r, const PositionRecord& p) {
  SetTopLine(r, p.top_line);
  r.view.h_offset = uint8_t(std::min<int>(p.h_offset, kMaxHOffset));
}

void QuitPrompt(Reader& r) {
  Console& con = r.con();
  auto ask = [&] {
    const int status = Rows(r);
    MoveCursor(r.screen, 1, status);
    con.SetTextAttr(0x07);
    WriteAtCursor(r, "  Quit? (Y/N) Y  ");
    MoveCursor(r.screen, CursorColumn(r.screen) - 3, status);
  };
  ask();
  CursorOn(r.screen);
  const LayoutScope layout = KeepLaidOut(r, ask);
  for (;;) {
    const uint8_t k = UpperCase(GetKey(r.screen));
    // A function key is never an answer, even when its scan code happens to
    // equal a letter's code (Shift-F6 would otherwise read as Y).
    if (r.screen.extended_key) continue;
    if (k == ch::kEnter || k == 'Y') QuitProgram(r, 0);
    if (k == ch::kEsc || k == 'N') break;
  }
  CursorOff(r.screen);
  UseTextColour(r);
  DrawBars(r);
}

void GoToBookmark(Reader& r) {
  if (!ValidForRecall(r, r.nav.bookmark)) return;
  AutoScrollOff(r);
  PushHistory(r);
  MoveTo(r, r.nav.bookmark);
  Redraw(r);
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
      if (r.view.h_offset <= 185) {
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

void HandlePlain(Reader& r, uint8_t code) {
  const Book& b = r.book;
  switch (code) {
    case 'I': InfoBox(r); break;
    case 'F': Find(r); break;
    case 'R':
    case ch::kCtrlL:
      if (!r.search.search_text.empty()) {
        r.search.repeat_search = true;
        Find(r);
        r.search.repeat_search = false;
      }
      break;
    case 'T':
      if (b.OutputLevel() == 2 || b.OutputLevel() == 3) SendToFile(r);
      break;
    case 'P':
      if (b.OutputLevel() >= 1 && b.OutputLevel() <= 3) Print(r);
      break;
    case 'M':
      if (b.SectionCount() > 1) {
        PushHistory(r);
        SectionMenu(r);
      }
      break;
    case 'X': ProgramMenu(r); break;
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
        SectionMenu(r);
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

void KeyLoop(Reader& r) {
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

bool HandleKey(Reader& r, Key k) {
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

void ScrollUpOne(Reader& r) {
  if (r.view.top_line <= 1) {
    AutoScrollOff(r);
    r.nav.scroll_down = true;
    return;
  }
  ScrollTextWindow(r, true);
  SetTopLine(r, uint16_t(r.view.top_line - 1));
  ExtendMark(r);
  if (r.mark.marking_live)
    Redraw(r);
  else
    RenderLine(r, r.view.top_line, 2);
}

void ScrollDownOne(Reader& r) {
  if (LastTopInWindow(r) >= r.LineCount()) {
    AutoScrollOff(r);
    r.nav.scroll_down = false;
    return;
  }
  const MarkedBlock before = r.mark;
  SetTopLine(r, uint16_t(r.view.top_line + 1));
  ExtendMark(r);
  ScrollTextWindow(r, false);
  RenderLine(r, LastTopInWindow(r), Rows(r) - 1);
  // A block above its anchor shrinks as the window moves down.
  RedrawMarkChanges(r, before);
}

void ScrollTextWindow(Reader& r, bool down) {
  UseTextColour(r);
  r.con().ScrollRows(2, Rows(r) - 1, down ? -1 : +1);
  if (r.colours.blink_class == 2) BlinkOff(r);
}

void ShiftLeft8(Reader& r) {
  r.view.h_offset = r.view.h_offset > 7 ? uint8_t(r.view.h_offset - 8) : 0;
  Redraw(r);
}

void ShiftRight8(Reader& r) {
  if (r.view.h_offset > 185) return;
  r.view.h_offset = uint8_t(r.view.h_offset + 8);
  Redraw(r);
}

void PageDown(Reader& r) {
  if (LastTopInWindow(r) < r.LineCount()) {
    r.nav.scroll_down = true;
    SetTopLine(r, uint16_t(r.view.top_line + Rows(r) - 3));
    ExtendMark(r);
    Redraw(r);
  } else {
    AutoScrollOff(r);
    r.nav.scroll_down = false;
  }
}

void PageUp(Reader& r) {
  if (r.view.top_line > 1) {
    r.nav.scroll_down = false;
    if (r.view.top_line < Rows(r) - 2)
      SetTopLine(r, 1);
    else
      SetTopLine(r, uint16_t(r.view.top_line - (Rows(r) - 3)));
    ExtendMark(r);
    Redraw(r);
  } else {
    AutoScrollOff(r);
    r.nav.scroll_down = true;
  }
}

void StartOfBook(Reader& r) {
  r.nav.scroll_down = true;
  AutoScrollOff(r);
  SetTopLine(r, 1);
  ExtendMark(r);
  Redraw(r);
}

void EndOfBook(Reader& r) {
  if (Rows(r) - 2 >= r.LineCount()) return;
  AutoScrollOff(r);
  r.nav.scroll_down = false;
  SetTopLine(r, uint16_t(r.LineCount() - (Rows(r) - 3)));
  ExtendMark(r);
  Redraw(r);
}

void NextSection(Reader& r) {
  const int starts = r.book.SectionStartCount();
  if (starts == 0) return;
  AutoScrollOff(r);
  r.nav.scroll_down = true;
  CurrentSectionStart(r);
  if (r.nav.current_section_index < starts) {
    SetTopLine(r, r.book.SectionStart(r.nav.current_section_index + 1));
    ExtendMark(r);
    Redraw(r);
  }
}

void PreviousSection(Reader& r) {
  AutoScrollOff(r);
  r.nav.scroll_down = true;
  if (r.book.SectionStartCount() <= 1) {
    SetTopLine(r, 1);
  } else {
    const uint16_t start = CurrentSectionStart(r);
    const int k = r.nav.current_section_index;
    if (r.view.top_line != start)
      SetTopLine(r, start);
    else if (k > 1)
      SetTopLine(r, r.book.SectionStart(k - 1));
  }
  ExtendMark(r);
  Redraw(r);
}

void SetTopLine(Reader& r, uint16_t line) {
  r.view.top_line = line;
  r.view.lines_above = uint16_t(line - 1);
}

void PushHistory(Reader& r) {
  NavState& nav = r.nav;
  if (nav.history_count > 0 && nav.history[0].top_line == r.view.top_line) return;
  nav.history_count = uint8_t(std::min<int>(nav.history_count + 1, kHistorySize));
  for (int i = nav.history_count - 1; i >= 1; --i) nav.history[size_t(i)] = nav.history[size_t(i - 1)];
  nav.history[0] = CurrentPosition(r);
}

void GoBack(Reader& r) {
  NavState& nav = r.nav;
  nav.history_count = uint8_t(std::min<int>(nav.history_count, kHistorySize));
  if (nav.history_count == 0) return;
  const PositionRecord saved = nav.history[0];
  // The position being left joins the list, so going back again returns to it.
  if (nav.history[size_t(nav.history_count - 1)].top_line != r.view.top_line) {
    nav.history_count = uint8_t(std::min<int>(nav.history_count + 1, kHistorySize));
    nav.history[size_t(nav.history_count - 1)] = CurrentPosition(r);
  }
  for (int i = 1; i < nav.history_count; ++i) nav.history[size_t(i - 1)] = nav.history[size_t(i)];
  nav.history[size_t(nav.history_count - 1)] = saved;
  if (ValidForRecall(r, saved)) MoveTo(r, saved);
}

uint16_t CurrentSectionStart(Reader& r) {
  const int starts = r.book.SectionStartCount();
  if (starts == 0) {
    r.nav.current_section_index = 0;
    return 1;
  }
  int k = 1;
  for (int i = 1; i <= starts; ++i)
    if (r.book.SectionStart(i) <= r.view.top_line) k = i;
  r.nav.current_section_index = uint16_t(k);
  return r.book.SectionStart(k);
}

uint16_t CurrentSectionEnd(Reader& r) {
  const int starts = r.book.SectionStartCount();
  const int lines = r.LineCount();
  if (starts == 0) return uint16_t(lines);
  CurrentSectionStart(r);
  const int k = r.nav.current_section_index;
  if (k < starts) return uint16_t(std::min(int(r.book.SectionStart(k + 1)) - 1, lines));
  return uint16_t(lines);
}

void AutoScrollOff(Reader& r) { r.nav.auto_scroll = false; }

PositionRecord CurrentPosition(const Reader& r) {
  return PositionRecord{r.view.top_line, uint16_t(r.view.top_line - 1), r.view.h_offset};
}

}  // namespace bindery
