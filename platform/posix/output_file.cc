#include "platform/output_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"

namespace bindery {

namespace {

namespace fs = std::filesystem;

// Where a name leads once every link on the way is followed, as an absolute
// path; also for a name whose final part does not exist (yet), so that a
// dangling link to a protected file is recognised before anything is created.
std::string ResolvePath(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  if (ec) return name;
  constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain of links
  for (int i = 0; i < kMaxLinks; ++i) {
    const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) break;
    p = parent / p.filename();
    if (!fs::is_symlink(p, ec)) break;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : parent / target;
  }
  return p.lexically_normal().string();
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool NamesProtectedFile(const std::string& name, const std::vector<std::string>& protected_paths) {
  const std::string resolved = ResolvePath(name);
  for (const std::string& p : protected_paths) {
    if (p.empty()) continue;
    if (SameFile(name, p) || resolved == ResolvePath(p)) return true;
  }
  return false;
}

bool OutputFileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

bool NamesDirectory(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) Discard();
}

bool OutputFile::Open(const std::string& name, Mode mode, const std::vector<std::string>& protected_paths) {
  error_.clear();
  if (fd_ >= 0 || name.empty()) return false;
  if (NamesProtectedFile(name, protected_paths)) return false;

  struct stat before {};
  const bool existed = ::stat(name.c_str(), &before) == 0;
  // Not blocking on open: a FIFO nobody reads would otherwise hang the reader.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode == Mode::kAppend) flags |= O_APPEND;
  const int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) {
    // Without a reader a FIFO cannot be written: say so, not "No such device".
    error_ = errno == ENXIO ? "nothing reads it" : std::strerror(errno);
    return false;
  }
  const std::string resolved = ResolvePath(name);

  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  int err = ok ? 0 : errno;  // a protected file is refused with no reason
  // Checked again on what was actually opened, in case the name changed
  // between the check above and the open.
  for (const std::string& p : protected_paths) {
    struct stat ps {};
    if (ok && !p.empty() && ::stat(p.c_str(), &ps) == 0 && SameInode(ps, st)) ok = false;
  }
  const bool regular = ok && S_ISREG(st.st_mode);
  if (ok && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ok = false;
    err = errno;
  }
  // Emptying comes only now that the file is known not to be protected.
  if (ok && regular && existed && mode == Mode::kCreateOrEmpty && ::ftruncate(fd, 0) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    if (err != 0) error_ = std::strerror(err);
    if (!existed && regular) {
      struct stat now {};
      if (::stat(resolved.c_str(), &now) == 0 && SameInode(now, st)) ::unlink(resolved.c_str());
    }
    ::close(fd);
    return false;
  }

  fd_ = fd;
  mode_ = existed ? mode : Mode::kCreateOrEmpty;  // a file that was not there is removed on cancel
  regular_ = regular;
  failed_ = false;
  earlier_size_ = int64_t(st.st_size);
  dev_ = uint64_t(st.st_dev);
  ino_ = uint64_t(st.st_ino);
  resolved_ = resolved;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::Flush() {
  if (buffer_.empty()) return !failed_;
  if (!failed_ && !WriteAllWithoutSigpipe(fd_, buffer_)) {
    failed_ = true;
    error_ = std::strerror(errno);
  }
  buffer_.clear();
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) return Flush();
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0) return false;
  bool ok = Flush();
  if (::close(fd_) != 0) {
    if (ok) error_ = std::strerror(errno);
    ok = false;
  }
  fd_ = -1;
  return ok;
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  buffer_.clear();
  if (regular_) {
    if (mode_ == Mode::kCreateOrEmpty) {
      // Removed only while the name still leads to the file written here.
      struct stat now {};
      if (::stat(resolved_.c_str(), &now) == 0 && uint64_t(now.st_dev) == dev_ && uint64_t(now.st_ino) == ino_)
        ::unlink(resolved_.c_str());
    } else if (::ftruncate(fd_, off_t(earlier_size_)) != 0) {
      // Nothing more can be done; the earlier contents are still in front.
    }
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace bindery
