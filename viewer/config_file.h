// The ConfigFile: one record beside the executable carrying the position
// history, the bookmark, the scheme and how the reader was left. A book of
// the code page 437 layouts keeps the classic 69-byte record; a Unicode book
// keeps a record of its own (tagged, versioned, with 32-bit line numbers and
// a place inside the top line, so that it holds a position in any book it
// can have, at whatever width the book is shown). A record of the other
// kind, or a damaged one, is not obeyed.
// Where the book's directory cannot be written (an installed book, a
// read-only mount), the same record is kept in the user's state directory
// instead; a book that can write beside itself never touches that one.
#ifndef BINDERY_VIEWER_CONFIG_FILE_H_
#define BINDERY_VIEWER_CONFIG_FILE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// What a record carries between two runs.
struct ConfigRecord {
  bool menu_quit = false;  // the run ended from the section menu
  uint8_t scheme = 0;
  int history_count = 0;   // entries of the history in use, 0..10
  std::array<PositionRecord, 10> history{};  // the newest at [0]
  PositionRecord bookmark{};
};
// The record as a book of that kind keeps it: 69 bytes (kConfigRecordSize)
// for the code page 437 layouts, which always say ten entries and keep 16
// bits of a line number, or a Unicode book's 96 (kUnicodeConfigRecordSize).
std::vector<uint8_t> EncodeConfigRecord(const ConfigRecord& record, bool unicode);
// The record the first bytes of a file hold for a book of that kind, or
// nothing: too short, of the other kind, or (a Unicode book's) of a later
// version or damaged. Values a record may hold but a book may not (lines
// past its end, a scheme that does not exist) are left to the reader's
// checks when it uses them.
std::optional<ConfigRecord> DecodeConfigRecord(std::string_view bytes, bool unicode);

// Reads the record beside the book, else the one in the state directory, and
// asks to resume; true when a saved position was resumed.
bool LoadConfig(Reader& r);
// Writes the history (the view first), the bookmark, the scheme and whether
// the run ended from the section menu (menu_quit_flag 1, so the next run
// asks nothing). Beside the book when it may, else in the state directory.
// Each record is written whole, privately, to a new file renamed into
// place. A file in either place that is not a record (or an empty one) is
// the user's and is left alone; whatever keeps the record from beside the
// book sends it to the state directory.
void SaveConfig(Reader& r, int menu_quit_flag);
// Why neither place can take the record, as far as can be told before the
// run ends (a directory that cannot be written, a file there that is not
// the reader's), or "" when one can, or the caller keeps no record.
std::string ConfigSaveProblem(const Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_CONFIG_FILE_H_
