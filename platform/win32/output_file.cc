/*
 * Writes an output file through a memory buffer so that it can be undone until it is closed. Open
 * turns down protected files, by name and again by the identity of what it opened, and records the
 * size, identity and full name that Discard needs. Write fills the buffer and Flush hands it to
 * WriteAll; after a failed write, further writes are refused until the next Open. Close keeps the
 * file, while Discard, or destruction without Close, cuts an appended file back or deletes the
 * file.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/win32/wide.h"

namespace bindery {
namespace {

std::wstring FullPath(const std::string& name) {
  const std::wstring w = Wide(name);
  // Asked with no buffer, the call returns the size including the terminator; the second call
  // returns the length without it. "C:\a.txt" gives n = 9 and got = 8. If the current directory
  // changes in between and the name no longer fits, the result is empty.
  const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring out(n, L'\0');
  const DWORD got = GetFullPathNameW(w.c_str(), n, out.data(), nullptr);
  out.resize(got < n ? got : 0);
  // Windows file names do not tell case apart.
  CharLowerBuffW(out.data(), DWORD(out.size()));
  return out;
}

// On false, volume and index are left as they were.
bool Identity(HANDLE h, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

bool IdentityOf(const std::string& name, uint64_t& volume, uint64_t& index) {
  HANDLE h = CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = Identity(h, volume, index);
  CloseHandle(h);
  return ok;
}

}  // namespace

bool NamesProtectedFile(const std::string& name, const std::vector<std::string>& protected_paths) {
  const std::wstring full = FullPath(name);
  for (const std::string& p : protected_paths) {
    if (p.empty()) continue;
    // Two tests, because each catches what the other misses: SameFile sees through links and other
    // spellings of an existing file, and the text comparison covers a protected file that does not
    // exist yet.
    if (SameFile(name, p) || full == FullPath(p)) return true;
  }
  return false;
}

bool OutputFileExists(const std::string& name) {
  return !name.empty() && GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool NamesDirectory(const std::string& name) {
  if (name.empty()) return false;
  const DWORD attrs = GetFileAttributesW(Wide(name).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

OutputFile::~OutputFile() {
  // Without a Close the output counts as cancelled.
  if (fd_ >= 0) Discard();
}

namespace {

// The reason for a failed call, in the words the POSIX half gives for the
// same cases, so that a message reads the same on both systems.
std::string ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return "No such file or directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "another program has the file open";
    default: return "system error " + std::to_string(error);
  }
}

}  // namespace

bool OutputFile::Open(const std::string& name, Mode mode, const std::vector<std::string>& protected_paths) {
  error_.clear();
  if (fd_ >= 0 || name.empty()) return false;
  if (NamesProtectedFile(name, protected_paths)) return false;
  const std::wstring wname = Wide(name);
  // Must be asked before the open, since OPEN_ALWAYS creates a missing file. It decides below
  // whether a refused or cancelled file may be deleted.
  const bool existed = GetFileAttributesW(wname.c_str()) != INVALID_FILE_ATTRIBUTES;
  // OPEN_ALWAYS leaves existing contents alone; they are cut only after the identity check has
  // passed. Other programs may read the file meanwhile but not write or delete it.
  HANDLE h = CreateFileW(wname.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error_ = ReasonOf(GetLastError());
    return false;
  }
  uint64_t volume = 0, index = 0;
  bool ok = Identity(h, volume, index);
  // Checked again on what was actually opened, in case the name changed
  // between the check above and the open.
  for (const std::string& p : protected_paths) {
    uint64_t pv = 0, pi = 0;
    if (ok && !p.empty() && IdentityOf(p, pv, pi) && pv == volume && pi == index) ok = false;
  }
  const bool regular = ok && GetFileType(h) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  if (ok && regular) ok = GetFileSizeEx(h, &size);
  // The handle has just been opened and stands at offset 0, so setting the end here empties the
  // file.
  if (ok && regular && existed && mode == Mode::kCreateOrEmpty) ok = SetEndOfFile(h);
  if (ok && regular && mode == Mode::kAppend) {
    LARGE_INTEGER zero{};
    ok = SetFilePointerEx(h, zero, nullptr, FILE_END);
  }
  if (!ok) {
    CloseHandle(h);
    // A match with a protected file makes ok false before regular is computed, so such a file is
    // never deleted here.
    if (!existed && regular) DeleteFileW(wname.c_str());
    return false;
  }
  // From here the descriptor owns the handle, and _close ends both. _O_BINARY keeps "\n" from
  // being turned into "\r\n".
  const int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY | (mode == Mode::kAppend ? _O_APPEND : 0));
  if (fd < 0) {
    CloseHandle(h);
    return false;
  }
  fd_ = fd;
  mode_ = existed ? mode : Mode::kCreateOrEmpty;  // a file that was not there is removed on cancel
  regular_ = regular;
  failed_ = false;
  earlier_size_ = regular ? int64_t(size.QuadPart) : 0;
  dev_ = volume;
  ino_ = index;
  // The full name is stored so that Discard finds the file even if the current directory changes.
  resolved_ = Utf8(FullPath(name));
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::Flush() {
  if (buffer_.empty()) return !failed_;
  if (!failed_ && !WriteAll(fd_, buffer_)) {
    failed_ = true;
    error_ = errno == ENOSPC ? "No space left on device" : std::strerror(errno);
  }
  // Emptied after a failure too, so the same bytes are never sent twice.
  buffer_.clear();
  return !failed_;
}

// True may only mean that the bytes are in the buffer; a failure to write them can surface in a
// later Write or in Close.
bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) return Flush();
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  if (_close(fd_) != 0) {
    // An error from Flush is the earlier cause and is kept.
    if (ok) error_ = std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  buffer_.clear();
  if (regular_ && mode_ == Mode::kAppend) {
    // Cut back to the size the file had; the earlier contents are in front.
    HANDLE h = HANDLE(_get_osfhandle(fd_));
    LARGE_INTEGER at;
    // An append to a file of 100 bytes is cut back to 100.
    at.QuadPart = earlier_size_;
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) SetEndOfFile(h);
  }
  // The file must be closed first: it was opened without delete sharing, so DeleteFileW would
  // fail.
  _close(fd_);
  fd_ = -1;
  if (regular_ && mode_ == Mode::kCreateOrEmpty) {
    // Removed only while the name still leads to the file written here.
    uint64_t volume = 0, index = 0;
    if (IdentityOf(resolved_, volume, index) && volume == dev_ && index == ino_) DeleteFileW(Wide(resolved_).c_str());
  }
}

}  // namespace bindery
