// The run's screen set-up and its orderly end, which start-up, the commands
// that hand the terminal to a program, and the quit paths share.
#ifndef BINDERY_VIEWER_SESSION_H_
#define BINDERY_VIEWER_SESSION_H_

#include "viewer/reader.h"

namespace bindery {

// Takes the display's current height (a program may have run, the terminal
// may have been resized), sets up the keyboard and hides the cursor. Draws
// nothing.
void ScreenSetup(Reader& r);
// Clears the screen in the attribute the run started with, the cursor shown
// at the top left; the terminal itself is given back by the entry point.
void RestoreScreen(Reader& r);
// SaveConfig(flag), RestoreScreen, then throws ProgramExit{0}.
[[noreturn]] void QuitProgram(Reader& r, int menu_quit_flag);
// The end when a signal asked for it: the ConfigFile saved as Q saves it,
// unless the run ended before its first page or menu (then the file stays as
// it was: a position the reader never saw is not the latest), and the screen
// restored. The caller then gives the terminal back and ends by the signal.
void EndAfterSignal(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_SESSION_H_
