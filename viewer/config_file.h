// The ConfigFile: one 69-byte record beside the executable carrying the
// position history, the bookmark, the scheme and how the reader was left.
#ifndef BINDERY_VIEWER_CONFIG_FILE_H_
#define BINDERY_VIEWER_CONFIG_FILE_H_

#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

inline constexpr size_t kConfigRecordSize = 69;

// /dir/name.ext -> /dir/name.CFG (a dot in a directory name is not an extension).
std::string ConfigFileName(std::string_view exe_path);
// Reads the file and asks to resume; true when a saved position was resumed.
bool LoadConfig(Reader& r);
void SaveConfig(Reader& r, int menu_quit_flag);

}  // namespace bindery

#endif  // BINDERY_VIEWER_CONFIG_FILE_H_
