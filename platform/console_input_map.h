// What the Win32 console back end makes of the console's own records, kept
// apart from the console calls so that it builds and is tested everywhere.
//
// Keys: the console reports a key as a virtual-key code, the keyboard's scan
// code, the character it typed (UTF-16) and the state of the modifier keys.
// The reader wants a Key (keys.h): the named key or the character, with its
// modifiers, as key_decoder.cc makes of a terminal's bytes. Scan codes go no
// further than this file.
//
// Cells: the console's attribute word has the PC's attribute layout in its
// low byte (foreground in bits 0-3, background in 4-7), so an attribute byte
// goes over as it is; bit 7 is then a bright background, which is what the
// reader means by it with blinking off. The glyph goes as its Unicode form.
#ifndef BINDERY_PLATFORM_CONSOLE_INPUT_MAP_H_
#define BINDERY_PLATFORM_CONSOLE_INPUT_MAP_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"

namespace bindery {

// The console's modifier state bits (the values Windows gives them).
namespace console_state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kNumLock = 0x0020;
inline constexpr uint32_t kScrollLock = 0x0040;
inline constexpr uint32_t kCapsLock = 0x0080;
inline constexpr uint32_t kEnhanced = 0x0100;  // a key of the grey blocks, not the keypad
}  // namespace console_state

// The virtual-key codes the mapping looks at (the values Windows gives them).
namespace vk {
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kPause = 0x13;
inline constexpr uint16_t kCapital = 0x14;
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kPrior = 0x21;  // PgUp
inline constexpr uint16_t kNext = 0x22;   // PgDn
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kLeftWin = 0x5B;
inline constexpr uint16_t kRightWin = 0x5C;
inline constexpr uint16_t kApps = 0x5D;
inline constexpr uint16_t kF1 = 0x70;
inline constexpr uint16_t kF12 = 0x7B;
inline constexpr uint16_t kNumLock = 0x90;
inline constexpr uint16_t kScroll = 0x91;
}  // namespace vk

// One key record of the console, as ReadConsoleInputW gives it.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;
  char16_t character = 0;  // 0 for a key that types none
  uint32_t state = 0;      // console_state bits
};

// Turns the console's key records into keys, one record at a time. It keeps
// the one thing that spans records: the first half of a character outside
// the Basic Multilingual Plane, which the console delivers as two records.
class ConsoleKeyMap {
 public:
  // The key a record stands for, or nothing for a record that is not a key
  // of its own (a key let go, a modifier pressed alone, a lock key, the first
  // half of a surrogate pair). The one release that is a key is Alt's after
  // a character was composed on the keypad with it held (Alt+0 2 5 2): the
  // console delivers the character with that release.
  std::optional<Key> Take(const ConsoleKeyEvent& event);

 private:
  std::optional<Key> CharacterKey(const ConsoleKeyEvent& event);
  char16_t high_surrogate_ = 0;
};

// One mouse record of the console: its event flags, the buttons held (the
// high word of which is, for a turn of the wheel, its signed distance, 120 a
// notch), the cell it happened on, counted from 0 at the top left of the
// book's buffer (which is as large as the window), and the modifier keys.
inline constexpr uint32_t kConsoleMouseMoved = 0x0001, kConsoleMouseDoubleClick = 0x0002,
                          kConsoleMouseWheeled = 0x0004, kConsoleMouseHWheeled = 0x0008;
inline constexpr uint32_t kConsoleLeftButton = 0x0001, kConsoleRightButton = 0x0002, kConsoleMiddleButton = 0x0004;
struct ConsoleMouseEvent {
  uint32_t flags = 0;
  uint32_t buttons = 0;
  int16_t x = 0, y = 0;
  uint32_t state = 0;  // console_state bits
};

// Turns the console's mouse records into the mouse's keys (keys.h), as a
// terminal's reports become them: a notch of the wheel is one WheelUp (away
// from the user) or WheelDown, on the cell the mouse is on; a button that
// goes down is a press there. The console reports the buttons held rather
// than which one changed, so the map keeps what was held before. Moves and
// releases are no keys. The sideways wheel has no mouse key of its own: a
// notch of it is three columns right or left, as the arrow keys shift them.
class ConsoleMouseMap {
 public:
  std::vector<Key> Take(const ConsoleMouseEvent& event);

 private:
  uint32_t held_ = 0;  // the buttons down after the last record
};

// The attribute a monochrome display gives an attribute byte, for a console
// that must show no colour (NO_COLOR): any background is reverse video
// (black on light grey), a bright foreground is bright white, anything else
// light grey on black.
uint8_t MonochromeAttribute(uint8_t attr);

// One cell as the console stores it: its Unicode glyph and attribute word.
struct ConsoleCell {
  char16_t glyph = u' ';
  uint16_t attributes = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};
// A wide character's halves carry the console's leading and trailing flags;
// the right half's glyph is the left one's, which the caller gives it. The
// console holds one UTF-16 unit a cell: a character beyond the Basic
// Multilingual Plane shows as U+FFFD, a cluster as its first character.
inline constexpr uint16_t kConsoleLeadingHalf = 0x0100, kConsoleTrailingHalf = 0x0200;
ConsoleCell ConsoleCellOf(const Cell& cell);

// The console's cursor size (the percentage of the cell it fills, 1..100)
// for the reader's cursor shape, scan lines start..end of an 8-line cell (or
// of a 14-line one when either number is above 7); 0 for a hidden cursor
// (start and end both 0).
int ConsoleCursorPercent(uint8_t start, uint8_t end);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_CONSOLE_INPUT_MAP_H_
