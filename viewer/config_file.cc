#include "viewer/config_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "book/crc32.h"
#include "platform/files.h"
#include "screen/windows.h"
#include "viewer/colours.h"
#include "viewer/dialogue.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/text_fit.h"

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

std::optional<ConfigRecord> ReadRecord(const std::string& path, bool unicode) {
  // Never through a link, nor from a FIFO that would keep the reader waiting
  // before its first screen.
  const std::optional<std::string> head =
      ReadRegularFileHead(path, unicode ? kUnicodeConfigRecordSize : kConfigRecordSize);
  if (!head) return std::nullopt;
  return DecodeConfigRecord(*head, unicode);
}

// When the file at path was last written; the oldest time there is when it
// cannot be told.
int64_t WrittenAt(const std::string& path) {
  const EntryInfo file = LookAtFile(path);
  return file.kind == EntryInfo::Kind::kNone ? std::numeric_limits<int64_t>::min() : file.modified;
}

// Why path may not take a new record, or "" when it may: nothing is there,
// or a regular file that is a record of either kind (a book bound again in
// another layout takes its place over) or is empty (a save cut short, by a
// full disk or a kill, in a reader that wrote its record in place). Anything
// else, a longer file, a directory, a link, a FIFO, may be the user's, and
// is left as it is; a link above all is never followed, so that nobody who
// can write the book's directory can aim the reader's write at a file of
// the user's.
std::string ReplaceProblem(const std::string& path) {
  const EntryInfo entry = LookAtEntry(path);
  if (entry.error != 0) return std::strerror(entry.error);
  if (entry.kind == EntryInfo::Kind::kNone) return "";
  if (entry.kind != EntryInfo::Kind::kRegular) return FileName(path) + " is in the way";
  const uint64_t size = entry.size;
  if (size == 0) return "";
  const std::optional<std::string> head = ReadRegularFileHead(path, kUnicodeConfigTag.size());
  if (!head || !IsConfigRecordFile(size, *head)) return FileName(path) + " is in the way";
  return "";
}

// The nearest directory at or above dir that is there: where a directory
// still to be made would be made.
std::string ExistingDirectory(std::string dir) {
  while (LookAtFile(dir).kind != EntryInfo::Kind::kDirectory) {
    const std::string up = DirectoryOf(dir);
    if (up == dir) break;
    dir = up;
  }
  return dir;
}

// Why no record can be written to path, or "" when one can (as far as can
// be told before writing it).
std::string SaveProblem(const Reader& r, const std::string& path, bool state) {
  if (!UsablePath(r, path)) return "no place to keep it";
  std::string problem = CreateFilesProblem(state ? ExistingDirectory(DirectoryOf(path)) : DirectoryOf(path));
  if (problem.empty()) problem = ReplaceProblem(path);
  return problem;
}

using Record = std::vector<uint8_t>;

// Writes the record whole or not at all: a temporary file beside path, then
// a rename over it, so that a full disk or a kill leaves the last record as
// it was, and a link at path is replaced, never followed. The file is the
// user's alone, as all they keep of where they were.
bool WriteRecord(const std::string& path, const Record& rec, bool state) {
  if (!ReplaceProblem(path).empty()) return false;
  // A state directory holds where the user was in what: nobody else's business.
  if (state && !CreatePrivateDirectories(DirectoryOf(path))) return false;
  return WriteFileAtomically(path, rec, 0600);
}

bool AskToResume(Reader& r) {
  auto ask = [&r] {
    constexpr std::string_view kQuestion = "Continue where you left off last time? (Y/N)";
    const int columns = r.con().Columns(), row = r.view.screen_rows / 2;
    if (TextColumns(kQuestion) <= columns) {
      WriteCentred(r, 1, columns, row, kQuestionAttr, kQuestion);
      return;
    }
    // A narrow screen has it on two rows, so that the keys to answer with show.
    WriteCentred(r, 1, columns, row, kQuestionAttr, kQuestion.substr(0, 27));
    WriteCentred(r, 1, columns, row + 1, kQuestionAttr, kQuestion.substr(28));
  };
  ask();
  // The question stands alone on the cleared screen, in its middle at any height.
  const LayoutScope layout = KeepLaidOut(r, [&r, ask] {
    FillRect(r.screen, 1, 1, r.con().Columns(), r.view.screen_rows, 7, 0, ' ');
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
  std::optional<ConfigRecord> beside;
  if (UsablePath(r, r.startup.config_path)) found = beside = ReadRecord(r.startup.config_path, unicode);
  // Where both places hold one, the newer is where the reader was last: the
  // book's directory may have become read-only, or writable again, since.
  const std::string& state = r.startup.state_config_path;
  if (state != r.startup.config_path && UsablePath(r, state)) {
    std::optional<ConfigRecord> kept = ReadRecord(state, unicode);
    if (kept && (!beside || WrittenAt(state) > WrittenAt(r.startup.config_path))) found = kept;
  }
  if (!found) return false;
  const ConfigRecord& rec = *found;

  NavState& nav = r.nav;
  nav.history_count = uint8_t(rec.history_count);
  // The record names stored text; the display may show it wrapped again.
  for (size_t i = 0; i < nav.history.size(); ++i) nav.history[i] = ShownPosition(r, rec.history[i]);
  r.book.SetSchemeNumber(rec.scheme);
  nav.bookmark = ShownPosition(r, rec.bookmark);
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
  for (size_t i = 0; i < c.history.size(); ++i) c.history[i] = BoundPosition(r, r.nav.history[i]);
  c.bookmark = BoundPosition(r, r.nav.bookmark);
  const Record rec = EncodeConfigRecord(c, r.book.IsUnicode());

  // Whatever keeps the record from its place beside the book sends it to
  // the state directory; where neither takes it, the reader said so when it
  // started.
  if (beside && WriteRecord(r.startup.config_path, rec, r.startup.config_path == r.startup.state_config_path)) return;
  if (state && r.startup.state_config_path != r.startup.config_path) WriteRecord(r.startup.state_config_path, rec, true);
}

std::string ConfigSaveProblem(const Reader& r) {
  const std::string& beside = r.startup.config_path;
  const std::string& state = r.startup.state_config_path;
  if (beside.empty() && state.empty()) return "";  // the caller keeps no place
  const std::string problem = SaveProblem(r, beside, false);
  if (problem.empty() || (!state.empty() && SaveProblem(r, state, true).empty())) return "";
  return beside.empty() ? SaveProblem(r, state, true) : problem;
}

}  // namespace bindery
