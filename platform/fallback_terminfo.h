// The terminal description a book falls back on when the system it runs on
// does not know the user's terminal, or has no terminfo database at all: the
// xterm family's, which every terminal in use today speaks. The runtime
// carries a compiled copy, taken from the build machine's database at build
// time, and reads it from memory, so that a book shows its full screen even
// where there is no database and nothing can be written.
#ifndef BINDERY_PLATFORM_FALLBACK_TERMINFO_H_
#define BINDERY_PLATFORM_FALLBACK_TERMINFO_H_

#include <string_view>

namespace bindery {

inline constexpr char kFallbackTerminalType[] = "xterm-256color";

// The compiled terminfo entry of kFallbackTerminalType, as tic wrote it.
std::string_view BuiltInTerminfoEntry();

}  // namespace bindery

#endif  // BINDERY_PLATFORM_FALLBACK_TERMINFO_H_
