#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace bindery {
namespace {

constexpr uint8_t kEscByte = 0x1B;

// Modifier bits as the xterm ";m" parameter carries them (m - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// Keys of the cursor block with the scan codes the PC keyboard gives them
// plain, with Ctrl and with Alt. Shift leaves these codes unchanged.
enum class Nav { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };

struct NavCodes {
  uint8_t plain, ctrl, alt;
};

constexpr std::array<NavCodes, 10> kNavCodes = {{
    {0x47, 0x77, 0x97},  // Home
    {0x48, 0x8D, 0x98},  // Up
    {0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x75, 0x9F},  // End
    {0x50, 0x91, 0xA0},  // Down
    {0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x93, 0xA3},  // Del
}};

Key NavKey(Nav k, int mods) {
  const NavCodes& c = kNavCodes[size_t(k)];
  if (mods & (kAlt | kMeta)) return Ext(c.alt);
  if (mods & kCtrl) return Ext(c.ctrl);
  return Ext(c.plain);
}

// Function key n (1..12). Alt wins over Ctrl, Ctrl over Shift, as on the PC.
Key FunctionKey(int n, int mods) {
  if (n <= 10) {
    uint8_t i = uint8_t(n - 1);
    if (mods & (kAlt | kMeta)) return Ext(uint8_t(0x68 + i));
    if (mods & kCtrl) return Ext(uint8_t(0x5E + i));
    if (mods & kShift) return Ext(uint8_t(0x54 + i));
    return Ext(uint8_t(0x3B + i));
  }
  uint8_t i = uint8_t(n - 11);
  if (mods & (kAlt | kMeta)) return Ext(uint8_t(0x8B + i));
  if (mods & kCtrl) return Ext(uint8_t(0x89 + i));
  if (mods & kShift) return Ext(uint8_t(0x87 + i));
  return Ext(uint8_t(0x85 + i));
}

// Alt + a character key: the scan code of its key, as the PC keyboard gives
// it (letters ignore case).
std::optional<Key> AltKey(uint8_t c) {
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') return Ext(kLetters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Ext(kLetters[c - 'A']);
  if (c >= '1' && c <= '9') return Ext(uint8_t(0x78 + (c - '1')));
  switch (c) {
    case '0': return Ext(0x81);
    case '-': return Ext(0x82);
    case '=': return Ext(0x83);
    case '[': return Ext(0x1A);
    case ']': return Ext(0x1B);
    case ';': return Ext(0x27);
    case '\'': return Ext(0x28);
    case '`': return Ext(0x29);
    case '\\': return Ext(0x2B);
    case ',': return Ext(0x33);
    case '.': return Ext(0x34);
    case '/': return Ext(0x35);
    case 0x7F:
    case 0x08: return Ext(0x0E);  // Alt-Backspace
    case 0x0D: return Ext(0x1C);  // Alt-Enter
    case 0x09: return Ext(0xA5);  // Alt-Tab
    default: return std::nullopt;
  }
}

// A character typed with modifiers, as CSI-u and modifyOtherKeys report it.
std::optional<Key> ModifiedChar(long code, int mods) {
  if (code == 9 && (mods & kShift) && !(mods & (kAlt | kMeta | kCtrl))) return Ext(0x0F);
  if (code == 9 && (mods & kCtrl)) return Ext(0x94);
  if (code < 0 || code > 0x7F) return std::nullopt;
  uint8_t c = uint8_t(code);
  if (mods & (kAlt | kMeta)) return AltKey(c);
  if (mods & kCtrl) {
    if (c >= 'a' && c <= 'z') return Char(uint8_t(c - 'a' + 1));
    if (c >= '@' && c <= '_') return Char(uint8_t(c - '@'));
  }
  if (c == 0x7F) return Char(8);
  return Char(c);
}

// The key a "CSI n ~" sequence names, or nothing for numbers that name none.
std::optional<Key> TildeKey(long n, int mods) {
  switch (n) {
    case 1: case 7: return NavKey(Nav::kHome, mods);
    case 2: return NavKey(Nav::kIns, mods);
    case 3: return NavKey(Nav::kDel, mods);
    case 4: case 8: return NavKey(Nav::kEnd, mods);
    case 5: return NavKey(Nav::kPgUp, mods);
    case 6: return NavKey(Nav::kPgDn, mods);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(int(n - 10), mods);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(int(n - 11), mods);
    case 23: case 24: return FunctionKey(int(n - 12), mods);
    // F13..F20: the Linux console and VT220-style terminals send these for
    // Shift-F1..Shift-F8.
    case 25: case 26: return FunctionKey(int(n - 24), mods | kShift);
    case 28: case 29: return FunctionKey(int(n - 25), mods | kShift);
    case 31: case 32: case 33: case 34: return FunctionKey(int(n - 26), mods | kShift);
    default: return std::nullopt;
  }
}

DecodedKey Found(Key k, size_t length) { return DecodedKey{DecodedKey::kKey, k, length}; }
DecodedKey Ignored(size_t length) { return DecodedKey{DecodedKey::kIgnored, Key{}, length}; }
DecodedKey Incomplete() { return DecodedKey{DecodedKey::kIncomplete, Key{}, 0}; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Numeric parameters of a CSI sequence ("1;5" -> {1, 5}); empty ones are 0.
std::vector<long> ParseParams(std::string_view p) {
  std::vector<long> out(1, 0);
  for (char ch : p) {
    if (ch == ';' || ch == ':') {
      out.push_back(0);
    } else if (IsDigit(uint8_t(ch))) {
      long& v = out.back();
      if (v < 1000000) v = v * 10 + (ch - '0');
    }
  }
  return out;
}

int ModsOf(const std::vector<long>& params, size_t index) {
  if (index >= params.size() || params[index] < 1) return 0;
  return int(params[index] - 1);
}

// ESC [ ... : the xterm family's control sequences.
DecodedKey DecodeCsi(std::string_view b, bool more_may_follow) {
  const size_t n = b.size();
  // Linux console F1..F5: ESC [ [ A..E.
  if (n >= 3 && b[2] == '[') {
    if (n == 3) return more_may_follow ? Incomplete() : Found(Ext(0x1A), 2);
    uint8_t c = uint8_t(b[3]);
    if (c >= 'A' && c <= 'E') return Found(FunctionKey(c - 'A' + 1, 0), 4);
    return Ignored(4);
  }
  size_t i = 2;
  while (i < n && uint8_t(b[i]) >= 0x30 && uint8_t(b[i]) <= 0x3F) ++i;
  const std::string_view params_text = b.substr(2, i - 2);
  const bool private_params = !params_text.empty() && uint8_t(params_text[0]) >= 0x3C;
  // rxvt ends Shift forms with '$': a final byte here, unlike the '$' of
  // terminal replies, which carry private parameters.
  if (i < n && b[i] == '$' && !private_params) {
    auto params = ParseParams(params_text);
    auto k = TildeKey(params[0], kShift);
    return k ? Found(*k, i + 1) : Ignored(i + 1);
  }
  while (i < n && uint8_t(b[i]) >= 0x20 && uint8_t(b[i]) <= 0x2F) ++i;
  if (i == n) {
    if (more_may_follow) return Incomplete();
    return Found(Ext(0x1A), 2);  // ESC [ with nothing after it: Alt-[
  }
  const uint8_t final_byte = uint8_t(b[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) {
    // Not a control sequence after all: Alt-[ and the rest as typed.
    return Found(Ext(0x1A), 2);
  }
  const size_t length = i + 1;
  // X10 mouse report: three bytes of data follow. Mouse reporting is never
  // switched on, but a report left over from a previous program is dropped.
  if (final_byte == 'M' && params_text.empty()) {
    if (n < 6) return more_may_follow ? Incomplete() : Ignored(n);
    return Ignored(6);
  }
  if (private_params) return Ignored(length);
  const auto params = ParseParams(params_text);
  const int mods = ModsOf(params, 1);
  std::optional<Key> k;
  switch (final_byte) {
    case 'A': k = NavKey(Nav::kUp, mods); break;
    case 'B': k = NavKey(Nav::kDown, mods); break;
    case 'C': k = NavKey(Nav::kRight, mods); break;
    case 'D': k = NavKey(Nav::kLeft, mods); break;
    case 'H': k = NavKey(Nav::kHome, mods); break;
    case 'F': k = NavKey(Nav::kEnd, mods); break;
    case 'a': k = NavKey(Nav::kUp, kShift); break;  // rxvt Shift-arrows
    case 'b': k = NavKey(Nav::kDown, kShift); break;
    case 'c': k = NavKey(Nav::kRight, kShift); break;
    case 'd': k = NavKey(Nav::kLeft, kShift); break;
    case 'P': k = FunctionKey(1, mods); break;
    case 'Q': k = FunctionKey(2, mods); break;
    case 'R': k = FunctionKey(3, mods); break;
    case 'S': k = FunctionKey(4, mods); break;
    case 'Z': k = Ext(0x0F); break;
    case '~':
      if (params[0] == 27 && params.size() >= 3) {
        k = ModifiedChar(params[2], ModsOf(params, 1));  // modifyOtherKeys
      } else {
        k = TildeKey(params[0], mods);
      }
      break;
    case '^': k = TildeKey(params[0], kCtrl); break;           // rxvt Ctrl forms
    case '@': k = TildeKey(params[0], kCtrl | kShift); break;  // rxvt Ctrl-Shift forms
    case 'u': k = ModifiedChar(params[0], mods); break;        // CSI-u
    default: break;  // focus reports, keypad centre, anything unknown
  }
  return k ? Found(*k, length) : Ignored(length);
}

// ESC O ... : the SS3 forms of cursor keys, F1..F4 and the keypad.
DecodedKey DecodeSs3(std::string_view b, bool more_may_follow) {
  const size_t n = b.size();
  size_t i = 2;
  int mods = 0;
  while (i < n && IsDigit(uint8_t(b[i]))) {
    mods = mods * 10 + (b[i] - '0');
    ++i;
  }
  if (mods > 0) mods -= 1;
  if (i == n) {
    if (more_may_follow) return Incomplete();
    return Found(Ext(0x18), 2);  // ESC O alone: Alt-O
  }
  const uint8_t c = uint8_t(b[i]);
  const size_t length = i + 1;
  switch (c) {
    case 'A': return Found(NavKey(Nav::kUp, mods), length);
    case 'B': return Found(NavKey(Nav::kDown, mods), length);
    case 'C': return Found(NavKey(Nav::kRight, mods), length);
    case 'D': return Found(NavKey(Nav::kLeft, mods), length);
    case 'H': return Found(NavKey(Nav::kHome, mods), length);
    case 'F': return Found(NavKey(Nav::kEnd, mods), length);
    case 'a': return Found(NavKey(Nav::kUp, kCtrl), length);  // rxvt Ctrl-arrows
    case 'b': return Found(NavKey(Nav::kDown, kCtrl), length);
    case 'c': return Found(NavKey(Nav::kRight, kCtrl), length);
    case 'd': return Found(NavKey(Nav::kLeft, kCtrl), length);
    case 'P': return Found(FunctionKey(1, mods), length);
    case 'Q': return Found(FunctionKey(2, mods), length);
    case 'R': return Found(FunctionKey(3, mods), length);
    case 'S': return Found(FunctionKey(4, mods), length);
    case 'M': return Found(Char(13), length);  // keypad Enter
    case 'X': return Found(Char('='), length);
    default: break;
  }
  // Application keypad: j..y are * + , - . / and the digits.
  static constexpr char kKeypad[] = "*+,-./0123456789";
  if (c >= 'j' && c <= 'y') return Found(Char(uint8_t(kKeypad[c - 'j'])), length);
  return Ignored(length);
}

DecodedKey DecodeEscape(std::string_view b, bool more_may_follow) {
  if (b.size() == 1) return more_may_follow ? Incomplete() : Found(Char(27), 1);
  const uint8_t next = uint8_t(b[1]);
  if (next == '[') return DecodeCsi(b, more_may_follow);
  if (next == 'O') return DecodeSs3(b, more_may_follow);
  if (next == kEscByte || next >= 0x80) return Found(Char(27), 1);
  if (auto k = AltKey(next)) return Found(*k, 2);
  // Alt with a key the PC gives no scan code: Esc, then the key as typed.
  return Found(Char(27), 1);
}

DecodedKey DecodeUtf8(std::string_view b, bool more_may_follow) {
  const uint8_t lead = uint8_t(b[0]);
  size_t len = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else {
    return Ignored(1);
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= b.size()) return more_may_follow ? Incomplete() : Ignored(b.size());
    const uint8_t c = uint8_t(b[i]);
    if ((c & 0xC0) != 0x80) return Ignored(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  // Only characters of the upper half can be typed: the glyphs of the
  // control range stand for control codes, which no typed text should carry.
  auto byte = UnicodeToCp437(cp);
  if (byte && *byte >= 0x80) return Found(Char(*byte), len);
  return Ignored(len);
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool more_may_follow,
                     const KeySequenceTable* terminal_keys) {
  if (bytes.empty()) return Incomplete();
  const uint8_t first = uint8_t(bytes[0]);
  if (first == kEscByte) {
    if (terminal_keys != nullptr) {
      const std::pair<std::string, Key>* best = nullptr;
      bool longer_possible = false;
      for (const auto& entry : *terminal_keys) {
        const std::string& seq = entry.first;
        if (seq.size() < 2 || uint8_t(seq[0]) != kEscByte) continue;
        if (bytes.substr(0, seq.size()) == seq) {
          if (best == nullptr || seq.size() > best->first.size()) best = &entry;
        } else if (seq.size() > bytes.size() && std::string_view(seq).substr(0, bytes.size()) == bytes) {
          longer_possible = true;
        }
      }
      if (best != nullptr) return Found(best->second, best->first.size());
      if (longer_possible && more_may_follow) return Incomplete();
    }
    return DecodeEscape(bytes, more_may_follow);
  }
  if (first == 0x7F || first == 0x08) return Found(Char(8), 1);
  if (first == 0x00) return Found(Ext(0x03), 1);  // Ctrl-@, as the PC gives it
  if (first < 0x80) return Found(Char(first), 1);
  return DecodeUtf8(bytes, more_may_follow);
}

}  // namespace bindery
