// SIGTERM, SIGHUP and SIGINT from outside end the reader the orderly way: the
// handler only notes the signal; the next time the reader waits for or polls
// the keyboard (or pauses), the back end throws TerminationRequested, which the
// entry point catches to save the ConfigFile and give the terminal back.
#ifndef BINDERY_PLATFORM_SIGNALS_H_
#define BINDERY_PLATFORM_SIGNALS_H_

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

}  // namespace bindery

#endif  // BINDERY_PLATFORM_SIGNALS_H_
