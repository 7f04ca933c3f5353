// Turns the bytes a terminal sends for a key press into the key they stand
// for (platform/keys.h): a named key or a character, with its modifiers.
//
// The decoder is a pure function over a byte buffer so the back end can feed
// it whatever read() returned and call it again with the rest. It understands
// the xterm family (CSI and SS3 sequences with the ";m" modifier parameter, as
// tmux, screen, xterm and most emulators send them), the Linux console's F1-F5,
// rxvt's Ctrl forms, the CSI-u and modifyOtherKeys forms of modified keys,
// ESC + key as Alt + key, Alt as 8-bit meta, and UTF-8 text (any character).
// A caller may also pass the sequences its terminal description names, which
// are tried first. Mouse reports, in the SGR form (CSI < b ; col ; row M) and
// the old X10 one (CSI M and three bytes), become the mouse's keys (keys.h).
//
// What a caller may rely on beyond keys.h:
// - The keypad means what its key caps say in every mode a terminal puts it
//   in: digits in numeric mode, ESC O j..y in application mode, ESC ? j..y in
//   VT52 mode, the keypad codes of CSI-u. A terminal description that names
//   those sequences as function keys (vt100's kf5..kf10 are the application
//   keypad, since a VT100 has no F5..F10) does not change that.
// - Enter arrives as Enter whether the terminal sends CR, LF or CR LF; the
//   bytes of Tab, Backspace (BS or DEL) and Esc arrive as those keys, and
//   the other control bytes as Ctrl + their letter (0x13 is Ctrl + 's').
// - Alt-key sent as 8-bit meta: the raw byte 0x80 | key, which cannot be
//   UTF-8, arrives as Alt + key. Under a UTF-8 locale such a terminal sends
//   the character 0x80 | key instead, which is also a letter people type
//   (U+00E3 is both meta-c and a with tilde): it arrives as the character,
//   and EightBitMetaKey says which Alt key it may stand for, for a caller
//   that finds no use for the character.
// - A terminal's report (private parameters: a mouse report, a mode reply)
//   that is cut short or broken off by other bytes is dropped as far as it
//   went, never taken for keys typed; so are a button's release, a move, and
//   the sideways wheel.
#ifndef BINDERY_PLATFORM_KEY_DECODER_H_
#define BINDERY_PLATFORM_KEY_DECODER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys.h"

namespace bindery {

struct DecodedKey {
  enum Status {
    kKey,         // `key` is the key; `length` bytes were used
    kIgnored,     // `length` bytes form something that is no key (focus report, unknown sequence)
    kIncomplete,  // the bytes may be the start of a longer sequence: wait for more
  };
  Status status = kIncomplete;
  Key key;
  size_t length = 0;
};

// Sequences known from the terminal's description, each with the key it means.
using KeySequenceTable = std::vector<std::pair<std::string, Key>>;

// Decodes the first key in `bytes` (which must not be empty). With
// `more_may_follow` false the bytes are all there will be, so a prefix of a
// sequence is taken for what it is (a lone ESC is the Esc key) and the result
// is never kIncomplete. Any result other than kIncomplete has length >= 1.
DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow,
                     const KeySequenceTable* terminal_keys = nullptr);

// How long bytes that decode as kIncomplete wait for the rest, counted from
// the arrival of the last of them. One byte alone may be a key by itself (Esc,
// an 8-bit meta Alt key): it waits a little longer than a slow link leaves
// between the bytes of one key (up to 100 ms), which is about as long as an
// Esc can wait and still act at once. Two bytes or more are a key under way
// (ESC [, ESC O, half a character), which nobody types by hand: they wait
// longer, so that a link may stall inside a key for a while.
inline constexpr int kLoneByteWaitMs = 120;
inline constexpr int kSequenceWaitMs = 300;
struct KeyWaits {
  int lone_ms = kLoneByteWaitMs;
  int sequence_ms = kSequenceWaitMs;
};
int KeyWaitMs(std::string_view pending, const KeyWaits& waits = {});

// The waits a user asked for with ESCDELAY (milliseconds, as curses programs
// read it; nullptr when unset): the lone byte waits that long, and a key
// under way at least that long. A value that is no number of milliseconds
// leaves the defaults.
KeyWaits KeyWaitsFromEscDelay(const char* escdelay);

// The Alt key a character from U+00C0 to U+00FF stands for when an 8-bit
// meta terminal sent it (U+00E3 for Alt + 'c'), for letters only; nothing
// for any other key.
std::optional<Key> EightBitMetaKey(Key k);

// DecodeKey for bytes of which the last arrived `waited_ms` ago: a prefix of a
// longer key is kIncomplete until KeyWaitMs has passed, then it is taken as
// what it is. A prefix too long to be any key is taken at once.
DecodedKey DecodeKeyAfter(std::string_view bytes, int waited_ms,
                          const KeySequenceTable* terminal_keys = nullptr, const KeyWaits& waits = {});

}  // namespace bindery

#endif  // BINDERY_PLATFORM_KEY_DECODER_H_
