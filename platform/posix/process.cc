#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/files.h"
#include "platform/signals.h"

extern char** environ;

namespace bindery {

std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

void UnsetEnvironmentValue(const char* name) { ::unsetenv(name); }

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && (::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0);
}

bool IsFileEntry(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

std::optional<std::string> Search(const std::string& name, const std::string& dir_list, bool executable) {
  size_t start = 0;
  while (start <= dir_list.size()) {
    size_t end = dir_list.find(':', start);
    if (end == std::string::npos) end = dir_list.size();
    std::string dir = dir_list.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string candidate = (dir == "/" ? "" : dir) + "/" + name;
    if (IsFileEntry(candidate) && (!executable || ::access(candidate.c_str(), X_OK) == 0)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SearchDirectories(const std::string& name, const std::string& dir_list) {
  return Search(name, dir_list, false);
}

std::optional<std::string> SearchExecutable(const std::string& name, const std::string& dir_list) {
  return Search(name, dir_list, true);
}

bool NameHasDirectory(const std::string& name) { return name.find('/') != std::string::npos; }

std::vector<std::string> ProgramExtensions() { return {".com", ".exe"}; }

bool IsShellCommand(const std::string&) { return false; }

namespace {

// The reasons exec would give, found without starting anything, so that the
// terminal is not handed over for a program that cannot run.
std::optional<int> PlainStartFailure(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ExecCodeFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return exec_code::kAccessDenied;
  if (::access(path.c_str(), X_OK) != 0) return ExecCodeFromErrno(errno);
  return std::nullopt;
}

// The terminal's signals belong to the child while it runs.
struct ChildSignals {
  ChildSignals() { ChildSignalsBegin(); }
  ~ChildSignals() { ChildSignalsEnd(); }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
};

}  // namespace

namespace {

// The keyboard's interrupt and quit reach the whole foreground group; while
// a program of the book runs they are its own, so the book lets them pass.
struct KeyboardSignalsToTheChild {
  struct sigaction old_int {}, old_quit {};
  KeyboardSignalsToTheChild() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
  }
  ~KeyboardSignalsToTheChild() {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
  }
};

// How long a program of the book has to end after a signal that ends the
// book reached it too.
constexpr int kChildGraceMs = 700;

// Waits for the child to end. A signal that ends the book (SIGTERM, SIGHUP,
// ...) is passed on to it, and it gets a moment to end; one that does not
// is killed, so that the book can end as Q does, its place saved, instead
// of waiting for a program that may never end.
void WaitForChild(pid_t pid) {
  int status = 0;
  for (;;) {
    // A signal may come at any moment, before this wait began too: the
    // wait wakes for the termination pipe, and looks at the child often.
    const int sig = PendingTermination();
    if (sig == 0) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) return;
      struct pollfd wake = {TerminationWakeFd(), POLLIN, 0};
      ::poll(&wake, wake.fd >= 0 ? 1 : 0, 20);
      continue;
    }
    ::kill(pid, sig);
    for (int waited = 0; waited < kChildGraceMs; waited += 10) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return;
      struct timespec step = {0, 10 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
}

volatile sig_atomic_t g_foreground_child = 0;

void PassOn(int sig) {
  if (g_foreground_child > 0) ::kill(pid_t(g_foreground_child), sig);
}

}  // namespace

int RunInForeground(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& mine : env) replaced |= mine.substr(0, mine.find('=')) == name;
    if (!replaced) entries.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The keyboard's signals reach the whole foreground group: here they are
  // left to the child, and a stop is followed, not taken on its own.
  struct sigaction ignore {}, pass_on {}, old_int {}, old_quit {}, old_tstp {}, old_term {}, old_hup {};
  ignore.sa_handler = SIG_IGN;
  pass_on.sa_handler = PassOn;
  sigemptyset(&ignore.sa_mask);
  sigemptyset(&pass_on.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  ::sigaction(SIGTSTP, &ignore, &old_tstp);
  ::sigaction(SIGTERM, &pass_on, &old_term);
  ::sigaction(SIGHUP, &pass_on, &old_hup);
  auto restore = [&] {
    g_foreground_child = 0;
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::sigaction(SIGTSTP, &old_tstp, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGHUP, &old_hup, nullptr);
  };

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Ignored signals would stay ignored across the exec.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    ::execve(path.c_str(), argv.data(), envp.data());
    const std::string message = path + ": cannot run it (" + std::strerror(errno) + ")\n";
    WriteAll(2, message);
    ::_exit(127);
  }
  if (pid < 0) {
    restore();
    const std::string message = path + ": cannot run it (" + std::strerror(errno) + ")\n";
    WriteAll(2, message);
    return 127;
  }
  g_foreground_child = pid;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      status = 127 << 8;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    // The child stopped as a job: so does this process, and when the shell
    // continues the group the child goes on too.
    ::raise(SIGSTOP);
    ::kill(pid, SIGCONT);
  }
  restore();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

int RunChildProgram(const std::string& path, const std::string& arg0, const std::vector<std::string>& args,
                    const std::function<void()>& hand_over, const std::function<void()>& take_back) {
  if (std::optional<int> failure = PlainStartFailure(path)) return *failure;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(arg0.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed exec through this pipe; a successful exec
  // closes it unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return exec_code::kNoMemory;
  struct Pipe {
    int* fds;
    ~Pipe() {
      for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) ::close(fds[i]);
    }
  } pipe_guard{report};

  ChildSignals child_signals;
  // Before the fork: the child may signal the group (or this process) at
  // once, before the parent is scheduled again; the child sets its own.
  const KeyboardSignalsToTheChild keyboard_is_the_childs;
  if (hand_over) hand_over();
  // Signals wait until the child has its own dispositions: a handler of the
  // reader's running in the child would wake the reader's waits.
  sigset_t all, old_mask;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_mask);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ResetSignalsInChild();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path.c_str(), argv.data(), environ);
    const int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::close(report[1]);
  report[1] = -1;

  int result = exec_code::kRan;
  if (pid < 0) {
    result = exec_code::kNoMemory;
  } else {
    int err = 0;
    ssize_t n;
    do n = ::read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    if (n == sizeof err) result = ExecCodeFromErrno(err);
    WaitForChild(pid);
  }
  if (take_back) take_back();
  return result;
}

namespace {

// The prompt of PauseOnPlainTerminal on the bottom row of a terminal of
// `rows` rows.
std::string PlainPrompt(std::string_view message, std::string_view look, std::string_view normal, int rows) {
  message = message.substr(0, 80);
  const int col = 1 + (80 - int(message.size())) / 2;
  // The line end first: output that reached the bottom row moves up one line
  // instead of being written over.
  std::string out = "\r\n\x1b[" + std::to_string(rows) + ";1H\x1b[2K\x1b[" + std::to_string(col) + "G";
  out += look;
  out += message;
  out += normal;
  out += "\x1b[?25l";
  return out;
}

int TerminalRows(int fd) {
  struct winsize size = {};
  return (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) ? size.ws_row : 25;
}

}  // namespace

PlainPause PauseOnPlainTerminal(std::string_view message, std::string_view look, std::string_view normal) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return PlainPause::kNoTerminal;
  struct termios saved;
  if (::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return PlainPause::kNoTerminal;
  }
  // A signal that came while the child ran ends the reader without the prompt.
  if (PendingTermination() != 0) {
    ::close(fd);
    return PlainPause::kSignal;
  }

  struct termios raw = saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Keys typed while the child ran and left unread by it are not an answer.
  ::tcsetattr(fd, TCSAFLUSH, &raw);
  WriteAll(fd, PlainPrompt(message, look, normal, TerminalRows(fd)));

  PlainPause result = PlainPause::kKey;
  for (;;) {
    if (PendingTermination() != 0) {
      result = PlainPause::kSignal;
      break;
    }
    if (TakeStopRequest()) {
      WriteAll(fd, "\x1b[?25h");
      ::tcsetattr(fd, TCSANOW, &saved);
      StopAsJob();
      ::tcsetattr(fd, TCSANOW, &raw);
      WriteAll(fd, PlainPrompt(message, look, normal, TerminalRows(fd)));
      continue;
    }
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {TerminationWakeFd(), POLLIN, 0}};
    if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
    // A wake with nothing to act on (a SIGCONT) must not keep the poll from
    // sleeping; a pending termination keeps its byte for the waits after.
    if ((fds[1].revents & POLLIN) && PendingTermination() == 0) DrainPipe(fds[1].fd);
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char key;
    const ssize_t n = ::read(fd, &key, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;  // a key, or a terminal gone
  }
  if (result == PlainPause::kKey) {
    // The rest of a key's escape sequence belongs to the same key.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 1;
    ::tcsetattr(fd, TCSANOW, &raw);
    char rest[32];
    while (::read(fd, rest, sizeof rest) > 0) {
    }
  } else {
    // The reader ends here: its prompt goes, the child's output stays.
    WriteAll(fd, "\r\x1b[2K");
  }
  WriteAll(fd, "\x1b[?25h");
  ::tcsetattr(fd, TCSANOW, &saved);
  ::close(fd);
  return result;
}

std::string TemporaryDirectory() {
  std::string dir = EnvironmentValue("TMPDIR");
  if (dir.empty() || dir[0] != '/') return "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

namespace {
CalendarDate FromTime(time_t t) {
  struct tm parts = {};
  ::localtime_r(&t, &parts);
  return {parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900};
}
}  // namespace

CalendarDate Today() { return FromTime(::time(nullptr)); }

std::optional<CalendarDate> FileDate(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FromTime(st.st_mtime);
}

bool RemoveEntry(const std::string& path) { return ::unlink(path.c_str()) == 0; }

uint64_t FreeSpace(const std::string& dir) {
  struct statvfs vfs;
  if (::statvfs(dir.c_str(), &vfs) != 0) return 0;
  return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

int CreatePrivateFile(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size) {
  off_t offset = 0;
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, std::min<size_t>(size, 1 << 20), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadAllAt(int fd, uint8_t* data, size_t size) {
  off_t offset = 0;
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, std::min<size_t>(size, 1 << 20), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the file is shorter than it should be
    data += n;
    offset += n;
    size -= size_t(n);
  }
  return true;
}

void CloseFile(int fd) {
  if (fd >= 0) ::close(fd);
}

namespace {

// The reader is single-threaded, so the list needs no lock.
std::set<std::string>& ExitList() {
  static std::set<std::string>* list = new std::set<std::string>;  // outlives static destruction
  return *list;
}

void RemoveListedFiles() {
  for (const std::string& path : ExitList()) ::unlink(path.c_str());
  ExitList().clear();
}

}  // namespace

void RemoveAtExit(const std::string& path) {
  static const bool installed = [] { return std::atexit(RemoveListedFiles) == 0; }();
  (void)installed;
  ExitList().insert(path);
}

void ForgetAtExit(const std::string& path) {
  ExitList().erase(path);
}

}  // namespace bindery
