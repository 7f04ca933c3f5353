// The help screen: HELP.DOC shown over the text, and where that file is
// found.
#ifndef BINDERY_MENUS_HELP_VIEWER_H_
#define BINDERY_MENUS_HELP_VIEWER_H_

#include <string>

#include "viewer/reader.h"

namespace bindery {

// H and F1: the first screenful of the file found at start-up, read afresh
// each time (UTF-8 or code page 437), on a framed panel; any key closes it and
// the viewer screen is drawn again. When there is no file or it cannot be
// read, the status row says so until a key, and only the bars are redrawn.
// Automatic scrolling stops either way.
void HelpViewer(Reader& r);
// Looks for HELP.DOC, then help.doc, in the current directory, then in the
// book's own (where its author put the book's help, whichever folder the
// book is started from), then in each directory along PATH, then where an
// installation puts it (below); the absolute path of the first regular
// file, or "" when there is none.
std::string FindHelpFile(const std::string& book_dir);
// The same search from current_dir, then book_dir (when it is not ""),
// along a PATH list. An empty entry is skipped (it is current_dir, already
// searched); a relative one is taken from current_dir.
std::string FindHelpFile(const std::string& current_dir, const std::string& path_list,
                         const std::string& book_dir = "");
// The same search in bindery/ under each directory of an XDG_DATA_DIRS list
// (the installed help beside the sample manuscript, in /usr/share/bindery
// or /usr/local/share/bindery); an empty list is the standard one,
// "/usr/local/share:/usr/share" (none on Windows). Relative entries are
// skipped, as that standard says.
std::string FindInstalledHelpFile(const std::string& data_dirs);

}  // namespace bindery

#endif  // BINDERY_MENUS_HELP_VIEWER_H_
