#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace bindery {

namespace {

std::string PrinterDevice() { return EnvironmentValue("BINDERY_PRINTER"); }

std::optional<std::string> SpoolCommand() {
  std::optional<std::string> lp = SearchDirectories("lp", EnvironmentValue("PATH"));
  if (lp && ::access(lp->c_str(), X_OK) != 0) return std::nullopt;
  return lp;
}

// Not blocking on open: a FIFO without a reader, or a port that is offline,
// must give "not ready" instead of hanging the reader. The descriptor stays
// non-blocking: a device that stops taking bytes is waited for in small
// steps, never in one write that nothing could interrupt.
int OpenDevice(const std::string& path, bool create) {
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (create) flags |= O_CREAT;
  return ::open(path.c_str(), flags, 0666);
}

constexpr int kWaitStepMs = 100;

// SIGPIPE ignored for as long as it lives: a write to a spooler that has
// gone away then fails with EPIPE instead of ending the reader.
struct SigpipeIgnored {
  struct sigaction previous {};
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
  }
  ~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous, nullptr); }
};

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
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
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
  error_.clear();
  given_up_ = false;
  const std::string device = PrinterDevice();
  if (!device.empty()) {
    fd_ = OpenDevice(device, true);
    return fd_ >= 0;
  }
  const std::optional<std::string> lp = SpoolCommand();
  return lp && StartSpooler(*lp, fd_, child_);
}

bool PrinterChannel::Write(std::string_view bytes) {
  if (fd_ < 0 || Failed() || given_up_) return false;
  buffer_.append(bytes);
  return buffer_.size() < kBufferSize || Flush();
}

bool PrinterChannel::Flush() {
  if (fd_ < 0 || Failed() || given_up_) return false;
  // A spooler that has gone away must not end the reader with SIGPIPE.
  const SigpipeIgnored no_sigpipe;
  size_t sent = 0;
  while (sent < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + sent, buffer_.size() - sent);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      error_ = std::strerror(errno);
      break;
    }
    // The device takes nothing for now: wait a step for it, for a signal,
    // or for the reader to give up.
    if (n < 0 && errno != EINTR) {
      struct pollfd fds[2] = {{fd_, POLLOUT, 0}, {TerminationWakeFd(), POLLIN, 0}};
      ::poll(fds, TerminationWakeFd() >= 0 ? 2 : 1, kWaitStepMs);
      if (fds[0].revents & POLLOUT) continue;
    }
    if (keep_waiting_ && !keep_waiting_()) {
      given_up_ = true;
      break;
    }
  }
  buffer_.clear();
  return !Failed() && !given_up_;
}

bool PrinterChannel::Close() {
  if (fd_ < 0) return !Failed() && !given_up_;
  Flush();
  if (::close(fd_) != 0 && !Failed() && !given_up_) error_ = std::strerror(errno);
  fd_ = -1;
  if (child_ > 0) {
    // A printout given up must not leave lp waiting for the rest.
    if (given_up_) ::kill(child_, SIGTERM);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    if (!given_up_ && !Failed() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      error_ = "the print spooler refused the printout";
    child_ = -1;
  }
  return !Failed() && !given_up_;
}

}  // namespace bindery
