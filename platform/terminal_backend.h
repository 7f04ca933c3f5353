// The real terminal, through ncursesw: code page 437 glyphs as Unicode, 16 x 16
// colours (or bold / reverse / underline on a monochrome display), PC key
// codes, no CPU used while waiting for a key.
#ifndef BINDERY_PLATFORM_TERMINAL_BACKEND_H_
#define BINDERY_PLATFORM_TERMINAL_BACKEND_H_

#include <memory>
#include <string>

#include "platform/console.h"

namespace bindery {

inline constexpr int kMinTerminalRows = 24;

// Takes over the terminal on standard input / output. Returns nullptr with a
// one-line message in *error (and the terminal untouched or given back) when
// there is no terminal or it is smaller than 80 x 24.
std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_TERMINAL_BACKEND_H_
