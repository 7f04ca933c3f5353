#include "launch/program_menu.h"

#include <string>
#include <vector>

#include "book/decoder.h"
#include "launch/exec_front_end.h"
#include "launch/program_entry.h"
#include "platform/signals.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

namespace {

constexpr std::string_view kMenuHint =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
constexpr std::string_view kReturnPrompt = "Press any key to return to text viewer";
constexpr int kMessageFg = 14, kMessageBg = 0;  // yellow on black

int FirstVisible(const Reader& r) { return r.view.top_line; }
int LastVisible(const Reader& r) { return int(r.view.top_line) + int(r.view.screen_rows) - 3; }

bool IsEntryLine(const Reader& r, int n) {
  if (n < 1 || n > r.LineCount()) return false;
  std::string text;
  const LineKind kind = DecodeLine(r.book, n, true, text);
  return IsProgramEntry(text, kind);
}

// Paints the whole row of line `at` in the highlight colour.
void Highlight(Reader& r, int at) {
  const int row = at - FirstVisible(r) + 2;
  const uint8_t attr = IsColour(r.screen) ? MakeAttr(0, 3) : MakeAttr(0, 7);
  SetAttrAt(r.screen, 1, row, attr, r.con().Columns());
}

// Moves the highlight from line `at` to the next entry in direction dir,
// wrapping round the visible lines; returns the new line.
int StepHighlight(Reader& r, int at, int dir) {
  const int first = FirstVisible(r), last = LastVisible(r);
  if (at >= first && at <= last) RenderLine(r, at, at - first + 2);
  // At most one round of the visible lines, should no entry be left on them.
  for (int steps = 0; steps <= last - first; ++steps) {
    at += dir;
    if (at > last) at = first;
    if (at < first) at = last;
    if (IsEntryLine(r, at)) break;
  }
  Highlight(r, at);
  return at;
}

// The highlighted entry when the reader chose one with Enter or X, else 0.
int ChooseEntry(Reader& r) {
  const uint8_t hint_attr = IsColour(r.screen) ? MakeAttr(14, 4) : MakeAttr(0, 7);
  // The hint as far as the row holds it, never run on past the row.
  auto hint = [&] { WriteAt(r.screen, 1, r.view.screen_rows, hint_attr, FitColumns(kMenuHint, r.con().Columns())); };
  hint();
  int at = StepHighlight(r, FirstVisible(r) - 1, +1);
  // The text view beneath is drawn again at the new height; the hint goes on
  // its new bottom row, and an entry that a lower screen no longer shows
  // gives the highlight to the first one still visible.
  const LayoutScope layout = KeepLaidOut(r, [&] {
    hint();
    if (at <= LastVisible(r))
      Highlight(r, at);
    else
      at = StepHighlight(r, FirstVisible(r) - 1, +1);
  });
  for (;;) {
    Key k = FoldLetterCase(GetKey(r.screen));
    // The wheel steps through the entries as the arrows do; a click on an
    // entry runs it. A click on a line that is no entry does nothing.
    if (k.IsWheel()) k = k.name == KeyName::kWheelUp ? key::kUp : key::kDown;
    if (k.IsClick() && k.mods == 0 && k.row >= 2 && k.row < r.view.screen_rows) {
      const int line = FirstVisible(r) + k.row - 2;
      if (line <= LastVisible(r) && IsEntryLine(r, line)) return line;
    }
    if (k == key::kUp || k == key::kLeft) at = StepHighlight(r, at, -1);
    if (k == key::kDown || k == key::kRight) at = StepHighlight(r, at, +1);
    // Enter and X run the entry under the bar, Esc leaves without one.
    if (k == key::kEsc) return 0;
    if (k == key::kEnter || k == Char('X')) return IsEntryLine(r, at) ? at : 0;
  }
}

void ShowFailure(Reader& r, const ProgramEntry& e, int result) {
  ScreenSetup(r);
  std::vector<std::string> lines;
  if (result == exec_code::kNotFound) {
    lines = {e.upper_name + " not found.  Press any key."};
  } else if (result == exec_code::kNoMemory) {
    lines = {"Not enough memory to run program.", "Consider increasing the availability of",
             "either EMS memory or disk space on current drive.", "Press any key."};
  } else {
    lines = {"Cannot execute " + e.upper_name + "   Press any key."};
  }
  auto show = [&] {
    FillRect(r.screen, 1, 1, r.con().Columns(), r.view.screen_rows, 7, 0, ' ');
    for (size_t i = 0; i < lines.size(); ++i)
      WriteCentredClipped(r.screen, 1, r.con().Columns(), 10 + int(i), kMessageFg, kMessageBg, lines[i]);
  };
  show();
  const LayoutScope layout = KeepLaidOut(r, show);
  GetAnyKey(r.screen);
}

}  // namespace

void LaunchEntry(Reader& r, LaunchState& st, std::string_view text) {
  const ProgramEntry entry = ParseProgramEntry(text);
  RestoreScreen(r);
  MoveCursor(r.screen, 1, 1);
  WriteAtCursor(r, "Executing " + entry.upper_name);
  MoveCursor(r.screen, 1, 2);

  const int result = RunProgram(r, st, entry);
  // A signal sent to the reader while the program ran ends it now that the
  // program has ended: no prompt, and no book screen shown again first.
  ThrowIfTerminationPending();
  if (result != exec_code::kRan) {
    TakeTerminalBack(r, st);
    ShowFailure(r, entry, result);
    return;
  }
  CursorOff(r.screen);
  if (!entry.no_pause) {
    // Asked below what the program left on the display where the back end
    // can; otherwise on the reader's own screen.
    const bool asked = st.terminal_handed_over &&
                       r.con().Backend().PauseWhileSuspended(kReturnPrompt, MakeAttr(kMessageFg, kMessageBg));
    TakeTerminalBack(r, st);
    if (!asked) {
      auto ask = [&] {
        WriteCentredClipped(r.screen, 1, r.con().Columns(), r.con().Rows(), kMessageFg, kMessageBg, kReturnPrompt);
      };
      ask();
      const LayoutScope layout = KeepLaidOut(r, ask);
      GetAnyKey(r.screen);
    }
  }
  TakeTerminalBack(r, st);
  // The terminal may have changed size while the program ran.
  ScreenSetup(r);
  DrawBars(r);
}

void ProgramMenu(Reader& r, LaunchState& st) {
  AutoScrollOff(r);
  std::vector<int> entries;
  for (int n = FirstVisible(r); n <= LastVisible(r); ++n)
    if (IsEntryLine(r, n)) entries.push_back(n);

  int chosen = 0;
  if (entries.size() == 1) chosen = entries.front();
  if (entries.size() >= 2) chosen = ChooseEntry(r);
  if (chosen != 0) LaunchEntry(r, st, DecodeLine(r.book, chosen, true));
  DrawBars(r);
  Redraw(r);
}

}  // namespace bindery
