// Windows has no signals to speak of; what ends a console program from
// outside arrives as a console control event on a thread of its own: Ctrl-C
// or Ctrl-Break at the console (only while a child has it, since the reader
// reads those keys raw), the console window closed, the user logging off,
// the system shutting down. Each is noted here as the POSIX half notes a
// signal, under the number of the nearest one, and the wait for a key
// throws TerminationRequested; the entry point then ends the reader the
// orderly way.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/win32/wake.h"

namespace bindery {
namespace {

constexpr int kInterrupt = 2;  // Ctrl-C, as SIGINT
constexpr int kHangUp = 1;     // the console closed, as SIGHUP
constexpr int kBreak = 21;     // Ctrl-Break, as the C runtime's SIGBREAK

std::atomic<int> pending{0};
std::atomic<bool> child_running{false};
HANDLE wake = nullptr;

BOOL WINAPI OnControlEvent(DWORD type) {
  int sig = 0;
  switch (type) {
    case CTRL_C_EVENT: sig = kInterrupt; break;
    case CTRL_BREAK_EVENT: sig = kBreak; break;
    default: sig = kHangUp; break;
  }
  // Typed at a child that has the console: the child's to act on.
  if ((sig == kInterrupt || sig == kBreak) && child_running) return TRUE;
  int expected = 0;
  pending.compare_exchange_strong(expected, sig);
  if (wake) SetEvent(wake);
  if (sig == kHangUp) {
    // Windows ends the process once this handler returns: wait here while
    // the main thread gives the console back and exits.
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

HANDLE TerminationWakeEvent() { return wake; }

void InstallTerminationHandlers() {
  if (!wake) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

int PendingTermination() { return pending; }

void ThrowIfTerminationPending() {
  if (const int sig = pending) throw TerminationRequested{sig};
}

int TerminationWakeFd() { return -1; }

[[noreturn]] void EndBySignal(int sig) {
  // The status a console program ended by Ctrl-C has on Windows; the others
  // as a POSIX shell would report them.
  ExitProcess(sig == kInterrupt ? 0xC000013AU : UINT(128 + sig));
}

bool TakeStopRequest() { return false; }
bool TakeContinued() { return false; }
void StopAsJob() {}

void ChildSignalsBegin() { child_running = true; }
void ChildSignalsEnd() { child_running = false; }
void ResetSignalsInChild() {}

bool OpenWakePipe(int fds[2]) {
  fds[0] = fds[1] = -1;
  return false;
}
void DrainPipe(int) {}

// The console back end restores the console's modes itself at every exit;
// there is no line discipline to put back after a crash.
void SaveTerminalModes(int) {}
void ArmTerminalRestore(int, std::string) {}
void DisarmTerminalRestore() {}
void RestoreTerminalNow() {}

}  // namespace bindery
