#include "platform/files.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

namespace bindery {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileStem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ConfigFileName(std::string_view exe_path) {
  const size_t slash = exe_path.find_last_of('/');
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = exe_path.substr(name_at);
  const size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file; it is not an extension.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string out(exe_path.substr(0, name_at));
  out += name;
  out += ".CFG";
  return out;
}

namespace {

std::string ProcSelfExe() {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "";
    if (size_t(n) < buf.size()) {
      buf.resize(size_t(n));
      return buf;
    }
    buf.resize(buf.size() * 2);  // the name may have been cut: try a larger buffer
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

EntryInfo InfoOf(int result, const struct stat& st) {
  EntryInfo info;
  if (result != 0) {
    // Nothing there is no error; a name that cannot be looked at is.
    if (errno != ENOENT && errno != ENOTDIR) info.error = errno;
    return info;
  }
  using Kind = EntryInfo::Kind;
  info.kind = S_ISREG(st.st_mode) ? Kind::kRegular
              : S_ISDIR(st.st_mode) ? Kind::kDirectory
              : S_ISLNK(st.st_mode) ? Kind::kLink
                                    : Kind::kOther;
  info.size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
  info.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return info;
}

}  // namespace

EntryInfo LookAtEntry(const std::string& path) {
  struct stat st {};
  const int result = ::lstat(path.c_str(), &st);
  return InfoOf(result, st);
}

EntryInfo LookAtFile(const std::string& path) {
  struct stat st {};
  const int result = ::stat(path.c_str(), &st);
  return InfoOf(result, st);
}

std::string CurrentDirectory() {
  std::string buf(4096, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string AbsolutePath(const std::string& path, const std::string& base) {
  const std::string whole = IsAbsolutePath(path) || base.empty() ? path : base + "/" + path;
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    // ".." at the root is the root.
    if (part == ".." && IsAbsolutePath(whole)) continue;
    parts.push_back(part);
  }
  std::string out = IsAbsolutePath(whole) ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string ExecutableFromName(const std::string& name, const std::string& cwd, const std::string& path_list,
                               bool search_path) {
  if (name.empty()) return "";
  if (name.find('/') == std::string::npos && search_path) {
    if (std::optional<std::string> found = SearchExecutable(name, path_list); found && IsRegularFile(*found))
      return *found;
    return "";
  }
  std::string path = name;
  if (name[0] != '/') {
    if (cwd.empty()) return "";
    path = cwd + "/" + name;
  }
  return IsRegularFile(path) ? path : "";
}

namespace {

// The file a name leads to, every symbolic link followed, as /proc/self/exe
// names it: a book reached through a link keeps its state beside the book
// itself, however it was found.
std::string FileItself(const std::string& path) {
  if (path.empty()) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

}  // namespace

std::string SelfExePath(const char* argv0) {
  std::string self = ProcSelfExe();
  if (!self.empty()) return self;
  // Without /proc (some containers and sandboxes) the kernel still hands
  // every program the name it was executed by. The reader never changes its
  // directory, so a relative name still leads from here.
  const std::string cwd = CurrentDirectory();
  if (const char* execfn = reinterpret_cast<const char*>(::getauxval(AT_EXECFN)); execfn != nullptr) {
    self = ExecutableFromName(execfn, cwd, "", false);
    if (!self.empty()) return FileItself(self);
  }
  if (argv0 != nullptr) return FileItself(ExecutableFromName(argv0, cwd, EnvironmentValue("PATH"), true));
  return "";
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(size_t(st.st_size));
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  return data;
}

FileForReading::FileForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    problem_ = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return;
  }
  handle_ = fd;
  open_ = true;
  size_ = S_ISREG(st.st_mode) && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

FileForReading::~FileForReading() {
  if (open_) ::close(int(handle_));
}

bool FileForReading::ReadAt(uint64_t offset, size_t count, uint8_t* out) const {
  if (!open_ || offset > size_ || size_ - offset < count) return false;
  while (count > 0) {
    const ssize_t n = ::pread(int(handle_), out, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

std::optional<std::string> ReadRegularFileHead(const std::string& path, size_t size) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> head;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes.resize(got);
    head = std::move(bytes);
  }
  ::close(fd);
  return head;
}

std::string CreateFilesProblem(const std::string& dir) {
  // access() answers for the real user, which the reader always runs as,
  // and reports a read-only mount as such.
  if (::access(dir.c_str(), W_OK | X_OK) == 0) return "";
  return std::strerror(errno);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data, unsigned mode) {
  // The temporary file lives in the target's directory so that the rename
  // stays on one file system and is atomic: a reader of path sees the old
  // contents or the new, never a half-written file.
  std::string tmpl = path + ".tmpXXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The mode asked for, less what the user's umask withholds, as for any
  // newly created file.
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = WriteAll(fd, std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) && ::fchmod(fd, mode_t(mode) & ~mask) == 0 &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here loses nothing already written.
  int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string ExpandHome(const std::string& path, const std::string& home) {
  if (home.empty() || path.empty() || path[0] != '~') return path;
  if (path.size() == 1) return home;
  if (path[1] != '/') return path;  // "~ana/..." names another user's home: not ours to guess
  return (home.back() == '/' ? home.substr(0, home.size() - 1) : home) + path.substr(1);
}

bool CreatePrivateDirectories(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = DirectoryOf(path);
  if (parent != path && parent != "." && !CreatePrivateDirectories(parent)) return false;
  // Another process may have made it meanwhile; that is as good.
  return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string PrivateDirectoryProblem(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "is a link to nothing";
    return std::string("cannot be examined (") + std::strerror(err) + ")";
  }
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  if (st.st_uid != ::geteuid()) return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    return std::string("can be written by others (mode ") + mode + ")";
  }
  // Whoever may change the directory above could put a directory of their
  // own in this one's place, through its name or through a link's.
  std::vector<std::string> parents = {DirectoryOf(dir)};
  if (char* real = ::realpath(dir.c_str(), nullptr)) {
    parents.push_back(DirectoryOf(real));
    std::free(real);
  }
  for (const std::string& parent : parents) {
    struct stat up;
    if (parent == dir || ::stat(parent.c_str(), &up) != 0) continue;
    const bool foreign = up.st_uid != ::geteuid() && up.st_uid != 0;
    if (foreign || ((up.st_mode & S_IWOTH) && !(up.st_mode & S_ISVTX)))
      return "stands in " + parent + ", which another user can change";
  }
  return "";
}

std::string CreatePrivateTemporaryDirectory(const std::string& prefix) {
  std::string tmpl = TemporaryDirectory() + "/" + prefix + "XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) return "";
  return tmpl;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool WriteAllWithoutSigpipe(int fd, std::string_view bytes) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previous);
  const bool ok = WriteAll(fd, bytes);
  ::sigaction(SIGPIPE, &previous, nullptr);
  return ok;
}

std::string UserStateDirectory() {
  const std::string state = EnvironmentValue("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state;
  const std::string home = EnvironmentValue("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.local/state";
  return "";
}

std::string CacheDirectory(std::string_view xdg_cache_home, std::string_view home) {
  if (!xdg_cache_home.empty() && xdg_cache_home[0] == '/') return std::string(xdg_cache_home) + "/bindery";
  if (!home.empty() && home[0] == '/') return std::string(home) + "/.cache/bindery";
  return "";
}

}  // namespace bindery
