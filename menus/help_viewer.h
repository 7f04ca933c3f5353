#ifndef BINDERY_MENUS_HELP_VIEWER_H_
#define BINDERY_MENUS_HELP_VIEWER_H_

#include <string>

#include "viewer/reader.h"

namespace bindery {

// H and F1: the first screenful of HELP.DOC, read afresh each time, on a
// framed panel; any key closes it and the viewer screen is drawn again. When
// the file cannot be read the status row says so and only the bars are redrawn.
void HelpViewer(Reader& r);
// Looks for HELP.DOC in the current directory, then along PATH; the full path
// or "" when not found.
std::string FindHelpFile();
// The same search from current_dir along a ':'-separated directory list.
std::string FindHelpFile(const std::string& current_dir, const std::string& path_list);

}  // namespace bindery

#endif  // BINDERY_MENUS_HELP_VIEWER_H_
