// The Win32 half's own link between the console control handler and the
// console back end's wait for a key.
#ifndef BINDERY_PLATFORM_WIN32_WAKE_H_
#define BINDERY_PLATFORM_WIN32_WAKE_H_

#include <windows.h>

namespace bindery {

// A manual-reset event set when a termination arrives, so that a wait on
// the console's input wakes at once (nullptr before the handler is installed).
HANDLE TerminationWakeEvent();

}  // namespace bindery

#endif  // BINDERY_PLATFORM_WIN32_WAKE_H_
