// File services the reader and the tool need beyond the C++ library.
#ifndef BINDERY_PLATFORM_FILES_H_
#define BINDERY_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

// A file name the reader holds (UTF-8) as the C++ library's path: on
// Windows a narrow name would be read in the system's ANSI code page, and
// only the wide form reaches every file.
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// And back: a path's name in UTF-8.
inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// The directory part of a path: "." for a bare name, "/" for a name in the
// root directory.
std::string DirectoryOf(const std::string& path);
// A file's name without its directory and its last extension: "notes" for
// "drafts/notes.md". A name whose only dot leads it (".notes") keeps it.
std::string FileStem(const std::string& path);

// A path's last component: "notes.md" for "drafts/notes.md".
std::string FileName(const std::string& path);

// Where a book keeps its ConfigFile: beside it, the same name with the
// extension ".CFG": /dir/name.ext -> /dir/name.CFG (a dot in a directory
// name is not an extension, nor is the one that starts a hidden name).
std::string ConfigFileName(std::string_view exe_path);
// The size of the one record a ConfigFile holds: the classic record, which
// the code page 437 layouts keep, and a Unicode book's own, which begins
// with its tag.
inline constexpr size_t kConfigRecordSize = 69;
// What separates a directory from the name in it: '/', '\\' on Windows.
#ifdef _WIN32
inline constexpr char kDirectorySeparator = '\\';
#else
inline constexpr char kDirectorySeparator = '/';
#endif
// Where this user's programs keep what they remember between runs:
// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state (for
// an absolute HOME); on Windows %LOCALAPPDATA%, else the profile's
// AppData\Local. "" when there is none.
std::string UserStateDirectory();
inline constexpr size_t kUnicodeConfigRecordSize = 96;
inline constexpr std::string_view kUnicodeConfigTag = "BCFU";
// Whether a file of `size` bytes that begins with `head` (its first four
// bytes, or all of a shorter file) is a ConfigFile a reader wrote, of either
// kind: only such a file is the reader's to replace or remove.
inline bool IsConfigRecordFile(uintmax_t size, std::string_view head) {
  return size == kConfigRecordSize || (size == kUnicodeConfigRecordSize && head.starts_with(kUnicodeConfigTag));
}
// Where `bindery read` keeps the books it binds: xdg_cache_home/bindery when
// that is an absolute path, else home/.cache/bindery; "" without either.
std::string CacheDirectory(std::string_view xdg_cache_home, std::string_view home);

// The file of the running executable: what /proc says where /proc is
// mounted; else the name the program was started by (the kernel's record of
// it, then argv0), made absolute. "" when none of these leads to a file.
std::string SelfExePath(const char* argv0 = nullptr);
// A name a program was started by, as a path to its file: a name with a '/'
// is taken against cwd (when relative); a bare name is looked up along the
// ':'-separated path_list when search_path is set (as a shell found it), else
// taken in cwd (as exec itself would). "" when it leads to no file.
std::string ExecutableFromName(const std::string& name, const std::string& cwd, const std::string& path_list,
                               bool search_path);
// A file open for reading at any offset, closed when this goes: a book
// reads its own file so, the runtime part and the payload in pieces, with
// nothing of the C++ streams' weight in the runtime.
class FileForReading {
 public:
  // Opens path (following links); ok() says whether that worked, and
  // problem() then gives the system's reason ("No such file or directory").
  explicit FileForReading(const std::string& path);
  ~FileForReading();
  FileForReading(const FileForReading&) = delete;
  FileForReading& operator=(const FileForReading&) = delete;
  bool ok() const { return open_; }
  const std::string& problem() const { return problem_; }
  // The file's size when it was opened.
  uint64_t size() const { return size_; }
  // Fills out with count bytes from offset; false when the file holds fewer
  // or cannot be read.
  bool ReadAt(uint64_t offset, size_t count, uint8_t* out) const;

 private:
  intptr_t handle_ = -1;
  bool open_ = false;
  uint64_t size_ = 0;
  std::string problem_;
};
// What a name leads to, for the reader's own checks (without the weight of
// std::filesystem in the runtime).
struct EntryInfo {
  enum class Kind { kNone, kRegular, kDirectory, kLink, kOther };
  Kind kind = Kind::kNone;  // kNone: nothing there, or it could not be looked at
  uint64_t size = 0;
  int64_t modified = 0;  // when it was last written, in nanoseconds of the system's clock
  int error = 0;         // why it could not be looked at (errno), 0 when nothing is there
};
// The entry itself: a link is a link.
EntryInfo LookAtEntry(const std::string& path);
// What the name leads to once links are followed.
EntryInfo LookAtFile(const std::string& path);
// The process's current directory, "" when it cannot be told.
std::string CurrentDirectory();
// Whether a name starts from the root (on Windows: a drive and a
// separator, or a server's share).
bool IsAbsolutePath(const std::string& path);
// path taken from the directory base when it is relative, with "." and
// ".." parts and doubled separators taken out by the letters alone (as a
// name reads, not where links lead).
std::string AbsolutePath(const std::string& path, const std::string& base);

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
// The first `size` bytes of the regular file at path (all of a shorter
// one), read without following a link and without waiting on a FIFO or a
// device: nothing when path names anything else or cannot be read.
std::optional<std::string> ReadRegularFileHead(const std::string& path, size_t size);
// Why this user cannot make files in the directory dir, in the system's
// words ("Permission denied", "Read-only file system"), or "" when they can.
std::string CreateFilesProblem(const std::string& dir);
// True when both names lead to the same file (through links too).
bool SameFile(const std::string& a, const std::string& b);
// Writes data to path atomically (a temporary file beside it, then a rename),
// with the given mode. Returns false and leaves path untouched on failure.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data, unsigned mode);

// A typed path with its leading "~/" (or a lone "~") as the home
// directory, as a shell reads it; any other path, or no home, unchanged.
std::string ExpandHome(const std::string& path, const std::string& home);

// Makes path and each missing directory above it, mode 0700 (less the
// umask). True when path is a directory afterwards.
bool CreatePrivateDirectories(const std::string& path);
// Why dir cannot hold this user's private files, or "" when it can: it must
// be a directory (a link to one is followed) of this user's own that no
// one else may write, standing in a directory that no one else may change
// (owned by this user or the system, and writable by others only when it
// is sticky, as /tmp is), so that nobody can put their own in its place.
std::string PrivateDirectoryProblem(const std::string& dir);
// A new directory of this user's alone (mode 0700) in the temporary
// directory, named prefix and six random characters; "" when none can be
// made.
std::string CreatePrivateTemporaryDirectory(const std::string& prefix);

// Writes all of bytes to fd, carrying on after writes cut short by a signal
// or a full pipe; false on an error. It calls nothing but write(), so a
// signal handler may use it.
bool WriteAll(int fd, std::string_view bytes);
// The same for a pipe or device whose reader may have gone away: that is an
// error (false), not SIGPIPE ending the program.
bool WriteAllWithoutSigpipe(int fd, std::string_view bytes);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_FILES_H_
