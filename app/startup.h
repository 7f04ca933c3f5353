// The program's spine: start-up up to the first screen, the key loop, and the
// end that Q takes.
#ifndef BINDERY_APP_STARTUP_H_
#define BINDERY_APP_STARTUP_H_

#include <string>
#include <vector>

#include "app/session.h"

namespace bindery {

// Start-up up to and including the first screen (the text, or the section
// menu for a book of sections not resumed). args are the command-line
// arguments after the program name, which the entry point has checked: one
// argument is a colour scheme, any other number of them none.
void Startup(Session& r, const std::vector<std::string>& args);
// Start-up, KeyLoop, SaveConfig(0), RestoreScreen. Returns the exit code.
int MainProcedure(Session& r, const std::vector<std::string>& args);
// Trims the section names and pads them to the longest, so the section menu
// can show them as cells of equal width; start-up does it once. The names of
// a book whose menu is the long list stay as they are.
void PadSectionNames(Reader& r, MenuState& menu);

}  // namespace bindery

#endif  // BINDERY_APP_STARTUP_H_
