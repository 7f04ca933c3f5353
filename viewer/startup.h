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

}  // namespace bindery

#endif  // BINDERY_VIEWER_STARTUP_H_
