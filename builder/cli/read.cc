#include "builder/cli/read.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "book/crc32.h"
#include "book/payload.h"
#include "book/runtime_mark.h"
#include "builder/cli/progress.h"
#include "builder/cli/shelf.h"
#include "builder/text/book_text.h"
#include "builder/text/wrap.h"
#include "platform/files.h"
#include "platform/process.h"

namespace bindery {

namespace {

namespace fs = std::filesystem;

// The first line of every cached book's key. A change of the key's form or
// of what a cached book is changes it, so that no book cached before is
// taken for one of now.
constexpr std::string_view kCacheFormat = "bindery read cache 3\n";
constexpr std::string_view kBookExtension = ".book";
constexpr std::string_view kEndOfKey = "end\n";
// The positions kept under the content of what was read: a record is under
// 100 bytes, but nothing needs thousands of them.
constexpr size_t kContentRecords = 200;
// A temporary file of a write still under way is never that old.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

// What the reader's ConfigFile holds: the classic record, or a Unicode
// book's, which starts with its tag. A file of any other shape in the state
// directory is the debris of a write that never finished.
constexpr size_t kUnicodeRecordSize = 96;
constexpr std::string_view kUnicodeRecordTag = "BCFU";

std::string Hex(uint64_t v, int digits) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

// 64-bit FNV-1a: beside the CRC-32, so that two texts taken for the same
// would have to agree in both.
uint64_t Fnv64(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}
uint64_t Fnv64(std::string_view s) { return Fnv64(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// A file's content as the key names it: its size and two checksums.
std::string Digest(const std::vector<uint8_t>& bytes) {
  return std::to_string(bytes.size()) + " " + Hex(Crc32(bytes.data(), bytes.size()), 8) + " " +
         Hex(Fnv64(bytes.data(), bytes.size()), 16);
}

std::string Reason(int err) { return err ? std::string(" (") + std::strerror(err) + ")" : std::string(); }

// A text in the key, its length first, so that no text can pass for the
// lines after it.
std::string Counted(std::string_view s) { return std::to_string(s.size()) + ":" + std::string(s); }

// Everything of the options that can change the book.
std::string OptionsText(const ManuscriptOptions& o) {
  std::string given;
  for (const std::string& g : o.given) given += (given.empty() ? "" : ",") + g;
  return "options title " + Counted(o.title) + " sections " + Counted(o.sections_regex) + " margin " +
         std::to_string(o.left_margin) + (o.margin_given ? "!" : "") + " width " + std::to_string(o.width) +
         " keep-lines " + std::to_string(int(o.keep_lines)) + " unknown " + std::to_string(int(o.unknown)) +
         " section-level " + std::to_string(o.section_level) + " layout " +
         (o.layout ? std::to_string(int(*o.layout)) : std::string("-")) + " given " + Counted(given) + "\n";
}

// This program's own file: a new version of it may bind the same
// manuscript otherwise.
std::string ProgramText() {
  const std::string self = SelfExePath();
  std::error_code ec, tc;
  const auto size = fs::file_size(self, ec);
  const auto time = fs::last_write_time(self, tc);
  return "program " + (ec || tc ? std::string("?") :
                       std::to_string(size) + " " + std::to_string(time.time_since_epoch().count())) + "\n";
}

// What a cached book was bound from, but for the other files the bind read
// (they are known only once it has): the key's fixed part. Its checksum
// names the book's file; the same without this program and the file's name
// names the reading position kept under the content.
struct CacheKey {
  std::string fixed;
  std::string book_name;      // STEM-HASH.book
  std::string position_name;  // HASH.CFG
};

CacheKey KeyFor(const std::string& absolute, const std::vector<uint8_t>& source, const ManuscriptOptions& options) {
  const std::string content = "content " + Digest(source) + "\n" + OptionsText(options);
  CacheKey key;
  // The file's name is the title of a book that names none.
  key.fixed = std::string(kCacheFormat) + ProgramText() + "name " + Counted(FileStem(absolute)) + "\n" + content;
  key.book_name = FileStem(absolute) + "-" + Hex(Fnv64(key.fixed), 16) + std::string(kBookExtension);
  key.position_name = Hex(Fnv64(content), 16) + ".CFG";
  return key;
}

// The key's lines for the other files the bind read, each by its name and
// content, and its end.
std::string OtherFilesText(const std::vector<std::string>& files) {
  std::string text;
  for (const std::string& f : files) {
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(f);
    text += "file " + Counted(f) + " " + (bytes ? Digest(*bytes) : std::string("absent")) + "\n";
  }
  return text + std::string(kEndOfKey);
}

// Reads "file LEN:NAME DIGEST\n" lines up to the key's end: true when every
// file named is as it was.
bool OtherFilesUnchanged(std::string_view rest) {
  while (rest.starts_with("file ")) {
    rest.remove_prefix(5);
    size_t length = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
    if (ec != std::errc() || end == rest.data() + rest.size() || *end != ':') return false;
    rest.remove_prefix(size_t(end - rest.data()) + 1);
    if (rest.size() < length) return false;
    const std::string name(rest.substr(0, length));
    rest.remove_prefix(length);
    const size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) return false;
    const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(name);
    if (rest.substr(0, nl) != " " + (bytes ? Digest(*bytes) : std::string("absent"))) return false;
    rest.remove_prefix(nl + 1);
  }
  return rest == kEndOfKey;
}

// A cached book's verdict: usable, bound from something else, or damaged.
struct EntryCheck {
  bool usable = false;
  std::string damage;  // why it cannot be a book at all, "" when it is one
};

EntryCheck CheckEntry(const std::vector<uint8_t>& bytes, const std::string& path, const std::string& fixed) {
  EntryCheck check;
  // The whole book loads as the reader would load it, its checksum checked.
  const LoadResult loaded = LoadPayload(bytes, path);
  if (!loaded.book) {
    check.damage = loaded.error;
    return check;
  }
  const TrailerInfo info = ReadTrailer(bytes.data() + bytes.size() - kTrailerSize, bytes.size() - kTrailerSize);
  const std::string_view key(reinterpret_cast<const char*>(bytes.data()), bytes.size() - kTrailerSize - info.length);
  check.usable = key.starts_with(fixed) && OtherFilesUnchanged(key.substr(fixed.size()));
  return check;
}

bool IsBoundBook(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kTrailerSize &&
         ReadTrailer(bytes.data() + bytes.size() - kTrailerSize, bytes.size() - kTrailerSize).problem.empty();
}

// Whether the file has the shape of a ConfigFile record (not whether its
// fields are sound: that is the reader's to judge).
bool IsRecordFile(const std::string& path) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) return false;
  const std::string_view s(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return s.size() == kConfigRecordSize || (s.size() == kUnicodeRecordSize && s.starts_with(kUnicodeRecordTag));
}

void CopyRecord(const std::string& from, const std::string& to) {
  if (!IsRecordFile(from)) return;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(from);
  if (bytes && ReadWholeFile(to) != bytes) WriteFileAtomically(to, *bytes, 0600);
}

// The regular files of dir whose names end in `extension`, newest first.
struct Entry {
  fs::path path;
  fs::file_time_type time;
  uint64_t size = 0;
};
std::vector<Entry> EntriesNewestFirst(const std::string& dir, std::string_view extension) {
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(extension) || !it->is_regular_file(ec)) continue;
    Entry e{it->path(), it->last_write_time(ec), 0};
    e.size = it->file_size(ec);
    if (!ec) entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });
  return entries;
}

// Keeps the books read last within the cache's bounds, `current` always;
// removes what an earlier form of the cache left (whole executables beside
// their ".key") and temporary files of writes that never finished.
void PruneCache(const std::string& dir, const std::string& current) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    const std::string name = p.filename().string();
    std::error_code e;
    if (name.ends_with(".key")) {
      fs::remove(fs::path(p).replace_extension(), e);
      fs::remove(p, e);
    } else if (name.find(".tmp") != std::string::npos && it->is_regular_file(e) &&
               now - it->last_write_time(e) > kAbandonedAfter) {
      fs::remove(p, e);
    }
  }
  // The current book counts first, whatever its age.
  int kept = 1;
  std::error_code size_error;
  uint64_t bytes = fs::file_size(current, size_error);
  if (size_error) bytes = 0;
  for (const Entry& e : EntriesNewestFirst(dir, kBookExtension)) {
    std::error_code r;
    if (e.path == fs::path(current)) continue;
    if (kept < kCachedBooks && bytes + e.size <= kCacheBytes) {
      ++kept;
      bytes += e.size;
    } else {
      fs::remove(e.path, r);
    }
  }
}

void PruneRecords(const std::string& dir) {
  const std::vector<Entry> records = EntriesNewestFirst(dir, ".CFG");
  for (size_t i = kContentRecords; i < records.size(); ++i) {
    std::error_code ec;
    fs::remove(records[i].path, ec);
  }
}

// "" when dir can hold this user's private files (made when missing), else why not.
std::string PrivateDirectory(const std::string& dir) {
  errno = 0;
  const bool made = CreatePrivateDirectories(dir);
  const int err = errno;
  const std::string problem = PrivateDirectoryProblem(dir);
  if (!problem.empty() || made) return problem;
  return "cannot be made" + Reason(err);
}

// The runtime that runs a cached book: the one named, which must be a
// runtime for this machine, or the one installed beside this program.
std::string FindRuntime(const std::string& named, std::string& error) {
  if (named.empty()) {
    const std::string self = SelfExePath();
    const std::string found = self.empty() ? std::string() : RuntimeInDirectory(DirectoryOf(self), kThisTarget);
    if (found.empty())
      error = "no reader runtime is installed beside bindery (bindery-reader in " +
              (self.empty() ? std::string("its directory") : DirectoryOf(self)) + "); name one with --runtime";
    return found;
  }
  errno = 0;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(named);
  if (!bytes) {
    error = "cannot read the reader program " + named + Reason(errno);
    return "";
  }
  const std::optional<std::string> target = FindRuntimeMark(*bytes);
  if (target != std::string(kThisTarget)) {
    error = named + (target ? " is the runtime for " + *target + ", not for " + std::string(kThisTarget)
                            : std::string(" is not a reader runtime (it carries no runtime mark)"));
    return "";
  }
  return fs::absolute(named).string();
}

// The reading position of the manuscript at `absolute`: under its path (the
// name the reader itself gave it when it kept the state beside the source:
// its stem and the CRC of its path), and under its content. A record there
// that is not one is debris and goes; a manuscript read for the first time
// at this path takes the position kept under its content.
void PlanState(const std::string& absolute, const std::string& state_dir, const CacheKey& key, ReadingPlan& plan) {
  if (state_dir.empty()) {
    plan.messages += "bindery: the reading position is not kept: there is no state directory (neither "
                     "XDG_STATE_HOME nor HOME is an absolute path)\n";
    return;
  }
  const std::string by_content = state_dir + "/read";
  for (const std::string& dir : {state_dir, by_content}) {
    if (const std::string problem = PrivateDirectory(dir); !problem.empty()) {
      plan.messages += "bindery: the reading position is not kept: the state directory " + dir + " " + problem + "\n";
      return;
    }
  }
  plan.state = state_dir + "/" + FileStem(absolute) + "-" +
               Hex(Crc32(reinterpret_cast<const uint8_t*>(absolute.data()), absolute.size()), 8) + ".CFG";
  plan.content_state = by_content + "/" + key.position_name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(plan.state, ec)) && !IsRecordFile(plan.state)) fs::remove(plan.state, ec);
  if (!fs::exists(fs::symlink_status(plan.state, ec))) CopyRecord(plan.content_state, plan.state);
}

// A title given on the command line that the top row cannot hold is cut
// at a word, as one from the manuscript is, where a build refuses it.
void CutTitle(ManuscriptOptions& options, std::string& messages) {
  if (!options.given.count("title")) return;
  const bool cp437 = options.layout == ImageLayout::kClassic || options.layout == ImageLayout::kLarge;
  const int capacity = cp437 ? kTitleCapacity : kUnicodeTitleColumns;
  if (VisibleWidth(options.title, BookEncoding::kUtf8) <= capacity) return;
  const std::string cut = CutAtWord(options.title, size_t(capacity), BookEncoding::kUtf8);
  messages += "bindery: warning: --title: the title is longer than the top row's " + std::to_string(capacity) +
              (cp437 ? " characters" : " columns") + "; the book is titled \"" + cut + "\"\n";
  options.title = cut;
}

}  // namespace

ReadPlaces ReadPlacesFor(const std::string& xdg_cache_home, const std::string& xdg_state_home,
                         const std::string& home) {
  ReadPlaces places;
  places.cache_dir = CacheDirectory(xdg_cache_home, home);
  if (!xdg_state_home.empty() && xdg_state_home[0] == '/')
    places.state_dir = xdg_state_home + "/bindery";
  else if (!home.empty() && home[0] == '/')
    places.state_dir = home + "/.local/state/bindery";
  return places;
}

ReadPlaces UserReadPlaces() {
  return ReadPlacesFor(EnvironmentValue("XDG_CACHE_HOME"), EnvironmentValue("XDG_STATE_HOME"), EnvironmentValue("HOME"));
}

ReadingPlan PrepareReading(const BuildRequest& request, const ReadPlaces& places, std::ostream* progress) {
  ReadingPlan plan;
  const std::string& file = request.manuscript;
  std::error_code ec;
  const std::string absolute = fs::absolute(file, ec).lexically_normal().string();
  errno = 0;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) {
    plan.error = file + ": cannot read the file" + Reason(errno);
    return plan;
  }
  // A bound book runs as it is; a book kept without its runtime (a cached
  // one) needs the runtime's.
  const bool book = IsBoundBook(*bytes);
  if (book && FindRuntimeMark(*bytes)) {
    plan.program = absolute;
    return plan;
  }
  plan.program = FindRuntime(request.runtime, plan.error);
  if (plan.program.empty()) return plan;
  if (book) {
    plan.book = absolute;
    return plan;
  }

  BuildRequest bind = request;
  // A reader wants to read, not to be told what a strict bind would refuse.
  if (!bind.options.given.count("unknown")) bind.options.unknown = UnknownCharacters::kReplace;
  CutTitle(bind.options, plan.messages);
  const CacheKey key = KeyFor(absolute, *bytes, bind.options);
  PlanState(absolute, places.state_dir, key, plan);

  std::string cache_problem = places.cache_dir.empty() ? std::string("-") : PrivateDirectory(places.cache_dir);
  const std::string cached = places.cache_dir + "/" + key.book_name;
  if (cache_problem.empty()) {
    if (const std::optional<std::vector<uint8_t>> entry = ReadWholeFile(cached)) {
      const EntryCheck check = CheckEntry(*entry, cached, key.fixed);
      if (check.usable) {
        plan.book = cached;
        // The books read last are the ones the cache keeps.
        fs::last_write_time(cached, fs::file_time_type::clock::now(), ec);
        return plan;
      }
      if (!check.damage.empty())
        plan.messages += "bindery: the cached book was damaged (" + check.damage + "); it was bound again\n";
    }
  }

  if (progress)
    *progress << "bindery: binding " << file << " for reading"
              << (cache_problem.empty() ? " (the cache keeps it for next time)" : "") << "\n";
  // Bound from the very bytes the key was made from.
  ImageResult image;
  Manuscript manuscript;
  // Only the command shows a figure; a caller without a stream for messages
  // wants none.
  std::optional<TerminalProgress> figure;
  if (progress) figure.emplace("binding " + file);
  bind.options.progress = figure ? &*figure : nullptr;
  const bool bound = BindManuscript(
      bind, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), plan.messages, image,
      &manuscript);
  if (figure) figure->Clear();
  bytes.reset();
  if (!bound) {
    plan.error = "the book could not be bound";
    return plan;
  }
  plan.bound = true;
  const std::string fixed = key.fixed + OtherFilesText(manuscript.other_files);
  std::vector<uint8_t> entry(fixed.begin(), fixed.end());
  entry.insert(entry.end(), image.payload.begin(), image.payload.end());
  const std::vector<uint8_t> trailer = MakeTrailer(image.payload, image.layout);
  entry.insert(entry.end(), trailer.begin(), trailer.end());
  image = ImageResult{};

  if (cache_problem.empty()) {
    errno = 0;
    if (WriteFileAtomically(cached, entry, 0600)) {
      plan.book = cached;
      PruneCache(places.cache_dir, cached);
      return plan;
    }
    cache_problem = "cannot be written" + Reason(errno);
  }
  // Reading goes on without the cache, from a directory of this reading alone.
  const std::string why = places.cache_dir.empty()
                              ? "there is no cache directory (neither XDG_CACHE_HOME nor HOME is an absolute path)"
                              : "the cache directory " + places.cache_dir + " " + cache_problem;
  plan.temporary_dir = CreatePrivateTemporaryDirectory("bindery-read-");
  const std::string temporary = plan.temporary_dir + "/" + FileStem(absolute) + std::string(kBookExtension);
  errno = 0;
  if (plan.temporary_dir.empty() || !WriteFileAtomically(temporary, entry, 0600)) {
    const int err = errno;
    FinishReading(plan);
    plan.error = why + ", and no temporary file could be written in " + TemporaryDirectory() + " either" + Reason(err);
    return plan;
  }
  plan.book = temporary;
  plan.messages += "bindery: " + why + "; the book was bound into a temporary file for this reading\n";
  return plan;
}

void FinishReading(const ReadingPlan& plan) {
  std::error_code ec;
  if (!plan.temporary_dir.empty()) fs::remove_all(plan.temporary_dir, ec);
  if (plan.state.empty() || plan.content_state.empty()) return;
  CopyRecord(plan.state, plan.content_state);
  PruneRecords(DirectoryOf(plan.content_state));
}

int ReadCommand(const BuildRequest& request, const std::string& scheme) {
  const ReadPlaces places = UserReadPlaces();
  const ReadingPlan plan = PrepareReading(request, places, &std::cerr);
  if (!plan.error.empty()) {
    std::cerr << plan.messages << "bindery: error: " << plan.error << "\n";
    return 1;
  }
  std::vector<std::string> args;
  if (!scheme.empty()) args.push_back(scheme);
  std::vector<std::string> env;
  if (!plan.book.empty()) {
    // The runtime reads this book instead of its own, and keeps the
    // position where it is told (nowhere when it is told nothing).
    env.push_back("BINDERY_READ_BOOK=" + plan.book);
    env.push_back("BINDERY_READ_STATE=" + plan.state);
  }
  const int code = RunInForeground(plan.program, args, env);
  FinishReading(plan);
  // The shelf that `bindery read` with no file offers: this manuscript first,
  // with how far the reader now is.
  if (!plan.state.empty()) {
    const LoadResult loaded = LoadPayloadFromFile(plan.book);
    std::error_code ec;
    if (loaded.book)
      PutOnShelf(ShelfFile(places.state_dir),
                 {fs::absolute(request.manuscript, ec).lexically_normal().string(), loaded.book->TitleText(),
                  PercentRead(plan.state, *loaded.book)});
  }
  // What the bind said would have been hidden behind the reader's screen.
  if (!plan.messages.empty()) std::cerr << plan.messages;
  return code;
}

}  // namespace bindery
