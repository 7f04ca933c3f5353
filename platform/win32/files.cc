/*
 * Windows versions of the path, file and directory helpers. Names come in and go out as UTF-8 and
 * are widened with Wide just before a system call, so they do not depend on the ANSI code page.
 * The path splitters work on text alone and share NameStart. The two lookups share InfoOf and
 * Missing. WriteFileAtomically and ReadWholeFile leave the reason for a failure in errno, while
 * other functions answer with an empty string, nullopt or false.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/win32/wide.h"

namespace bindery {
namespace {

// Windows takes either slash between components.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last component starts: after the last separator, or after the
// drive of a drive-relative name ("C:notes").
size_t NameStart(std::string_view path) {
  const size_t sep = path.find_last_of("\\/");
  // The last separator wins even after a drive: "C:/Books\novel.exe" gives 9, the index of the
  // "n".
  if (sep != std::string_view::npos) return sep + 1;
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

// "C:notes" and "\notes" both count as relative, since they still depend on the current directory
// or drive.
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);  // \\server\share
}

}  // namespace

namespace {

// The result counts from 1601, not from the Unix epoch, so compare it only with another value from
// this function.
int64_t NanosecondsOf(const FILETIME& t) {
  // FILETIME counts 100 ns from 1601; only the order of two times matters.
  return int64_t((uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 100);
}

EntryInfo InfoOf(DWORD attrs, uint64_t size, const FILETIME& written, bool links_are_links) {
  using Kind = EntryInfo::Kind;
  EntryInfo info;
  // The order of the tests matters: a link to a directory carries both the reparse and the
  // directory attribute, so the link test has to come first. With links_are_links false the
  // reparse bit is ignored and the other attributes decide.
  info.kind = links_are_links && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::kLink
              : (attrs & FILE_ATTRIBUTE_DIRECTORY)                      ? Kind::kDirectory
              : (attrs & FILE_ATTRIBUTE_DEVICE)                         ? Kind::kOther
                                                                        : Kind::kRegular;
  info.size = size;
  info.modified = NanosecondsOf(written);
  return info;
}

// Call this straight after the failed call, before anything else can replace the last error. A
// name that is not there is an ordinary answer and leaves the error unset; a refusal or a device
// failure sets it.
EntryInfo Missing() {
  EntryInfo info;
  const DWORD err = GetLastError();
  if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) info.error = ErrnoFromLastError();
  return info;
}

}  // namespace

// Describes the name itself: the attribute query does not follow a link, so a link is reported as
// kLink.
EntryInfo LookAtEntry(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return Missing();
  return InfoOf(data.dwFileAttributes, uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow, data.ftLastWriteTime,
                true);
}

EntryInfo LookAtFile(const std::string& path) {
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows a link, so the data describes its target.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened, and the full sharing flags keep
  // this look from shutting out other programs.
  HANDLE h = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Missing();
  BY_HANDLE_FILE_INFORMATION data{};
  const bool ok = GetFileInformationByHandle(h, &data);
  CloseHandle(h);
  if (!ok) return Missing();
  return InfoOf(data.dwFileAttributes, uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow, data.ftLastWriteTime,
                false);
}

std::string CurrentDirectory() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed with it. A directory of 300 characters first gives 301, and after
    // the resize 300, which is below 301. It loops because the directory may change between two
    // calls.
    const DWORD n = GetCurrentDirectoryW(DWORD(buf.size()), buf.data());
    if (n == 0) return "";
    if (n < buf.size()) return Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n);
  }
}

bool IsAbsolutePath(const std::string& path) { return IsAbsolute(path); }

std::string AbsolutePath(const std::string& path, const std::string& base) {
  // With an empty base a relative path is resolved against the process's current directory by the
  // call below.
  const std::string whole = IsAbsolute(path) || base.empty() ? path : base + "\\" + path;
  const std::wstring wide = Wide(whole);
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // Works on the text and need not find a file: "C:\Books\..\a.txt" becomes "C:\a.txt". The
    // buffer grows as in CurrentDirectory.
    const DWORD n = GetFullPathNameW(wide.c_str(), DWORD(buf.size()), buf.data(), nullptr);
    if (n == 0) return whole;
    if (n < buf.size()) return Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n);
  }
}

// The answer for a root or a bare drive is that same text ("C:\" gives "C:\"), which
// CreatePrivateDirectories relies on to end its recursion.
std::string DirectoryOf(const std::string& path) {
  const size_t start = NameStart(path);
  if (start == 0) return ".";
  if (start == 2 && path[1] == ':' && !IsSeparator(path[0])) {
    // "C:name" or "C:\name": the drive's current or root directory.
    return path.size() > 2 && IsSeparator(path[2]) ? path.substr(0, 3) : path.substr(0, 2);
  }
  size_t end = start - 1;  // the separator
  // "\novel.exe": the only separator is the root, and cutting it off would leave an empty name.
  if (end == 0) return path.substr(0, 1);
  // Here the separator is kept, because "C:" alone means the current directory of the drive and
  // not its root.
  if (end == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\name"
  return path.substr(0, end);
}

// A path that ends in a separator has an empty file name.
std::string FileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string FileStem(const std::string& path) {
  std::string name = FileName(path);
  const size_t dot = name.rfind('.');
  // Only the last extension goes, so "a.tar.gz" gives "a.tar". A dot in first place is part of the
  // name, so ".profile" stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string ConfigFileName(std::string_view exe_path) {
  const size_t name_at = NameStart(exe_path);
  // The dot is looked for in the last component only, so one in a directory's name is never taken
  // for an extension.
  std::string_view name = exe_path.substr(name_at);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string out(exe_path.substr(0, name_at));
  out += name;
  out += ".CFG";
  return out;
}

std::string CacheDirectory(std::string_view xdg_cache_home, std::string_view home) {
  // A relative value is passed over in favour of home. With no usable value at all the result is
  // empty, and the caller has to check for that.
  if (IsAbsolute(xdg_cache_home)) return std::string(xdg_cache_home) + "\\bindery";
  if (!home.empty()) return std::string(home) + "\\.cache\\bindery";
  return "";
}

std::string UserStateDirectory() {
  // The local (not roaming) application data: a reading position belongs
  // to this machine's copy of the book.
  const std::string local = EnvironmentValue("LOCALAPPDATA");
  if (IsAbsolute(local)) return local;
  const std::string profile = EnvironmentValue("USERPROFILE");
  if (IsAbsolute(profile)) return profile + "\\AppData\\Local";
  return "";
}

std::string SelfExePath(const char*) {
  // The loader knows the file it started; the name the program was started
  // by may lack the directory and the ".exe" both.
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // A name that does not fit is cut and the buffer's size returned, without saying how much is
    // needed. So the buffer is doubled, from 260 to 520 and on, until the result is shorter than
    // it.
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) {
      buf.resize(n);
      return Utf8(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

std::string ExecutableFromName(const std::string& name, const std::string& cwd, const std::string& path_list,
                               bool search_path) {
  if (name.empty()) return "";
  // A name with a separator or a drive is a path and is never looked up in path_list.
  if (name.find_first_of("\\/:") != std::string::npos) {
    const std::string path = IsAbsolute(name) ? name : cwd + "\\" + name;
    return IsFileEntry(path) ? path : "";
  }
  // When a search is asked for and finds nothing, cwd is not tried as a fallback.
  if (search_path) {
    if (std::optional<std::string> found = SearchDirectories(name, path_list)) return *found;
    return "";
  }
  const std::string path = cwd + "\\" + name;
  return IsFileEntry(path) ? path : "";
}

// An empty file gives an empty vector; nullopt means a failure, with errno set.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, and only ferror tells them apart. It must be
  // asked before fclose ends the stream.
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    errno = EIO;
    return std::nullopt;
  }
  return data;
}

FileForReading::FileForReading(const std::string& path) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) {
    // The reason is taken before CloseHandle, which could replace the last error.
    problem_ = std::strerror(ErrnoFromLastError());
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  open_ = true;
  // The size is fixed here for the object's life. Anything but a disk file gets 0, so ReadAt then
  // refuses every read of one byte or more.
  size_ = GetFileType(h) == FILE_TYPE_DISK && size.QuadPart > 0 ? uint64_t(size.QuadPart) : 0;
}

FileForReading::~FileForReading() {
  if (open_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool FileForReading::ReadAt(uint64_t offset, size_t count, uint8_t* out) const {
  // Compared by subtraction so that offset + count cannot wrap. With size_ 10 and offset 8, a
  // count of 2 passes and 3 is refused.
  if (!open_ || offset > size_ || size_ - offset < count) return false;
  while (count > 0) {
    // The position travels with the request, so a read does not depend on where an earlier one
    // ended.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    // ReadFile takes a 32-bit count, so a large read goes in pieces of at most 1 GiB.
    const DWORD want = DWORD(std::min<size_t>(count, 1u << 30));
    DWORD n = 0;
    // Reading nothing before count is used up means the file has shrunk since it was opened; going
    // on would loop forever. On false, out may be partly filled.
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out, want, &n, &at) || n == 0) return false;
    out += n;
    offset += n;
    count -= n;
  }
  return true;
}

std::optional<std::string> ReadRegularFileHead(const std::string& path, size_t size) {
  // A link (a reparse point) is not followed, nor is a directory opened.
  const DWORD attrs = GetFileAttributesW(Wide(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return std::nullopt;
  // Should a link take the name's place after the check above, this flag opens the link itself and
  // not its target.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> head;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    std::string bytes(size, '\0');
    size_t got = 0;
    DWORD n = 0;
    while (got < size && ReadFile(h, bytes.data() + got, DWORD(size - got), &n, nullptr) && n > 0) got += n;
    // A file shorter than size gives a string of its own length, with no padding.
    bytes.resize(got);
    head = std::move(bytes);
  }
  CloseHandle(h);
  return head;
}

// An empty answer means that files can be made in dir; otherwise it is the reason they cannot.
std::string CreateFilesProblem(const std::string& dir) {
  // Access rights on Windows are in lists no single call answers for, so
  // the question is put to the file system: a file made and gone at once.
  const std::wstring probe = Wide(dir + "\\.bindery-probe-" + std::to_string(GetCurrentProcessId()));
  // CREATE_NEW never touches a file already there, and the delete-on-close flag removes the probe
  // with its handle.
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return "";
  }
  if (GetLastError() == ERROR_FILE_EXISTS) return "";  // another run's probe: the directory takes files
  return std::strerror(ErrnoFromLastError());
}

namespace {

// The volume and the file's index on it: what makes two names one file.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access right is requested, as only the file's metadata is needed; the backup flag admits
  // directories too.
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok;
}

}  // namespace

// Both names must lead to something that can be opened: two equal names of a missing file give
// false. The index is unique only within one volume, so the serial number is compared as well.
bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (!FileIdentity(a, ia) || !FileIdentity(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data, unsigned) {
  // Windows has no execute bit to give: the ".exe" name makes a program.
  const std::string temp = path + ".tmp" + std::to_string(GetCurrentProcessId());
  const std::wstring wtemp = Wide(temp);
  HANDLE h = CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromLastError();
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    DWORD wrote = 0;
    const DWORD chunk = DWORD(std::min<size_t>(data.size() - done, 1 << 20));
    ok = WriteFile(h, data.data() + done, chunk, &wrote, nullptr) && wrote > 0;
    done += wrote;
  }
  // The flush comes before the move, so that the final name does not lead to data still waiting to
  // be written. It stands left of && so that it runs in either case.
  ok = FlushFileBuffers(h) && ok;
  if (!ok) errno = ErrnoFromLastError();
  CloseHandle(h);
  // Until this move the old file under path is untouched, so an earlier failure leaves it as it
  // was.
  if (ok && !MoveFileExW(wtemp.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    errno = ErrnoFromLastError();
    ok = false;
  }
  // Must follow CloseHandle: the file was opened without sharing and could not be deleted while
  // open.
  if (!ok) DeleteFileW(wtemp.c_str());
  return ok;
}

std::string ExpandHome(const std::string& path, const std::string& home) {
  if (home.empty() || path.empty() || path[0] != '~') return path;
  if (path.size() == 1) return home;
  // "~/books" is expanded, but "~ana/books" names another user's home and is returned unchanged.
  if (!IsSeparator(path[1])) return path;
  return home + path.substr(1);
}

bool CreatePrivateDirectories(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attrs = GetFileAttributesW(Wide(path).c_str());
  // A name already taken succeeds only if it is a directory.
  if (attrs != INVALID_FILE_ATTRIBUTES) return attrs & FILE_ATTRIBUTE_DIRECTORY;
  const std::string parent = DirectoryOf(path);
  // Parents are made first, on the way back out of the recursion, which ends at an existing
  // directory, a root or ".".
  if (parent != path && parent != "." && !CreatePrivateDirectories(parent)) return false;
  // The profile's directories are the user's own already; a new directory
  // inherits that.
  if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // _write may take fewer bytes than offered, so the loop drops what was taken and offers the
    // rest.
    const int n = _write(fd, bytes.data(), unsigned(std::min<size_t>(bytes.size(), 1 << 20)));
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

// Windows raises no SIGPIPE; a closed pipe shows up as a failed _write, so the plain loop serves.
bool WriteAllWithoutSigpipe(int fd, std::string_view bytes) { return WriteAll(fd, bytes); }

}  // namespace bindery
