#include "viewer/config_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

constexpr uint8_t kQuestionAttr = 0x0E;
constexpr int kHistorySize = int(std::tuple_size_v<decltype(ConfigRecord::history)>);

// The classic record.
constexpr size_t kMenuQuitAt = 0;
constexpr size_t kHistoryCountAt = 1;
constexpr size_t kHistoryAt = 2;
constexpr size_t kBookmarkAt = 62;
constexpr size_t kSchemeAt = 68;

// A Unicode book's record: its tag, then the fields, then positions of
// eight bytes each.
constexpr uint8_t kUnicodeRecordVersion = 1;
constexpr size_t kUVersionAt = 4;
constexpr size_t kUMenuQuitAt = 5;
constexpr size_t kUSchemeAt = 6;
constexpr size_t kUHistoryCountAt = 7;
constexpr size_t kUHistoryAt = 8;
constexpr size_t kUBookmarkAt = 88;
constexpr size_t kUPositionSize = 8;

uint32_t Get(std::string_view rec, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(rec[at + size_t(i)]);
  return v;
}

void Put(std::vector<uint8_t>& rec, size_t at, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) rec[at + size_t(i)] = uint8_t(v >> (8 * i));
}

PositionRecord GetClassicPosition(std::string_view rec, size_t at) {
  // The word between is the lines above the top line, which follows from it.
  return PositionRecord{int(Get(rec, at, 2)), uint16_t(Get(rec, at + 4, 2))};
}

void PutClassicPosition(std::vector<uint8_t>& rec, size_t at, const PositionRecord& p) {
  const uint32_t top = uint32_t(std::clamp(p.top_line, 0, 0xFFFF));
  Put(rec, at, 2, top);
  Put(rec, at + 2, 2, top == 0 ? 0 : top - 1);
  Put(rec, at + 4, 2, p.h_offset & 0xFF);  // the offset is a byte while viewing
}

PositionRecord GetUnicodePosition(std::string_view rec, size_t at) {
  // A number past what an int holds is past the end of any book, and stays so.
  const uint32_t top = Get(rec, at, 4);
  return PositionRecord{int(std::min<uint32_t>(top, uint32_t(INT32_MAX))), uint16_t(Get(rec, at + 6, 2)),
                        uint16_t(Get(rec, at + 4, 2))};
}

void PutUnicodePosition(std::vector<uint8_t>& rec, size_t at, const PositionRecord& p) {
  Put(rec, at, 4, uint32_t(std::max(p.top_line, 0)));
  Put(rec, at + 4, 2, p.line_offset);
  Put(rec, at + 6, 2, p.h_offset);
}

// A file the reader may use: never the program file itself, whatever its name.
bool UsablePath(const Reader& r, const std::string& path) {
  if (path.empty()) return false;
  return r.startup.exe_path.empty() || !SameFile(path, r.startup.exe_path);
}

// The first bytes of the file, as many as a record of the book's kind has
// (fewer when the file is shorter); nothing when it cannot be read.
std::optional<std::string> ReadHead(const std::string& path, size_t size) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string head(size, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  return head;
}

std::optional<ConfigRecord> ReadRecord(const std::string& path, bool unicode) {
  const std::optional<std::string> head =
      ReadHead(path, unicode ? kUnicodeConfigRecordSize : kConfigRecordSize);
  if (!head) return std::nullopt;
  return DecodeConfigRecord(*head, unicode);
}

enum class Saved { kWritten, kLeftAlone, kCannotWrite };

// What keeps the record from being written to path, if anything. Only a file
// holding exactly one record is ours to replace: anything else may be a file
// of the user's, and is left as it is. A record of either kind is the
// reader's, so that a book bound again in another layout (a manuscript that
// `bindery read` binds anew, say) takes its place over.
std::optional<Saved> Obstacle(const std::string& path) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (ec) return Saved::kCannotWrite;
  if (exists) {
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Saved::kLeftAlone;
    const std::optional<std::string> head = ReadHead(path, kUnicodeConfigTag.size());
    if (!head || !IsConfigRecordFile(size, *head)) return Saved::kLeftAlone;
  }
  return std::nullopt;
}

using Record = std::vector<uint8_t>;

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
  return WriteFileAtomically(path, rec, 0600) ? Saved::kWritten : Saved::kCannotWrite;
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

std::vector<uint8_t> EncodeConfigRecord(const ConfigRecord& c, bool unicode) {
  if (!unicode) {
    std::vector<uint8_t> rec(kConfigRecordSize, 0);
    rec[kMenuQuitAt] = c.menu_quit ? 1 : 0;
    // The classic record always says ten: its slots never filled are zero.
    rec[kHistoryCountAt] = uint8_t(kHistorySize);
    for (size_t i = 0; i < c.history.size(); ++i) PutClassicPosition(rec, kHistoryAt + 6 * i, c.history[i]);
    PutClassicPosition(rec, kBookmarkAt, c.bookmark);
    rec[kSchemeAt] = c.scheme;
    return rec;
  }
  std::vector<uint8_t> rec(kUnicodeConfigRecordSize, 0);
  std::copy(kUnicodeConfigTag.begin(), kUnicodeConfigTag.end(), rec.begin());
  rec[kUVersionAt] = kUnicodeRecordVersion;
  rec[kUMenuQuitAt] = c.menu_quit ? 1 : 0;
  rec[kUSchemeAt] = c.scheme;
  const int count = std::clamp(c.history_count, 0, kHistorySize);
  rec[kUHistoryCountAt] = uint8_t(count);
  for (int i = 0; i < count; ++i)
    PutUnicodePosition(rec, kUHistoryAt + kUPositionSize * size_t(i), c.history[size_t(i)]);
  PutUnicodePosition(rec, kUBookmarkAt, c.bookmark);
  return rec;
}

std::optional<ConfigRecord> DecodeConfigRecord(std::string_view rec, bool unicode) {
  ConfigRecord c;
  // A file that starts as a Unicode book's record is one whatever its size:
  // a reader never writes a classic record that starts so (its first byte
  // is 0 or 1).
  const bool tagged = rec.starts_with(kUnicodeConfigTag);
  if (!unicode) {
    if (rec.size() < kConfigRecordSize || tagged) return std::nullopt;
    c.menu_quit = rec[kMenuQuitAt] != 0;
    // The reader never writes more than ten; a larger count from an edited
    // file would reach past the table.
    c.history_count = std::min<int>(uint8_t(rec[kHistoryCountAt]), kHistorySize);
    for (size_t i = 0; i < c.history.size(); ++i) c.history[i] = GetClassicPosition(rec, kHistoryAt + 6 * i);
    c.bookmark = GetClassicPosition(rec, kBookmarkAt);
    c.scheme = uint8_t(rec[kSchemeAt]);
    return c;
  }
  if (rec.size() < kUnicodeConfigRecordSize || !tagged) return std::nullopt;
  // A later version may mean its fields otherwise; a flag or a count that
  // no reader writes says the record is not what it claims to be.
  const uint8_t flag = uint8_t(rec[kUMenuQuitAt]);
  const uint8_t count = uint8_t(rec[kUHistoryCountAt]);
  if (uint8_t(rec[kUVersionAt]) != kUnicodeRecordVersion || flag > 1 || count > kHistorySize) return std::nullopt;
  c.menu_quit = flag == 1;
  c.scheme = uint8_t(rec[kUSchemeAt]);
  c.history_count = count;
  for (int i = 0; i < count; ++i)
    c.history[size_t(i)] = GetUnicodePosition(rec, kUHistoryAt + kUPositionSize * size_t(i));
  c.bookmark = GetUnicodePosition(rec, kUBookmarkAt);
  return c;
}

bool LoadConfig(Reader& r) {
  // No sound record of the book's kind is as if there were none.
  const bool unicode = r.book.IsUnicode();
  std::optional<ConfigRecord> found;
  if (UsablePath(r, r.startup.config_path)) found = ReadRecord(r.startup.config_path, unicode);
  if (!found && UsablePath(r, r.startup.state_config_path)) found = ReadRecord(r.startup.state_config_path, unicode);
  if (!found) return false;
  const ConfigRecord& rec = *found;

  NavState& nav = r.nav;
  nav.history_count = uint8_t(rec.history_count);
  nav.history = rec.history;
  r.book.SetSchemeNumber(rec.scheme);
  nav.bookmark = rec.bookmark;
  ApplyStartupColours(r);
  ChoosePromptAttr(r);  // it follows the scheme the reader chose last time

  bool resume = false;
  if (!rec.menu_quit) resume = AskToResume(r);
  if (resume && nav.history_count > 0) GoBack(r);
  return resume;
}

void SaveConfig(Reader& r, int menu_quit_flag) {
  const bool beside = UsablePath(r, r.startup.config_path);
  const bool state = UsablePath(r, r.startup.state_config_path);
  if (!beside && !state) return;
  PushHistory(r);
  ConfigRecord c;
  c.menu_quit = menu_quit_flag != 0;
  c.scheme = r.book.SchemeNumber();
  c.history_count = r.nav.history_count;
  c.history = r.nav.history;
  c.bookmark = r.nav.bookmark;
  const Record rec = EncodeConfigRecord(c, r.book.IsUnicode());

  Saved saved = beside ? WriteRecord(r.startup.config_path, rec) : Saved::kCannotWrite;
  if (saved == Saved::kCannotWrite && state) saved = WriteStateRecord(r.startup.state_config_path, rec);
  // An unwritable place is not worth a message at exit.
}

}  // namespace bindery
