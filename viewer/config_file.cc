#include "viewer/config_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "book/crc32.h"
#include "platform/files.h"
#include "screen/windows.h"
#include "viewer/colours.h"
#include "viewer/dialogue.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

using Record = std::array<uint8_t, kConfigRecordSize>;

constexpr size_t kMenuQuitAt = 0;
constexpr size_t kHistoryCountAt = 1;
constexpr size_t kHistoryAt = 2;
constexpr size_t kBookmarkAt = 62;
constexpr size_t kSchemeAt = 68;
constexpr uint8_t kQuestionAttr = 0x0E;

uint16_t Word(const Record& rec, size_t at) { return uint16_t(rec[at] | (rec[at + 1] << 8)); }

void PutWord(Record& rec, size_t at, uint16_t v) {
  rec[at] = uint8_t(v & 0xFF);
  rec[at + 1] = uint8_t(v >> 8);
}

PositionRecord GetPosition(const Record& rec, size_t at) {
  // The word between is the lines above the top line, which follows from it.
  return PositionRecord{Word(rec, at), Word(rec, at + 4)};
}

void PutPosition(Record& rec, size_t at, const PositionRecord& p) {
  PutWord(rec, at, p.top_line);
  PutWord(rec, at + 2, p.top_line == 0 ? 0 : uint16_t(p.top_line - 1));
  PutWord(rec, at + 4, uint16_t(p.h_offset & 0xFF));  // the offset is a byte while viewing
}

// A file the reader may use: never the program file itself, whatever its name.
bool UsablePath(const Reader& r, const std::string& path) {
  if (path.empty()) return false;
  return r.startup.exe_path.empty() || !SameFile(path, r.startup.exe_path);
}

// A whole record from the file, or nothing (absent, unreadable, too short).
std::optional<Record> ReadRecord(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return std::nullopt;
  Record rec{};
  in.read(reinterpret_cast<char*>(rec.data()), std::streamsize(rec.size()));
  if (in.gcount() != std::streamsize(rec.size())) return std::nullopt;
  return rec;
}

enum class Saved { kWritten, kLeftAlone, kCannotWrite };

// What keeps the record from being written to path, if anything. Only a file
// holding exactly one record is ours to replace: anything else may be a file
// of the user's, and is left as it is.
std::optional<Saved> Obstacle(const std::string& path) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) return Saved::kCannotWrite;
  if (exists) {
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size != kConfigRecordSize) return Saved::kLeftAlone;
  }
  return std::nullopt;
}

Saved WriteRecord(const std::string& path, const Record& rec) {
  if (std::optional<Saved> obstacle = Obstacle(path)) return *obstacle;
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  if (!out) return Saved::kCannotWrite;
  out.write(reinterpret_cast<const char*>(rec.data()), std::streamsize(rec.size()));
  out.close();
  return out ? Saved::kWritten : Saved::kCannotWrite;
}

// The record in the state directory, written whole (a private file, replaced
// atomically) so that it is never seen half written.
Saved WriteStateRecord(const std::string& path, const Record& rec) {
  if (std::optional<Saved> obstacle = Obstacle(path)) return *obstacle;
  // A state directory holds where the user was in what: nobody else's business.
  if (!CreatePrivateDirectories(DirectoryOf(path))) return Saved::kCannotWrite;
  return WriteFileAtomically(path, std::vector<uint8_t>(rec.begin(), rec.end()), 0600) ? Saved::kWritten
                                                                                      : Saved::kCannotWrite;
}

bool AskToResume(Reader& r) {
  auto ask = [&r] {
    WriteCentred(r, 1, 80, r.view.screen_rows / 2, kQuestionAttr, "Continue where you left off last time? (Y/N)");
  };
  ask();
  // The question stands alone on the cleared screen, in its middle at any height.
  const LayoutScope layout = KeepLaidOut(r, [&r, ask] {
    FillRect(r.screen, 1, 1, kScreenColumns, r.view.screen_rows, 7, 0, ' ');
    ask();
  });
  return ReadAnswer(r, "YN", 0, 'N') == 'Y';
}

}  // namespace

std::string StateConfigFileName(std::string_view exe_path, std::string_view state_directory) {
  if (state_directory.empty()) return "";
  std::string state(state_directory);
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x",
                unsigned(Crc32(reinterpret_cast<const uint8_t*>(exe_path.data()), exe_path.size())));
  return state + kDirectorySeparator + "bindery" + kDirectorySeparator + FileStem(std::string(exe_path)) + "-" +
         hash + ".CFG";
}

bool LoadConfig(Reader& r) {
  // No whole record is as if there were none.
  std::optional<Record> found;
  if (UsablePath(r, r.startup.config_path)) found = ReadRecord(r.startup.config_path);
  if (!found && UsablePath(r, r.startup.state_config_path)) found = ReadRecord(r.startup.state_config_path);
  if (!found) return false;
  const Record& rec = *found;

  NavState& nav = r.nav;
  // The reader never writes more than ten; a larger count from an edited file
  // would reach past the table.
  nav.history_count = std::min<uint8_t>(rec[kHistoryCountAt], uint8_t(nav.history.size()));
  for (size_t i = 0; i < nav.history.size(); ++i) nav.history[i] = GetPosition(rec, kHistoryAt + 6 * i);
  r.book.SetSchemeNumber(rec[kSchemeAt]);
  nav.bookmark = GetPosition(rec, kBookmarkAt);
  ApplyStartupColours(r);
  ChoosePromptAttr(r);  // it follows the scheme the reader chose last time

  bool resume = false;
  if (rec[kMenuQuitAt] == 0) resume = AskToResume(r);
  if (resume && nav.history_count > 0) GoBack(r);
  return resume;
}

void SaveConfig(Reader& r, int menu_quit_flag) {
  const bool beside = UsablePath(r, r.startup.config_path);
  const bool state = UsablePath(r, r.startup.state_config_path);
  if (!beside && !state) return;
  PushHistory(r);
  Record rec{};
  rec[kMenuQuitAt] = uint8_t(menu_quit_flag ? 1 : 0);
  rec[kHistoryCountAt] = uint8_t(r.nav.history.size());
  for (size_t i = 0; i < r.nav.history.size(); ++i) PutPosition(rec, kHistoryAt + 6 * i, r.nav.history[i]);
  PutPosition(rec, kBookmarkAt, r.nav.bookmark);
  rec[kSchemeAt] = r.book.SchemeNumber();

  Saved saved = beside ? WriteRecord(r.startup.config_path, rec) : Saved::kCannotWrite;
  if (saved == Saved::kCannotWrite && state) saved = WriteStateRecord(r.startup.state_config_path, rec);
  // An unwritable place is not worth a message at exit.
}

}  // namespace bindery
