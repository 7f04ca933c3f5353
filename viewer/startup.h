// The program's spine: start-up, the main procedure and the orderly end.
#ifndef BINDERY_VIEWER_STARTUP_H_
#define BINDERY_VIEWER_STARTUP_H_

#include <string>
#include <vector>

#include "viewer/reader.h"

namespace bindery {

// Start-up up to and including the first screen. args are the command-line
// arguments after the program name. Returns false when the program must end
// at once (an invalid colour argument, message already written).
bool Startup(Reader& r, const std::vector<std::string>& args);
// Start-up, KeyLoop, SaveConfig(0), RestoreScreen. Returns the exit code.
int MainProcedure(Reader& r, const std::vector<std::string>& args);
void ScreenSetup(Reader& r);
// Trims the section names and pads them to the longest, so the section menu
// can show them as cells of equal width; start-up does it once.
void PadSectionNames(Reader& r);
void RestoreScreen(Reader& r);
// SaveConfig(flag), RestoreScreen, then throws ProgramExit{0}.
[[noreturn]] void QuitProgram(Reader& r, int menu_quit_flag);
// The end when a signal asked for it: the ConfigFile saved as Q saves it,
// unless the run ended before its first page or menu (then the file stays as
// it was: a position the reader never saw is not the latest), and the screen
// restored. The caller then gives the terminal back and ends by the signal.
void EndAfterSignal(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_STARTUP_H_
