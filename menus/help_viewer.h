#ifndef BINDERY_MENUS_HELP_VIEWER_H_
#define BINDERY_MENUS_HELP_VIEWER_H_

#include <string>

#include "viewer/reader.h"

namespace bindery {

// H and F1: the first screenful of HELP.DOC.
void HelpViewer(Reader& r);
// Looks for HELP.DOC in the current directory, then along PATH; the full path
// or "" when not found.
std::string FindHelpFile();

}  // namespace bindery

#endif  // BINDERY_MENUS_HELP_VIEWER_H_
