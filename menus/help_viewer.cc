#include "menus/help_viewer.h"

namespace bindery {

// Placeholders until the menus land.
void HelpViewer(Reader&) {}
std::string FindHelpFile() { return ""; }

}  // namespace bindery
