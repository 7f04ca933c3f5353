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

// The keypad as CSI-u reports it once a program has asked for every key in
// that form: its keys have codes of their own from 57399 (keypad 0) on, which
// mean what the keys of the main block with the same caps mean.
std::optional<Key> CsiUKeypadKey(long code, int mods) {
  constexpr long kKeypad0 = 57399;
  // 0..9, decimal, divide, multiply, subtract, add, Enter, equal, separator.
  static constexpr std::string_view kChars = "0123456789./*-+\r=,";
  static constexpr std::array<Nav, 10> kNavKeys = {Nav::kLeft, Nav::kRight, Nav::kUp,  Nav::kDown, Nav::kPgUp,
                                                   Nav::kPgDn, Nav::kHome,  Nav::kEnd, Nav::kIns,  Nav::kDel};
  const long i = code - kKeypad0;
  if (i >= 0 && i < long(kChars.size())) return ModifiedChar(uint8_t(kChars[size_t(i)]), mods);
  const long nav = i - long(kChars.size());
  if (nav >= 0 && nav < long(kNavKeys.size())) return NavKey(kNavKeys[size_t(nav)], mods);
  return std::nullopt;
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

// The final byte of an application-keypad sequence (ESC O or, in VT52 mode,
// ESC ?): j..y are * + , - . / and the digits.
std::optional<Key> KeypadKey(uint8_t final_byte) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final_byte < 'j' || final_byte > 'y') return std::nullopt;
  return Char(uint8_t(kKeypad[final_byte - 'j']));
}

// Those sequences are the keypad under every terminal description. The vt100
// and vt52 descriptions also name them as function keys (kf0, kf5..kf10):
// those terminals have no keys F5..F10, so a program that asks for them is
// given the keypad instead. The reader has commands on the digits, so the key
// caps win; terminals that do have F5..F10 send them as CSI sequences.
bool IsKeypadSequence(std::string_view seq) {
  return seq.size() == 3 && uint8_t(seq[0]) == kEscByte && (seq[1] == 'O' || seq[1] == '?') &&
         KeypadKey(uint8_t(seq[2])).has_value();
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
    case 'u':  // CSI-u
      k = params[0] > 0x7F ? CsiUKeypadKey(params[0], mods) : ModifiedChar(params[0], mods);
      break;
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
  if (auto k = KeypadKey(c)) return Found(*k, length);
  return Ignored(length);
}

// ESC ? ... : the keypad of a terminal in VT52 mode, which has no other
// sequences of that form.
DecodedKey DecodeVt52Keypad(std::string_view b, bool more_may_follow) {
  if (b.size() == 2) return more_may_follow ? Incomplete() : Found(Char(27), 1);
  if (auto k = KeypadKey(uint8_t(b[2]))) return Found(*k, 3);
  if (b[2] == 'M') return Found(Char(13), 3);  // keypad Enter
  return Found(Char(27), 1);
}

DecodedKey DecodeEscape(std::string_view b, bool more_may_follow) {
  if (b.size() == 1) return more_may_follow ? Incomplete() : Found(Char(27), 1);
  const uint8_t next = uint8_t(b[1]);
  if (next == '[') return DecodeCsi(b, more_may_follow);
  if (next == 'O') return DecodeSs3(b, more_may_follow);
  if (next == '?') return DecodeVt52Keypad(b, more_may_follow);
  if (next == kEscByte || next >= 0x80) return Found(Char(27), 1);
  if (auto k = AltKey(next)) return Found(*k, 2);
  // Alt with a key the PC gives no scan code: Esc, then the key as typed.
  return Found(Char(27), 1);
}

// Alt-key as a terminal in 8-bit meta mode sends it: the key's character
// with bit 7 set. Only bytes from C0 on are taken, the keys from '@' on
// (letters and a few signs); lower ones are continuation bytes, which a
// character cut short leaves behind.
std::optional<Key> MetaByteKey(uint8_t b) {
  if (b < 0xC0) return std::nullopt;
  return AltKey(uint8_t(b & 0x7F));
}

// The same in UTF-8, as such a terminal sends it under a UTF-8 locale: the
// character 0x80 | letter. Only letters, and only characters that code page
// 437 lacks, so that no character a field could take is turned into a key.
std::optional<Key> MetaCharKey(char32_t cp) {
  if (cp < 0xC0 || cp > 0xFF) return std::nullopt;
  const uint8_t c = uint8_t(cp - 0x80);
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (!letter || UnicodeToCp437(cp).has_value()) return std::nullopt;
  return AltKey(c);
}

// A byte that begins no character where it stands: 8-bit meta, or nothing.
DecodedKey StrayByte(uint8_t b) {
  if (auto k = MetaByteKey(b)) return Found(*k, 1);
  return Ignored(1);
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
    return StrayByte(lead);
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= b.size()) {
      if (more_may_follow) return Incomplete();
      return i == 1 ? StrayByte(lead) : Ignored(b.size());
    }
    const uint8_t c = uint8_t(b[i]);
    if ((c & 0xC0) != 0x80) return i == 1 ? StrayByte(lead) : Ignored(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  // Only characters of the upper half can be typed: the glyphs of the
  // control range stand for control codes, which no typed text should carry.
  auto byte = UnicodeToCp437(cp);
  if (byte && *byte >= 0x80) return Found(Char(*byte), len);
  if (auto k = MetaCharKey(cp)) return Found(*k, len);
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
        if (seq.size() < 2 || uint8_t(seq[0]) != kEscByte || IsKeypadSequence(seq)) continue;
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
  // LF is Enter too: the keypad's Enter sends it on some terminals (the
  // Linux console's type inside tmux), and no command wants Ctrl-J. A
  // terminal in newline mode sends CR LF for one press.
  if (first == '\r' || first == '\n') {
    const bool crlf = first == '\r' && bytes.size() >= 2 && bytes[1] == '\n';
    return Found(Char(13), crlf ? 2 : 1);
  }
  if (first == 0x7F || first == 0x08) return Found(Char(8), 1);
  if (first == 0x00) return Found(Ext(0x03), 1);  // Ctrl-@, as the PC gives it
  if (first < 0x80) return Found(Char(first), 1);
  return DecodeUtf8(bytes, more_may_follow);
}

int KeyWaitMs(std::string_view pending) { return pending.size() <= 1 ? kLoneByteWaitMs : kSequenceWaitMs; }

DecodedKey DecodeKeyAfter(std::string_view bytes, int waited_ms, const KeySequenceTable* terminal_keys) {
  // No key is this long (the longest are mouse reports, never asked for):
  // bytes that would still be waiting are no sequence.
  constexpr size_t kLongestKey = 32;
  const bool more_may_follow = waited_ms < KeyWaitMs(bytes) && bytes.size() < kLongestKey;
  return DecodeKey(bytes, more_may_follow, terminal_keys);
}

}  // namespace bindery
