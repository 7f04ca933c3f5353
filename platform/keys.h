// Keys as the program knows them: a named key (Enter, the arrows, F1 .. F12,
// ...) or a character (any Unicode code point), with Shift, Ctrl and Alt as
// bits. The platform layer turns what a terminal sends (key_decoder.h) or
// what a console reports (console_input_map.h) into these; everything above
// it compares keys by name, and no byte sequence or keyboard scan code gets
// past it.
//
// What a caller may rely on:
// - A character key carries no Shift where the character shows it: Shift-q
//   arrives as 'Q'. Shift stays on named keys (Shift-Tab, Shift-F1) and on
//   the rare character whose shifted form the sender did not say.
// - Ctrl with a letter is that letter with Ctrl, in lower case (Ctrl-S
//   arrives as Ctrl + 's'), a capital only where Shift was held too and the
//   sender could tell; Alt with a letter keeps the case it was typed in.
//   FoldLetterCase makes the two forms of a letter one.
// - Enter, Tab, Backspace and Esc are named keys, never the control
//   characters a terminal sends for them; a character key is never a control
//   character.
// - The mouse arrives as keys of its own kind (IsMouse): a turn of the wheel
//   a notch up or down, and the press of a button with the cell it was
//   pressed on (1-based, as the console counts). Releases and moves never
//   arrive, and no command of the keyboard's matches them.
#ifndef BINDERY_PLATFORM_KEYS_H_
#define BINDERY_PLATFORM_KEYS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bindery {

// In a namespace of its own only because GCC takes the enumerators of a
// scoped enum for shadows of the constants of the same name around it (the
// book's kTab byte).
namespace key_names {
enum class KeyName : uint8_t {
  kChar,  // no name: the key typed the character `ch`
  kEnter,
  kEsc,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // The mouse: the wheel a notch away from the user (up) or towards them,
  // and a button pressed at (col, row).
  kWheelUp,
  kWheelDown,
  kMousePress,
  // No key: a back end's sign that the display changed size (console.h).
  kSizeChanged,
};
}  // namespace key_names
using key_names::KeyName;

namespace mod {
inline constexpr uint8_t kShift = 1;
inline constexpr uint8_t kCtrl = 2;
inline constexpr uint8_t kAlt = 4;
}  // namespace mod

// The mouse's buttons as a press names them.
namespace mouse_button {
inline constexpr uint8_t kLeft = 1;
inline constexpr uint8_t kMiddle = 2;
inline constexpr uint8_t kRight = 3;
}  // namespace mouse_button

struct Key {
  KeyName name = KeyName::kChar;
  uint8_t mods = 0;    // mod:: bits
  uint8_t button = 0;  // kMousePress: mouse_button::
  char32_t ch = 0;     // the character, when name is kChar
  uint16_t col = 0;    // the mouse's cell, 1-based: kWheelUp, kWheelDown and kMousePress
  uint16_t row = 0;

  constexpr bool IsChar() const { return name == KeyName::kChar; }
  constexpr bool IsMouse() const {
    return name == KeyName::kWheelUp || name == KeyName::kWheelDown || name == KeyName::kMousePress;
  }
  constexpr bool IsWheel() const { return name == KeyName::kWheelUp || name == KeyName::kWheelDown; }
  // A press of the left button: what a click chooses with.
  constexpr bool IsClick() const { return name == KeyName::kMousePress && button == mouse_button::kLeft; }
  // A character typed as text: neither Ctrl nor Alt held.
  constexpr bool IsText() const { return IsChar() && ch != 0 && (mods & (mod::kCtrl | mod::kAlt)) == 0; }
  bool operator==(const Key&) const = default;
};

constexpr Key Char(char32_t c) {
  Key k;
  k.ch = c;
  return k;
}
constexpr Key Named(KeyName n) {
  Key k;
  k.name = n;
  return k;
}
// The wheel turned a notch, the mouse on (col, row).
constexpr Key Wheel(bool up, int col, int row) {
  Key k = Named(up ? KeyName::kWheelUp : KeyName::kWheelDown);
  k.col = uint16_t(col);
  k.row = uint16_t(row);
  return k;
}
// A mouse button pressed on cell (col, row).
constexpr Key MousePress(uint8_t button, int col, int row) {
  Key k = Named(KeyName::kMousePress);
  k.button = button;
  k.col = uint16_t(col);
  k.row = uint16_t(row);
  return k;
}
// F1 .. F12.
constexpr Key FunctionKey(int n) { return Named(KeyName(int(KeyName::kF1) + n - 1)); }

constexpr Key WithMods(Key k, uint8_t mods) {
  k.mods = uint8_t(k.mods | mods);
  return k;
}
constexpr Key Shift(Key k) { return WithMods(k, mod::kShift); }
constexpr Key Ctrl(Key k) { return WithMods(k, mod::kCtrl); }
constexpr Key Alt(Key k) { return WithMods(k, mod::kAlt); }
constexpr Key Ctrl(char32_t c) { return Ctrl(Char(c)); }
constexpr Key Alt(char32_t c) { return Alt(Char(c)); }

namespace key {
inline constexpr Key kEnter = Named(KeyName::kEnter);
inline constexpr Key kEsc = Named(KeyName::kEsc);
inline constexpr Key kTab = Named(KeyName::kTab);
inline constexpr Key kBackspace = Named(KeyName::kBackspace);
inline constexpr Key kUp = Named(KeyName::kUp);
inline constexpr Key kDown = Named(KeyName::kDown);
inline constexpr Key kLeft = Named(KeyName::kLeft);
inline constexpr Key kRight = Named(KeyName::kRight);
inline constexpr Key kHome = Named(KeyName::kHome);
inline constexpr Key kEnd = Named(KeyName::kEnd);
inline constexpr Key kPgUp = Named(KeyName::kPgUp);
inline constexpr Key kPgDn = Named(KeyName::kPgDn);
inline constexpr Key kIns = Named(KeyName::kIns);
inline constexpr Key kDel = Named(KeyName::kDel);
}  // namespace key

// The key with an ASCII letter in capitals, so that a key table written with
// capitals finds q and Q, Ctrl + 's' and Alt + 'c' alike. Other characters
// are left as they are.
constexpr Key FoldLetterCase(Key k) {
  if (k.IsChar() && k.ch >= U'a' && k.ch <= U'z') k.ch = k.ch - U'a' + U'A';
  return k;
}

// The key as people write it: "Q", "Space", "Ctrl-S", "Alt-C", "Shift-Tab",
// "Ctrl-PgDn", "F10", a character other than a letter as itself ("+", "é").
// A letter with Ctrl or Alt is written as its capital, with "Shift-" when it
// was typed as one ("Alt-Shift-C"). Modifiers come in the order Ctrl, Alt,
// Shift. The mouse is "WheelUp", "WheelDown" and "Click", "MiddleClick" or
// "RightClick", each with " at COL,ROW".
std::string KeyLabel(Key k);
// The key a label names (the inverse of KeyLabel), or nothing for a text that
// names no key.
std::optional<Key> ParseKeyLabel(std::string_view label);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_KEYS_H_
