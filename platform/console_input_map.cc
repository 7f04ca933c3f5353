#include "platform/console_input_map.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace bindery {
namespace {

using namespace console_state;

// The keys of the cursor block, by their virtual keys.
struct NavKey {
  uint16_t vk;
  KeyName name;
};
constexpr std::array<NavKey, 10> kNavKeys = {{
    {vk::kHome, KeyName::kHome},
    {vk::kUp, KeyName::kUp},
    {vk::kPrior, KeyName::kPgUp},
    {vk::kLeft, KeyName::kLeft},
    {vk::kRight, KeyName::kRight},
    {vk::kEnd, KeyName::kEnd},
    {vk::kDown, KeyName::kDown},
    {vk::kNext, KeyName::kPgDn},
    {vk::kInsert, KeyName::kIns},
    {vk::kDelete, KeyName::kDel},
}};

bool IsModifierOrLock(uint16_t key) {
  switch (key) {
    case vk::kShift: case vk::kControl: case vk::kMenu: case vk::kCapital: case vk::kNumLock:
    case vk::kScroll: case vk::kLeftWin: case vk::kRightWin: case vk::kApps: case vk::kPause:
      return true;
    default:
      return key >= 0xA0 && key <= 0xA5;  // the left and right forms of Shift, Ctrl and Alt
  }
}

// The letters and digits of the main block have their ASCII capitals and
// digits as virtual-key codes; with Ctrl held the console types a control
// character for them, or none at all, and the virtual key says which it was.
std::optional<char32_t> MainBlockCharacter(uint16_t key) {
  if (key >= 'A' && key <= 'Z') return char32_t(key - 'A' + 'a');
  if (key >= '0' && key <= '9') return char32_t(key);
  return std::nullopt;
}

// A letter typed with Ctrl or Alt and Shift is its capital, Shift spent.
Key CharWithMods(char32_t c, uint8_t mods) {
  if ((mods & mod::kShift) && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  if (c >= U'A' && c <= U'Z') mods = uint8_t(mods & ~mod::kShift);
  return WithMods(Char(c), mods);
}

}  // namespace

std::optional<Key> ConsoleKeyMap::CharacterKey(const ConsoleKeyEvent& e) {
  const char16_t c = e.character;
  if (c >= 0xD800 && c <= 0xDBFF) {
    high_surrogate_ = c;
    return std::nullopt;
  }
  const char16_t high = high_surrogate_;
  high_surrogate_ = 0;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (high == 0) return std::nullopt;
    return Char(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(c) - 0xDC00));
  }
  if (c == 0 || (c >= 0x7F && c < 0xA0)) return std::nullopt;
  return Char(char32_t(c));
}

std::optional<Key> ConsoleKeyMap::Take(const ConsoleKeyEvent& e) {
  if (!e.down) {
    if (e.virtual_key == vk::kMenu && e.character != 0) return CharacterKey(e);
    return std::nullopt;
  }
  if (IsModifierOrLock(e.virtual_key)) return std::nullopt;
  const bool shift = e.state & kShift;
  const bool ctrl = e.state & (kLeftCtrl | kRightCtrl);
  const bool alt = e.state & (kLeftAlt | kRightAlt);
  // AltGr arrives as right Alt with left Ctrl; with a character it types that
  // character (the @ or the braces of many layouts), not an Alt key.
  const bool alt_gr = (e.state & kRightAlt) && (e.state & kLeftCtrl);
  if (alt_gr && e.character >= 0x20) return CharacterKey(e);
  const uint8_t mods = uint8_t((shift ? mod::kShift : 0) | (ctrl ? mod::kCtrl : 0) | (alt ? mod::kAlt : 0));

  if (e.virtual_key >= vk::kF1 && e.virtual_key <= vk::kF12)
    return WithMods(FunctionKey(e.virtual_key - vk::kF1 + 1), mods);
  // The cursor keys: the grey block's (marked enhanced, whatever character
  // they carry), and the keypad's while it moves (NumLock off, or Shift held
  // over it), which type none.
  if (e.character == 0 || (e.state & kEnhanced)) {
    for (const NavKey& n : kNavKeys)
      if (n.vk == e.virtual_key) return WithMods(Named(n.name), mods);
  }
  switch (e.virtual_key) {
    case vk::kReturn: return WithMods(key::kEnter, mods);
    case vk::kTab: return WithMods(key::kTab, mods);
    case vk::kEscape: return WithMods(key::kEsc, mods);
    case vk::kBack: return WithMods(key::kBackspace, mods);
    default: break;
  }
  // Ctrl with a key of the main block types a control character or none.
  if (e.character < 0x20 || e.character == 0x7F) {
    if (!(ctrl || alt)) return std::nullopt;
    if (std::optional<char32_t> c = MainBlockCharacter(e.virtual_key)) return CharWithMods(*c, mods);
    if (e.character == 0 || e.character == 0x7F) return std::nullopt;
    // The signs of ^@, ^[, ^\, ^], ^^ and ^_, whatever key the layout puts them on.
    return CharWithMods(char32_t(e.character) + U'@', mods);
  }
  std::optional<Key> k = CharacterKey(e);
  // The character shows Shift; Ctrl and Alt go with it.
  if (k) k = CharWithMods(k->ch, uint8_t(mods & ~mod::kShift));
  return k;
}

std::vector<Key> ConsoleMouseMap::Take(const ConsoleMouseEvent& event) {
  const uint8_t mods = uint8_t(((event.state & kShift) ? mod::kShift : 0) |
                               ((event.state & (kLeftCtrl | kRightCtrl)) ? mod::kCtrl : 0) |
                               ((event.state & (kLeftAlt | kRightAlt)) ? mod::kAlt : 0));
  const int col = event.x + 1, row = event.y + 1;
  const bool vertical = event.flags & kConsoleMouseWheeled;
  if (vertical || (event.flags & kConsoleMouseHWheeled)) {
    const int distance = int16_t(uint16_t(event.buttons >> 16));
    if (distance == 0) return {};
    // A notch is 120; a finer wheel or a touchpad sends less, still a step.
    const int notches = std::max(1, (distance < 0 ? -distance : distance) / 120);
    if (!vertical) {
      constexpr int kColumnsPerNotch = 3;
      return std::vector<Key>(size_t(notches * kColumnsPerNotch), distance > 0 ? key::kRight : key::kLeft);
    }
    if (col < 1 || row < 1) return {};
    return std::vector<Key>(size_t(notches), WithMods(Wheel(distance > 0, col, row), mods));
  }
  constexpr uint32_t kButtons = kConsoleLeftButton | kConsoleRightButton | kConsoleMiddleButton;
  const uint32_t held = event.buttons & kButtons;
  const uint32_t pressed = held & ~held_;
  held_ = held;
  // A move with a button held is a drag: the book has no use for it.
  if (pressed == 0 || (event.flags & kConsoleMouseMoved) || col < 1 || row < 1) return {};
  std::vector<Key> keys;
  struct Button {
    uint32_t bit;
    uint8_t button;
  };
  for (const Button b : {Button{kConsoleLeftButton, mouse_button::kLeft}, Button{kConsoleMiddleButton, mouse_button::kMiddle},
                         Button{kConsoleRightButton, mouse_button::kRight}})
    if (pressed & b.bit) keys.push_back(WithMods(MousePress(b.button, col, row), mods));
  return keys;
}

uint8_t MonochromeAttribute(uint8_t attr) {
  if (attr & 0x70) return 0x70;
  return attr & 0x08 ? 0x0F : 0x07;
}

ConsoleCell ConsoleCellOf(const Cell& cell) {
  const char32_t c = cell.ch;
  const bool one_unit = c < 0x10000 && !(c >= 0xD800 && c < 0xE000);
  uint16_t attributes = cell.attr;
  if (cell.width == 2) attributes |= kConsoleLeadingHalf;
  if (cell.width == 0) attributes |= kConsoleTrailingHalf;
  return ConsoleCell{cell.width == 0 ? u' ' : one_unit ? char16_t(c) : u'\uFFFD', attributes};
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
