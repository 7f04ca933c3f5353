// The real terminal: the cells in the terminal's character set, 16 x 16
// colours (or bold / reverse / underline on a monochrome display), keys by
// name (keys.h), no CPU used while waiting for a key. The terminfo library
// gives the terminal's description and nothing else; the back end writes
// every byte itself and never loads the host's locale data.
//
// What a caller may rely on:
// - Only what changed since the last Present is sent (an unchanged cell
//   between two changed ones may be written again where that is shorter than
//   moving the cursor over it), a large update inside a synchronized-output
//   bracket where the terminal family knows one; a NoteScroll reaches the
//   terminal as a scroll of that region, not a repaint.
// - The character set is the locale's (LC_ALL, LC_CTYPE, LANG): UTF-8,
//   ISO-8859-1 or ISO-8859-15; where the locale names none ("C", "POSIX",
//   unset), UTF-8 for a terminal type of a family that speaks it and ASCII
//   for others; ASCII for any set it does not know. Characters the set lacks
//   show as stand-ins, frames in the terminal's line-drawing set or + - |
//   (posix/terminal_charset.h); every character keeps its columns.
// - A wait for the rest of a key sequence lasts as long as ESCDELAY says
//   (milliseconds), where it is set (key_decoder.h).
// - ReadKey blocks in the kernel until a key, a resize or a signal arrives;
//   KeyWaiting never blocks; Pause ends early on a key. All three throw
//   TerminationRequested (signals.h) once a terminating signal is pending,
//   and when the terminal has gone away (as SIGHUP); a SIGTSTP from outside
//   stops the program there as StopForShell does.
// - StopForShell gives the terminal back as it was before the book opened,
//   stops, and once continued takes it again and repaints the last picture.
//   Between Suspend and Resume nothing is sent to the terminal, and Resume
//   discards what was typed meanwhile.
// - Keys typed arrive raw: Ctrl-S, Ctrl-L, Ctrl-C and Ctrl-Z reach the
//   program as those keys, with no flow control or signal in between.
// - Rows() and Columns() are the terminal's size now; after a resize the
//   screen is painted again in full, showing what was shown before (cut or
//   padded) until the console lays it out for the new size (ReadKey and Pause
//   return early for that, and TakeSizeChange reports it once).
// - The mouse's buttons and wheel arrive as the mouse's keys (keys.h) while
//   the book has the terminal; moves are never asked for, so Shift with the
//   mouse still selects text in the terminal for copy and paste. Whenever the
//   terminal is given back (a child program, Ctrl-Z, an exit, a signal) the
//   reports are off.
// - Every way out gives the terminal back: Shutdown, the destructor, an exit
//   that skips both, and fatal signals (signals.h).
#ifndef BINDERY_PLATFORM_TERMINAL_BACKEND_H_
#define BINDERY_PLATFORM_TERMINAL_BACKEND_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"

namespace bindery {

inline constexpr int kMinTerminalRows = kMinScreenRows;

// Takes over the terminal on standard input / output. Returns nullptr with a
// one-line message in *error, without the program's name, which the caller
// puts before it (and the terminal untouched or given back) when
// there is no terminal, its type cannot place the cursor (TERM=dumb), or it
// is smaller than kMinScreenColumns x kMinTerminalRows. Installs the termination handlers of signals.h, so
// that a signal always wakes a wait for a key.
//
// A terminal type the terminfo database does not know, an empty or unset
// TERM, or no database at all get the xterm-256color description
// (fallback_terminfo.h): the system's when it has one, else the runtime's
// own, read from memory (nothing is written anywhere). TERM and TERMINFO
// stay as the user set them. *description, when given, gets two lines: the
// description used, such as "xterm-256color built in, in place of
// xterm-kitty", and the character set with the reason for it, such as
// "characters in UTF-8 (LANG=en_US.UTF-8)".
std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error, std::string* description = nullptr);

// How one attribute byte is shown on a terminal with `colours` colours (0 for
// a monochrome display). Colours are terminal colour numbers (0 black,
// 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, +8 bright),
// -1 on a monochrome display.
struct TerminalLook {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const TerminalLook&) const = default;
};
TerminalLook LookOfAttribute(uint8_t attr, int colours);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_TERMINAL_BACKEND_H_
