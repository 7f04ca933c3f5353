/*
 * Runs a program on a pseudo-terminal and drives it from the master side. SpawnInPty forks the
 * child and hands back a PtyChild, whose descriptor PtyWrite and PtyRead then use for keys and
 * output. FinishChild reaps the process and closes that descriptor, so it comes last;
 * ReadProcessStats must run before it, while /proc still has the pid.
 */
#include "tests/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace bindery {

std::optional<PtyChild> SpawnInPty(const std::vector<std::string>& argv, int rows, int cols,
                                   const std::vector<std::string>& env) {
  if (argv.empty()) return std::nullopt;
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    for (const std::string& kv : env) {
      // Splits at the first '=' only, so "A=b=c" sets A to "b=c"; an entry without '=' is skipped.
      std::string::size_type eq = kv.find('=');
      if (eq == std::string::npos) continue;
      setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and 127 is the shell's code for a command not found.
    _exit(127);
  }
  int flags = fcntl(master, F_GETFL);
  // PtyRead reads until EAGAIN; on a blocking descriptor its last read would hang past the
  // timeout.
  fcntl(master, F_SETFL, flags | O_NONBLOCK);
  return PtyChild{master, pid};
}

bool PtyWrite(const PtyChild& child, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(child.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // A write may take only part of the bytes, so the next one resumes at this offset.
    done += size_t(n);
  }
  return true;
}

long PtyRead(const PtyChild& child, std::string& out, int timeout_ms) {
  struct pollfd pfd {child.fd, POLLIN, 0};
  int ready = poll(&pfd, 1, timeout_ms);
  // A timeout and a failed poll both count as nothing read. The timeout covers only the wait for
  // the first bytes.
  if (ready <= 0) return 0;
  long total = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = read(child.fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      total += n;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    // Bytes already gathered are reported first; the next call then returns -1.
    return total > 0 ? total : -1;  // EOF or EIO: the program closed its terminal
  }
  return total;
}

ProcessStats ReadProcessStats(int pid) {
  ProcessStats s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (std::getline(stat, line)) {
    // Fields after the command name (which may hold spaces) start past ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Counting starts at 3 because pid and name are fields 1 and 2: in "42 (a b) S 1" the first
    // field read is S.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    s.cpu_seconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) s.peak_rss_kb = std::atol(line.c_str() + 6);
  }
  return s;
}

int FinishChild(PtyChild& child, int timeout_ms) {
  int status = 0;
  double deadline = NowSeconds() + timeout_ms / 1000.0;
  std::string sink;
  while (NowSeconds() < deadline) {
    pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) {
      close(child.fd);
      child.fd = -1;
      // Death by a signal follows the shell's rule: SIGTERM, 15, gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    PtyRead(child, sink, 20);  // keep the terminal drained so the child can finish writing
  }
  kill(child.pid, SIGKILL);
  // Blocks until the killed child is reaped, so no zombie stays behind.
  waitpid(child.pid, &status, 0);
  close(child.fd);
  child.fd = -1;
  return -1;
}

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace bindery
