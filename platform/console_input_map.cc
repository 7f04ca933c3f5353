#include "platform/console_input_map.h"

#include <array>

#include "platform/cp437.h"

namespace bindery {
namespace {

using namespace console_state;

// The PC codes of the cursor block: plain (Shift leaves them so), with Ctrl,
// with Alt. The same table as the terminal's key decoder.
struct NavCodes {
  uint16_t vk;
  uint8_t plain, ctrl, alt;
};
constexpr std::array<NavCodes, 10> kNavCodes = {{
    {vk::kHome, 0x47, 0x77, 0x97},
    {vk::kUp, 0x48, 0x8D, 0x98},
    {vk::kPrior, 0x49, 0x84, 0x99},
    {vk::kLeft, 0x4B, 0x73, 0x9B},
    {vk::kRight, 0x4D, 0x74, 0x9D},
    {vk::kEnd, 0x4F, 0x75, 0x9F},
    {vk::kDown, 0x50, 0x91, 0xA0},
    {vk::kNext, 0x51, 0x76, 0xA1},
    {vk::kInsert, 0x52, 0x92, 0xA2},
    {vk::kDelete, 0x53, 0x93, 0xA3},
}};

// Function key n (1..12): Alt wins over Ctrl, Ctrl over Shift, as on the PC.
Key FunctionKey(int n, bool shift, bool ctrl, bool alt) {
  if (n <= 10) {
    const uint8_t i = uint8_t(n - 1);
    if (alt) return Ext(uint8_t(0x68 + i));
    if (ctrl) return Ext(uint8_t(0x5E + i));
    if (shift) return Ext(uint8_t(0x54 + i));
    return Ext(uint8_t(0x3B + i));
  }
  const uint8_t i = uint8_t(n - 11);
  if (alt) return Ext(uint8_t(0x8B + i));
  if (ctrl) return Ext(uint8_t(0x89 + i));
  if (shift) return Ext(uint8_t(0x87 + i));
  return Ext(uint8_t(0x85 + i));
}

// Alt with a key of the main block: the BIOS code is the key's scan code,
// except for the digit row, which has codes of its own from 0x78, and Tab.
std::optional<Key> AltKey(uint16_t scan) {
  if (scan >= 0x02 && scan <= 0x0D) return Ext(uint8_t(0x78 + (scan - 0x02)));  // 1..0 - =
  if (scan == 0x0F) return Ext(0xA5);                                           // Alt-Tab
  if (scan >= 0x0E && scan <= 0x35 && scan != 0x1D && scan != 0x2A) return Ext(uint8_t(scan));
  return std::nullopt;
}

bool IsModifierOrLock(uint16_t key) {
  switch (key) {
    case vk::kShift: case vk::kControl: case vk::kMenu: case vk::kCapital: case vk::kNumLock:
    case vk::kScroll: case vk::kLeftWin: case vk::kRightWin: case vk::kApps: case vk::kPause:
      return true;
    default:
      return key >= 0xA0 && key <= 0xA5;  // the left and right forms of Shift, Ctrl and Alt
  }
}

std::optional<Key> CharacterKey(char16_t c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  if (c == 0x7F) return Char(ch::kBackspace);
  // Control characters are keys here (Enter, Esc, Ctrl-letters), not the
  // glyphs code page 437 shows for those bytes.
  if (c < 0x20) return Char(uint8_t(c));
  if (std::optional<uint8_t> b = UnicodeToCp437(char32_t(c))) return Char(*b);
  return std::nullopt;
}

}  // namespace

std::optional<Key> KeyFromConsoleEvent(const ConsoleKeyEvent& e) {
  if (!e.down) {
    if (e.virtual_key == vk::kMenu && e.character != 0) return CharacterKey(e.character);
    return std::nullopt;
  }
  if (IsModifierOrLock(e.virtual_key)) return std::nullopt;
  const bool shift = e.state & kShift;
  const bool ctrl = e.state & (kLeftCtrl | kRightCtrl);
  bool alt = e.state & (kLeftAlt | kRightAlt);
  // AltGr arrives as right Alt with left Ctrl; with a character it types that
  // character (the @ or the braces of many layouts), not an Alt key.
  const bool alt_gr = (e.state & kRightAlt) && (e.state & kLeftCtrl);
  if (alt_gr && e.character != 0) return CharacterKey(e.character);

  if (e.virtual_key >= vk::kF1 && e.virtual_key <= vk::kF12)
    return FunctionKey(e.virtual_key - vk::kF1 + 1, shift, ctrl, alt);
  // The cursor block, and the keypad while it moves (NumLock off, or Shift
  // held over it): those records carry no character.
  if (e.character == 0 || (e.state & kEnhanced)) {
    for (const NavCodes& n : kNavCodes) {
      if (n.vk != e.virtual_key) continue;
      if (alt) return Ext(n.alt);
      if (ctrl) return Ext(n.ctrl);
      return Ext(n.plain);
    }
  }
  if (e.virtual_key == vk::kTab) {
    if (ctrl) return Ext(0x94);
    if (shift && !alt) return Ext(scan::kShiftTab);
  }
  if (alt && !ctrl) {
    if (std::optional<Key> k = AltKey(e.scan_code)) return k;
  }
  return CharacterKey(e.character);
}

ConsoleCell ConsoleCellOf(uint8_t ch, uint8_t attr) {
  return ConsoleCell{char16_t(Cp437ToUnicode(ch)), uint16_t(attr)};
}

int ConsoleCursorPercent(uint8_t start, uint8_t end) {
  if (start == 0 && end == 0) return 0;
  // Shapes are given in the scan lines of an 8-line cell, or of a 14-line
  // one when a line number says so (12-13 is the underline there).
  const int height = start > 7 || end > 7 ? 14 : 8;
  int first = start < height ? start : height - 1;
  int last = end < height ? end : height - 1;
  if (last < first) last = height - 1;  // a shape that wraps fills to the bottom line
  const int percent = (last - first + 1) * 100 / height;
  return percent < 1 ? 1 : percent;
}

}  // namespace bindery
