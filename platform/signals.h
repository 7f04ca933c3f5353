// SIGTERM, SIGHUP and SIGINT from outside end the reader the orderly way: the
// handler only notes the signal; the next time the reader waits for or polls
// the keyboard (or pauses), the back end throws TerminationRequested, which the
// entry point catches to save the ConfigFile and give the terminal back.
//
// A crash cannot be orderly, but it need not leave the terminal in raw mode
// either: once the terminal back end has armed the restore, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT write the bytes that undo its terminal modes,
// put back the line discipline saved before it changed anything, and then let
// the signal take its default course (core dump included). An exit that skips
// the back end's Shutdown does the same from an atexit handler.
#ifndef BINDERY_PLATFORM_SIGNALS_H_
#define BINDERY_PLATFORM_SIGNALS_H_

#include <string>

namespace bindery {

struct TerminationRequested {
  int signal = 0;
};

void InstallTerminationHandlers();
// The signal received and not yet acted on, or 0.
int PendingTermination();
// Throws TerminationRequested when a signal is pending.
void ThrowIfTerminationPending();
// A file descriptor that becomes readable when a signal arrives, so a wait for
// input wakes up at once (-1 before InstallTerminationHandlers).
int TerminationWakeFd();

// A non-blocking, close-on-exec pipe that a signal handler writes a byte to so
// that a poll() on its read end wakes up. False when none could be made.
bool OpenWakePipe(int fds[2]);
// Reads whatever the pipe holds, without blocking.
void DrainPipe(int fd);
// Drops a pending SIGINT. While a child program has the terminal, Ctrl-C is
// meant for the child, and the reader should not end because of it; SIGTERM
// and SIGHUP stay pending.
void ForgetPendingInterrupt();

// Crash and exit safety net for the terminal. SaveTerminalModes remembers the
// line discipline of the terminal on `fd` as it is now (call it before anything
// changes it); ArmTerminalRestore sets the bytes that undo the back end's
// terminal modes, to be written to `out_fd`, and turns the net on;
// DisarmTerminalRestore turns it off once the terminal has been given back
// properly.
void SaveTerminalModes(int fd);
void ArmTerminalRestore(int out_fd, std::string reset_bytes);
void DisarmTerminalRestore();
// Writes the reset bytes and restores the saved modes now, if armed. Safe to
// call from a signal handler.
void RestoreTerminalNow();

}  // namespace bindery

#endif  // BINDERY_PLATFORM_SIGNALS_H_
