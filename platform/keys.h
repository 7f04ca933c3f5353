// PC keyboard codes: a key is either a character or, with `extended` set, the
// scan code the PC keyboard gives for keys without a character.
#ifndef BINDERY_PLATFORM_KEYS_H_
#define BINDERY_PLATFORM_KEYS_H_

#include <cstdint>

namespace bindery {

struct Key {
  uint8_t code = 0;
  bool extended = false;
  bool operator==(const Key&) const = default;
};

inline constexpr Key Char(uint8_t c) { return Key{c, false}; }
inline constexpr Key Ext(uint8_t scan) { return Key{scan, true}; }

namespace scan {
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kAltC = 0x2E;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kShiftF1 = 0x54;
inline constexpr uint8_t kShiftF3 = 0x56;
inline constexpr uint8_t kShiftF5 = 0x58;
inline constexpr uint8_t kCtrlF7 = 0x64;
inline constexpr uint8_t kCtrlF10 = 0x67;
inline constexpr uint8_t kAltF1 = 0x68;   // Alt-F1 .. Alt-F10 are 0x68 .. 0x71
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlPgDn = 0x76;
inline constexpr uint8_t kCtrlPgUp = 0x84;
}  // namespace scan

namespace ch {
inline constexpr uint8_t kCtrlC = 3;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kCtrlL = 12;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kCtrlS = 19;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr uint8_t kEsc = 27;
}  // namespace ch

}  // namespace bindery

#endif  // BINDERY_PLATFORM_KEYS_H_
