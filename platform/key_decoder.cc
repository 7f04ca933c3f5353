#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

namespace bindery {
namespace {

constexpr uint8_t kEscByte = 0x1B;

// Modifier bits as the xterm ";m" parameter carries them (m - 1).
constexpr int kShiftParam = 1;
constexpr int kAltParam = 2;
constexpr int kCtrlParam = 4;
constexpr int kMetaParam = 8;

// The modifiers of a ";m" parameter. Meta is what some terminals call Alt.
uint8_t ModsOfParam(int m) {
  uint8_t mods = 0;
  if (m & kShiftParam) mods |= mod::kShift;
  if (m & (kAltParam | kMetaParam)) mods |= mod::kAlt;
  if (m & kCtrlParam) mods |= mod::kCtrl;
  return mods;
}

Key NamedWith(KeyName n, int param_mods) { return WithMods(Named(n), ModsOfParam(param_mods)); }
Key FunctionWith(int n, int param_mods) { return WithMods(FunctionKey(n), ModsOfParam(param_mods)); }

// Alt + a character key, as ESC + key or 8-bit meta send it: printable ASCII,
// and the control bytes of the keys that have names.
std::optional<Key> AltKey(uint8_t c) {
  switch (c) {
    case 0x7F:
    case 0x08: return Alt(key::kBackspace);
    case 0x0D: return Alt(key::kEnter);
    case 0x09: return Alt(key::kTab);
    default: break;
  }
  if (c > 0x20 && c < 0x7F) return Alt(char32_t(c));
  return std::nullopt;
}

// A character typed with modifiers, as CSI-u and modifyOtherKeys report it:
// the code of the key's own character and the ";m" modifiers.
std::optional<Key> ModifiedChar(long code, int param_mods) {
  uint8_t mods = ModsOfParam(param_mods);
  switch (code) {
    case 9: return WithMods(key::kTab, mods);
    case 13: return WithMods(key::kEnter, mods);
    case 27: return WithMods(key::kEsc, mods);
    case 8:
    case 127: return WithMods(key::kBackspace, mods);
    default: break;
  }
  if (code < 0x20 || code > 0x10FFFF || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000))
    return std::nullopt;
  char32_t c = char32_t(code);
  if (mods & mod::kShift) {
    // Shift on a letter is its capital; on anything else it stays, since
    // the shifted character depends on the layout.
    if (c >= U'a' && c <= U'z') {
      c = c - U'a' + U'A';
      mods = uint8_t(mods & ~mod::kShift);
    } else if (c >= U'A' && c <= U'Z') {
      mods = uint8_t(mods & ~mod::kShift);
    }
  }
  // Ctrl with a letter names the letter in lower case, as a control byte does.
  if ((mods & mod::kCtrl) && c >= U'A' && c <= U'Z' && !(param_mods & kShiftParam)) c = c - U'A' + U'a';
  return WithMods(Char(c), mods);
}

// The keypad as CSI-u reports it once a program has asked for every key in
// that form: its keys have codes of their own from 57399 (keypad 0) on, which
// mean what the keys of the main block with the same caps mean.
std::optional<Key> CsiUKeypadKey(long code, int mods) {
  constexpr long kKeypad0 = 57399;
  // 0..9, decimal, divide, multiply, subtract, add, Enter, equal, separator.
  static constexpr std::string_view kChars = "0123456789./*-+\r=,";
  static constexpr std::array<KeyName, 10> kNavKeys = {KeyName::kLeft, KeyName::kRight, KeyName::kUp,
                                                       KeyName::kDown, KeyName::kPgUp,  KeyName::kPgDn,
                                                       KeyName::kHome, KeyName::kEnd,   KeyName::kIns,
                                                       KeyName::kDel};
  const long i = code - kKeypad0;
  if (i >= 0 && i < long(kChars.size())) return ModifiedChar(uint8_t(kChars[size_t(i)]), mods);
  const long nav = i - long(kChars.size());
  if (nav >= 0 && nav < long(kNavKeys.size())) return NamedWith(kNavKeys[size_t(nav)], mods);
  return std::nullopt;
}

// The key a "CSI n ~" sequence names, or nothing for numbers that name none.
std::optional<Key> TildeKey(long n, int mods) {
  switch (n) {
    case 1: case 7: return NamedWith(KeyName::kHome, mods);
    case 2: return NamedWith(KeyName::kIns, mods);
    case 3: return NamedWith(KeyName::kDel, mods);
    case 4: case 8: return NamedWith(KeyName::kEnd, mods);
    case 5: return NamedWith(KeyName::kPgUp, mods);
    case 6: return NamedWith(KeyName::kPgDn, mods);
    case 11: case 12: case 13: case 14: case 15: return FunctionWith(int(n - 10), mods);
    case 17: case 18: case 19: case 20: case 21: return FunctionWith(int(n - 11), mods);
    case 23: case 24: return FunctionWith(int(n - 12), mods);
    // F13..F20: the Linux console and VT220-style terminals send these for
    // Shift-F1..Shift-F8.
    case 25: case 26: return FunctionWith(int(n - 24), mods | kShiftParam);
    case 28: case 29: return FunctionWith(int(n - 25), mods | kShiftParam);
    case 31: case 32: case 33: case 34: return FunctionWith(int(n - 26), mods | kShiftParam);
    default: return std::nullopt;
  }
}

// The final byte of an application-keypad sequence (ESC O or, in VT52 mode,
// ESC ?): j..y are * + , - . / and the digits.
std::optional<Key> KeypadKey(uint8_t final_byte) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final_byte < 'j' || final_byte > 'y') return std::nullopt;
  return Char(char32_t(kKeypad[final_byte - 'j']));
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

// A mouse report's button code and cell (1-based) as a key: a press of one
// of the three buttons, or a notch of the wheel; nothing for a release, a
// move, a sideways wheel, the extra buttons or a cell off the screen. In the
// X10 form a release is button code 3; in the SGR form it is the final 'm'.
std::optional<Key> MouseKey(long code, long col, long row, bool pressed) {
  constexpr long kShiftBit = 4, kMetaBit = 8, kCtrlBit = 16, kMotionBit = 32, kWheelBit = 64, kExtraBit = 128;
  if (!pressed || code < 0 || (code & (kMotionBit | kExtraBit)) || code >= 256) return std::nullopt;
  if (col < 1 || row < 1 || col > 0xFFFF || row > 0xFFFF) return std::nullopt;
  const uint8_t mods = uint8_t(((code & kShiftBit) ? mod::kShift : 0) | ((code & kMetaBit) ? mod::kAlt : 0) |
                               ((code & kCtrlBit) ? mod::kCtrl : 0));
  const long button = code & 3;
  if (code & kWheelBit) {
    if (button > 1) return std::nullopt;  // the wheel turned sideways
    return WithMods(Wheel(button == 0, int(col), int(row)), mods);
  }
  if (button == 3) return std::nullopt;
  return WithMods(MousePress(uint8_t(button + 1), int(col), int(row)), mods);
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
    if (n == 3) return more_may_follow ? Incomplete() : Found(Alt(U'['), 2);
    uint8_t c = uint8_t(b[3]);
    if (c >= 'A' && c <= 'E') return Found(FunctionKey(c - 'A' + 1), 4);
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
    auto k = TildeKey(params[0], kShiftParam);
    return k ? Found(*k, i + 1) : Ignored(i + 1);
  }
  while (i < n && uint8_t(b[i]) >= 0x20 && uint8_t(b[i]) <= 0x2F) ++i;
  if (i == n) {
    if (more_may_follow) return Incomplete();
    // A terminal's report (a mouse report, a reply) cut short: its
    // parameters are nothing anybody typed.
    if (private_params) return Ignored(n);
    return Found(Alt(U'['), 2);  // ESC [ with nothing after it: Alt-[
  }
  const uint8_t final_byte = uint8_t(b[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) {
    // A report broken off by what came next is dropped as far as it went.
    if (private_params) return Ignored(i);
    // Not a control sequence after all: Alt-[ and the rest as typed.
    return Found(Alt(U'['), 2);
  }
  const size_t length = i + 1;
  // The old X10 form of a mouse report: three bytes of data follow, each
  // 32 more than its value. A report cut short is dropped whole.
  if (final_byte == 'M' && params_text.empty()) {
    if (n < 6) return more_may_follow ? Incomplete() : Ignored(n);
    const auto k = MouseKey(long(uint8_t(b[3])) - 32, long(uint8_t(b[4])) - 32, long(uint8_t(b[5])) - 32, true);
    return k ? Found(*k, 6) : Ignored(6);
  }
  if (params_text.size() > 1 && params_text[0] == '<' && (final_byte == 'M' || final_byte == 'm')) {
    const auto params = ParseParams(params_text.substr(1));
    if (params.size() != 3) return Ignored(length);
    const auto k = MouseKey(params[0], params[1], params[2], final_byte == 'M');
    return k ? Found(*k, length) : Ignored(length);
  }
  if (private_params) return Ignored(length);
  const auto params = ParseParams(params_text);
  const int mods = ModsOf(params, 1);
  std::optional<Key> k;
  switch (final_byte) {
    case 'A': k = NamedWith(KeyName::kUp, mods); break;
    case 'B': k = NamedWith(KeyName::kDown, mods); break;
    case 'C': k = NamedWith(KeyName::kRight, mods); break;
    case 'D': k = NamedWith(KeyName::kLeft, mods); break;
    case 'H': k = NamedWith(KeyName::kHome, mods); break;
    case 'F': k = NamedWith(KeyName::kEnd, mods); break;
    case 'a': k = NamedWith(KeyName::kUp, kShiftParam); break;  // rxvt Shift-arrows
    case 'b': k = NamedWith(KeyName::kDown, kShiftParam); break;
    case 'c': k = NamedWith(KeyName::kRight, kShiftParam); break;
    case 'd': k = NamedWith(KeyName::kLeft, kShiftParam); break;
    case 'P': k = FunctionWith(1, mods); break;
    case 'Q': k = FunctionWith(2, mods); break;
    case 'R': k = FunctionWith(3, mods); break;
    case 'S': k = FunctionWith(4, mods); break;
    case 'Z': k = Shift(key::kTab); break;
    case '~':
      if (params[0] == 27 && params.size() >= 3) {
        k = ModifiedChar(params[2], ModsOf(params, 1));  // modifyOtherKeys
      } else {
        k = TildeKey(params[0], mods);
      }
      break;
    case '^': k = TildeKey(params[0], kCtrlParam); break;                // rxvt Ctrl forms
    case '@': k = TildeKey(params[0], kCtrlParam | kShiftParam); break;  // rxvt Ctrl-Shift forms
    case 'u':  // CSI-u; from U+E000 on the codes are keys of their own, not characters
      k = params[0] >= 0xE000 ? CsiUKeypadKey(params[0], mods) : ModifiedChar(params[0], mods);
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
    return Found(Alt(U'O'), 2);  // ESC O alone: Alt-O
  }
  const uint8_t c = uint8_t(b[i]);
  const size_t length = i + 1;
  switch (c) {
    case 'A': return Found(NamedWith(KeyName::kUp, mods), length);
    case 'B': return Found(NamedWith(KeyName::kDown, mods), length);
    case 'C': return Found(NamedWith(KeyName::kRight, mods), length);
    case 'D': return Found(NamedWith(KeyName::kLeft, mods), length);
    case 'H': return Found(NamedWith(KeyName::kHome, mods), length);
    case 'F': return Found(NamedWith(KeyName::kEnd, mods), length);
    case 'a': return Found(NamedWith(KeyName::kUp, kCtrlParam), length);  // rxvt Ctrl-arrows
    case 'b': return Found(NamedWith(KeyName::kDown, kCtrlParam), length);
    case 'c': return Found(NamedWith(KeyName::kRight, kCtrlParam), length);
    case 'd': return Found(NamedWith(KeyName::kLeft, kCtrlParam), length);
    case 'P': return Found(FunctionWith(1, mods), length);
    case 'Q': return Found(FunctionWith(2, mods), length);
    case 'R': return Found(FunctionWith(3, mods), length);
    case 'S': return Found(FunctionWith(4, mods), length);
    case 'M': return Found(key::kEnter, length);  // keypad Enter
    case 'X': return Found(Char('='), length);
    default: break;
  }
  if (auto k = KeypadKey(c)) return Found(*k, length);
  return Ignored(length);
}

// ESC ? ... : the keypad of a terminal in VT52 mode, which has no other
// sequences of that form.
DecodedKey DecodeVt52Keypad(std::string_view b, bool more_may_follow) {
  if (b.size() == 2) return more_may_follow ? Incomplete() : Found(key::kEsc, 1);
  if (auto k = KeypadKey(uint8_t(b[2]))) return Found(*k, 3);
  if (b[2] == 'M') return Found(key::kEnter, 3);  // keypad Enter
  return Found(key::kEsc, 1);
}

DecodedKey DecodeEscape(std::string_view b, bool more_may_follow) {
  if (b.size() == 1) return more_may_follow ? Incomplete() : Found(key::kEsc, 1);
  const uint8_t next = uint8_t(b[1]);
  if (next == '[') return DecodeCsi(b, more_may_follow);
  if (next == 'O') return DecodeSs3(b, more_may_follow);
  if (next == '?') return DecodeVt52Keypad(b, more_may_follow);
  if (next == kEscByte || next >= 0x80) return Found(key::kEsc, 1);
  if (auto k = AltKey(next)) return Found(*k, 2);
  // ESC before a control byte or a space: Esc, then the key as typed.
  return Found(key::kEsc, 1);
}

// Alt-key as a terminal in 8-bit meta mode sends it: the key's character
// with bit 7 set. Only bytes from C0 on are taken, the keys from '@' on
// (letters and a few signs); lower ones are continuation bytes, which a
// character cut short leaves behind.
std::optional<Key> MetaByteKey(uint8_t b) {
  if (b < 0xC0) return std::nullopt;
  return AltKey(uint8_t(b & 0x7F));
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
  // Overlong forms and surrogates are no characters; nor are the C1
  // controls, which no key types.
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) || cp < 0xA0) return Ignored(len);
  return Found(Char(cp), len);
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
    return Found(key::kEnter, crlf ? 2 : 1);
  }
  if (first == 0x7F || first == 0x08) return Found(key::kBackspace, 1);
  if (first == '\t') return Found(key::kTab, 1);
  // The other control bytes are Ctrl with the key of their caret form:
  // 0x13 is ^S, 0x00 ^@, 0x1D ^].
  if (first < 0x20) {
    const char32_t c = char32_t(first) + U'@';
    return Found(Ctrl(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c), 1);
  }
  if (first < 0x80) return Found(Char(first), 1);
  return DecodeUtf8(bytes, more_may_follow);
}

std::optional<Key> EightBitMetaKey(Key k) {
  if (!k.IsText() || k.mods != 0 || k.ch < 0xC0 || k.ch > 0xFF) return std::nullopt;
  const char32_t c = k.ch - 0x80;
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return Alt(c);
  return std::nullopt;
}

int KeyWaitMs(std::string_view pending, const KeyWaits& waits) {
  return pending.size() <= 1 ? waits.lone_ms : waits.sequence_ms;
}

KeyWaits KeyWaitsFromEscDelay(const char* escdelay) {
  KeyWaits waits;
  if (escdelay == nullptr || *escdelay == '\0') return waits;
  long ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return waits;
    // Longer than a minute is no delay anyone means; it is kept to a minute.
    ms = std::min(ms * 10 + (*p - '0'), 60'000L);
  }
  waits.lone_ms = int(ms);
  waits.sequence_ms = std::max(kSequenceWaitMs, int(ms));
  return waits;
}

DecodedKey DecodeKeyAfter(std::string_view bytes, int waited_ms, const KeySequenceTable* terminal_keys,
                          const KeyWaits& waits) {
  // No key is this long (the longest are mouse reports, some 20 bytes):
  // bytes that would still be waiting are no sequence.
  constexpr size_t kLongestKey = 32;
  const bool more_may_follow = waited_ms < KeyWaitMs(bytes, waits) && bytes.size() < kLongestKey;
  return DecodeKey(bytes, more_may_follow, terminal_keys);
}

}  // namespace bindery
