#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files.h"

namespace bindery {
namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_continued = 0;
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

// The signals whose default action ends the program, less the crashes (which
// the crash net handles) and SIGKILL (which nobody can catch). Real-time
// signals end a program too; they are added at installation.
constexpr int kTerminatingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <typename F>
void ForEachTerminatingSignal(F f) {
  for (int sig : kTerminatingSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

void Wake() {
  const char byte = 1;
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
}

void OnTermination(int sig, siginfo_t* info, void*) {
  // A Ctrl-C or Ctrl-\ that the terminal turned into a signal (the kernel is
  // its sender) was not typed at the reader, whose raw mode reads them as
  // keys: it was typed at a child program, or in the moment the terminal was
  // handed over to one or back, and reaches the whole job. It is the child's.
  if ((sig == SIGINT || sig == SIGQUIT) && info != nullptr && info->si_code == SI_KERNEL) return;
  const int saved_errno = errno;
  if (g_pending == 0) g_pending = sig;
  Wake();
  errno = saved_errno;
}

void OnJobControl(int sig) {
  const int saved_errno = errno;
  if (sig == SIGTSTP)
    g_stop_requested = 1;
  else
    g_continued = 1;
  Wake();
  errno = saved_errno;
}

void OnCrash(int sig) {
  RestoreTerminalNow();
  // The handler was installed with SA_RESETHAND, so the default action is in
  // force again: raised now, it takes effect when the handler returns.
  raise(sig);
}

void RestoreAtExit() { RestoreTerminalNow(); }

// Empties the wake pipe unless a termination is waiting: later waits must
// still end at once then.
void DrainWakePipeUnlessPending() {
  if (g_pending == 0) DrainPipe(g_wake_pipe[0]);
}

void SetDisposition(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void InstallJobControlHandler() {
  // No SA_RESTART: a stop must wake a blocking wait as a termination does.
  SetDisposition(SIGTSTP, OnJobControl);
}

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
  sa.sa_sigaction = OnTermination;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART: a read, a wait for a child or a sleep in progress
  // returns with EINTR, and the caller looks at what is pending. Every loop
  // round a system call in this program retries EINTR itself.
  sa.sa_flags = SA_SIGINFO;
  ForEachTerminatingSignal([&](int sig) { sigaction(sig, &sa, nullptr); });
  InstallJobControlHandler();
  SetDisposition(SIGCONT, OnJobControl);
}

int PendingTermination() { return int(g_pending); }

void ThrowIfTerminationPending() {
  // The signal stays pending (and the wake pipe readable), so every later wait
  // ends at once as well until the program is gone.
  if (const int sig = g_pending) throw TerminationRequested{sig};
}

int TerminationWakeFd() { return g_wake_pipe[0]; }

void EndBySignal(int sig) {
  std::fflush(nullptr);
  // The end was orderly; a core file would only say so at length.
  struct rlimit no_core = {0, 0};
  if (getrlimit(RLIMIT_CORE, &no_core) == 0) {
    no_core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &no_core);
  }
  SetDisposition(sig, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);
  // Only a signal whose default is to be ignored comes back here.
  std::_Exit(128 + sig);
}

bool TakeStopRequest() {
  if (!g_stop_requested) return false;
  g_stop_requested = 0;
  DrainWakePipeUnlessPending();
  return true;
}

bool TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  DrainWakePipeUnlessPending();
  return true;
}

void StopAsJob() {
  SetDisposition(SIGTSTP, SIG_DFL);
  sigset_t just, old;
  sigemptyset(&just);
  sigaddset(&just, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &just, &old);
  // With the default action in force the process stops inside raise() and
  // goes on from here when continued.
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  InstallJobControlHandler();
  // The SIGCONT that ended the stop, and any Ctrl-Z typed meanwhile, are
  // answered by the caller taking the terminal again.
  g_stop_requested = 0;
  g_continued = 0;
  DrainWakePipeUnlessPending();
}

void ChildSignalsBegin() { SetDisposition(SIGTSTP, SIG_DFL); }

void ChildSignalsEnd() { InstallJobControlHandler(); }

void ResetSignalsInChild() {
  ForEachTerminatingSignal([](int sig) { SetDisposition(sig, SIG_DFL); });
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) SetDisposition(sig, SIG_DFL);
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
