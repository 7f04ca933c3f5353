#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files.h"

namespace bindery {
namespace {

volatile sig_atomic_t g_pending = 0;
int g_wake_pipe[2] = {-1, -1};

// What the crash net needs, kept where a signal handler may read it without
// allocating or locking.
struct termios g_saved_modes;
volatile sig_atomic_t g_modes_saved = 0;
int g_modes_fd = -1;
volatile sig_atomic_t g_armed = 0;
int g_reset_fd = -1;
char g_reset_bytes[512];
size_t g_reset_length = 0;

void OnTermination(int sig) {
  const int saved_errno = errno;
  // SIGTERM and SIGHUP outrank a SIGINT already noted, so that forgetting an
  // interrupt never forgets them.
  if (g_pending == 0 || g_pending == SIGINT) g_pending = sig;
  const char byte = 1;
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnCrash(int sig) {
  RestoreTerminalNow();
  // The handler was installed with SA_RESETHAND, so the default action is in
  // force again: raised now, it takes effect when the handler returns.
  raise(sig);
}

void RestoreAtExit() { RestoreTerminalNow(); }

void DrainWakePipe() { DrainPipe(g_wake_pipe[0]); }

}  // namespace

bool OpenWakePipe(int fds[2]) {
  int made[2];
  if (pipe(made) != 0) return false;
  for (int fd : made) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  fds[0] = made[0];
  fds[1] = made[1];
  return true;
}

void DrainPipe(int fd) {
  char buf[64];
  while (fd >= 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

void InstallTerminationHandlers() {
  if (g_wake_pipe[0] < 0) OpenWakePipe(g_wake_pipe);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnTermination;
  sigemptyset(&sa.sa_mask);
  // Restarting keeps file writes in progress undisturbed; a wait in poll()
  // still returns at once, and the wake pipe covers the rest.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

int PendingTermination() { return int(g_pending); }

void ThrowIfTerminationPending() {
  // The signal stays pending (and the wake pipe readable), so every later wait
  // ends at once as well until the program is gone.
  if (const int sig = g_pending) throw TerminationRequested{sig};
}

int TerminationWakeFd() { return g_wake_pipe[0]; }

void ForgetPendingInterrupt() {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (g_pending == SIGINT) {
    g_pending = 0;
    DrainWakePipe();
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SaveTerminalModes(int fd) {
  if (tcgetattr(fd, &g_saved_modes) == 0) {
    g_modes_fd = fd;
    g_modes_saved = 1;
  }
}

void ArmTerminalRestore(int out_fd, std::string reset_bytes) {
  g_armed = 0;
  g_reset_length = std::min(reset_bytes.size(), sizeof g_reset_bytes);
  std::memcpy(g_reset_bytes, reset_bytes.data(), g_reset_length);
  g_reset_fd = out_fd;

  static bool installed = false;
  if (!installed) {
    installed = true;
    // A stack overflow is a crash too; its handler needs a stack of its own.
    static char alt_stack[64 * 1024];
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
    std::atexit(RestoreAtExit);
  }
  g_armed = 1;
}

void DisarmTerminalRestore() { g_armed = 0; }

void RestoreTerminalNow() {
  if (!g_armed) return;
  g_armed = 0;
  if (g_reset_fd >= 0) WriteAll(g_reset_fd, std::string_view(g_reset_bytes, g_reset_length));
  if (g_modes_saved) tcsetattr(g_modes_fd, TCSAFLUSH, &g_saved_modes);
}

}  // namespace bindery
