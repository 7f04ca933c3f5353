#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"

namespace bindery {

namespace {

std::string PrinterDevice() { return EnvironmentValue("BINDERY_PRINTER"); }

std::optional<std::string> SpoolCommand() {
  std::optional<std::string> lp = SearchDirectories("lp", EnvironmentValue("PATH"));
  if (lp && ::access(lp->c_str(), X_OK) != 0) return std::nullopt;
  return lp;
}

// Not blocking on open: a FIFO without a reader, or a port that is offline,
// must give "not ready" instead of hanging the reader.
int OpenDevice(const std::string& path, bool create) {
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return -1;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The lp process reading the printout from a pipe; its messages ("request id
// is ...") would land on the reader's screen, so they go to /dev/null.
bool StartSpooler(const std::string& lp, int& write_fd, int& child) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(fds[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::signal(SIGPIPE, SIG_DFL);
    char* const argv[] = {const_cast<char*>("lp"), const_cast<char*>("-o"), const_cast<char*>("raw"), nullptr};
    ::execv(lp.c_str(), argv);
    ::_exit(127);
  }
  ::close(fds[0]);
  write_fd = fds[1];
  child = pid;
  return true;
}

}  // namespace

bool PrinterReady() {
  const std::string device = PrinterDevice();
  if (device.empty()) return SpoolCommand().has_value();
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    const std::string dir = DirectoryOf(device);
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
  }
  if (S_ISDIR(st.st_mode)) return false;
  const int fd = OpenDevice(device, false);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool PrinterChannel::Open() {
  if (fd_ >= 0) return true;
  buffer_.clear();
  const std::string device = PrinterDevice();
  if (!device.empty()) {
    fd_ = OpenDevice(device, true);
    return fd_ >= 0;
  }
  const std::optional<std::string> lp = SpoolCommand();
  return lp && StartSpooler(*lp, fd_, child_);
}

void PrinterChannel::Write(std::string_view bytes) {
  if (fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void PrinterChannel::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  // A spooler that has gone away must not end the reader with SIGPIPE.
  WriteAllWithoutSigpipe(fd_, buffer_);
  buffer_.clear();
}

void PrinterChannel::Close() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

}  // namespace bindery
