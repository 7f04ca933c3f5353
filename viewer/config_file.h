// The ConfigFile: one 69-byte record beside the executable carrying the
// position history, the bookmark, the scheme and how the reader was left.
// Where the book's directory cannot be written (an installed book, a
// read-only mount), the same record is kept in the user's state directory
// instead; a book that can write beside itself never touches that one.
#ifndef BINDERY_VIEWER_CONFIG_FILE_H_
#define BINDERY_VIEWER_CONFIG_FILE_H_

#include <string>
#include <string_view>

#include "platform/files.h"
#include "viewer/reader.h"

namespace bindery {

// ConfigFileName (the record beside the book) and kConfigRecordSize are in
// platform/files.h: the bind tool needs them too, to remove a replaced
// book's record.
// Where a book keeps its record when its own directory cannot be written:
// STATE/bindery/NAME-HASH.CFG, STATE being the user's state directory
// (UserStateDirectory in platform/files.h). HASH (eight hex digits) is
// taken from the book's absolute path, so that two books of one name in two
// directories never share a record. "" when there is no state directory.
std::string StateConfigFileName(std::string_view exe_path, std::string_view state_directory);
// Reads the record beside the book, else the one in the state directory, and
// asks to resume; true when a saved position was resumed.
bool LoadConfig(Reader& r);
// Writes the history (the view first), the bookmark, the scheme and whether
// the run ended from the section menu (menu_quit_flag 1, so the next run
// asks nothing). Beside the book when it may, else in the state directory.
// A file of another size in either place is the user's and is left alone; a
// place that cannot be written is passed over in silence: the run is ending.
void SaveConfig(Reader& r, int menu_quit_flag);

}  // namespace bindery

#endif  // BINDERY_VIEWER_CONFIG_FILE_H_
