// Every catchable signal whose default is to end the program (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE and the rest)
// ends the reader the orderly way: the handler only notes the signal and
// wakes the wait in progress; the back end then throws TerminationRequested
// from whatever wait the reader is in, and the entry point catches it, gives
// the terminal back and ends with EndBySignal, so that the exit status says
// which signal it was.
//
// Job control: SIGTSTP is noted the same way, and the back end gives the
// terminal back and stops with StopAsJob; SIGCONT is noted so that the
// terminal can be taken again after a stop the reader never saw (SIGSTOP).
// While a child program has the terminal, ChildSignalsBegin / ChildSignalsEnd
// leave job control to the child, and Ctrl-C or Ctrl-\ typed at the terminal
// never end the reader.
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

// Installs the handlers of the terminating signals, SIGTSTP and SIGCONT,
// without SA_RESTART, so that no blocking call outlives a signal. Call it
// before ncurses starts: ncurses then leaves these signals to us (it would
// otherwise install its own SIGTSTP handler, which puts the terminal back
// into the reader's modes on SIGCONT even while a child has it).
void InstallTerminationHandlers();
// The signal received and not yet acted on, or 0. The first one counts.
int PendingTermination();
// Throws TerminationRequested when a signal is pending.
void ThrowIfTerminationPending();
// A file descriptor that becomes readable when a signal arrives, so a wait for
// input wakes up at once (-1 before InstallTerminationHandlers).
int TerminationWakeFd();

// The process ends by `sig` as if the reader had never caught it: default
// action, so the parent sees the signal (a shell shows 128 + n). No core file
// is written, since nothing has crashed. Never returns.
[[noreturn]] void EndBySignal(int sig);

// True once for each SIGTSTP received since the last call.
bool TakeStopRequest();
// True once for each SIGCONT received since the last call.
bool TakeContinued();
// Stops the process as SIGTSTP's default action does, and returns once it is
// continued (SIGCONT, the shell's fg). The caller gives the terminal back
// before and takes it again after. Returns at once when the process group is
// orphaned (no job-control shell to come back to).
void StopAsJob();

// Between these two a child program has the terminal: Ctrl-Z stops the child
// and the reader together, as the one job they are (SIGTSTP takes its default
// action in the reader too). Ctrl-C and Ctrl-\ need nothing of the kind: the
// reader reads them as keys on its own terminal, so as signals sent by the
// terminal they were typed at a child, and the reader always ignores them
// (sent by kill, they end it as any termination signal does).
void ChildSignalsBegin();
void ChildSignalsEnd();
// In a forked child before exec: every signal the reader handles back to its
// default action, so nothing of the reader's runs in the child.
void ResetSignalsInChild();

// A non-blocking, close-on-exec pipe that a signal handler writes a byte to so
// that a poll() on its read end wakes up. False when none could be made.
bool OpenWakePipe(int fds[2]);
// Reads whatever the pipe holds, without blocking.
void DrainPipe(int fd);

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
