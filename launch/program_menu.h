// X: the program menu over the entries among the visible lines, and the
// launch of one entry with its messages and the screen rebuilt afterwards.
#ifndef BINDERY_LAUNCH_PROGRAM_MENU_H_
#define BINDERY_LAUNCH_PROGRAM_MENU_H_

#include <string_view>

#include "launch/launch_state.h"
#include "viewer/reader.h"

namespace bindery {

// Finds the entries on screen: none, nothing runs; one, it runs at once;
// several, the reader picks one with the highlight bar (the arrows move it,
// Enter or X runs the entry, Esc leaves). Automatic scrolling stops. The bars
// and the text window are redrawn on return, showing the same page.
void ProgramMenu(Reader& r, LaunchState& st);

// Runs the entry in `text` (a decoded entry line, codes kept) on a screen
// cleared to the start-up colours under "Executing NAME", reports a failure
// on a cleared screen and waits for a key, or after a run waits unless the
// entry says -P; the reading screen (size, colours, cursor) is set up again
// afterwards, and the caller draws the text window (after a failure, the bars
// too). A signal that came while the program ran throws TerminationRequested
// once it ends; a book that cannot be brought back throws ProgramExit (see
// ExecWithSwap).
void LaunchEntry(Reader& r, LaunchState& st, std::string_view text);

}  // namespace bindery

#endif  // BINDERY_LAUNCH_PROGRAM_MENU_H_
