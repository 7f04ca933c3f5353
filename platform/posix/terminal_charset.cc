#include "platform/posix/terminal_charset.h"

#include <cctype>
#include <cstdlib>

#include "unicode/stand_in.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

// The characters of the VT100 line-drawing set, by the letter that selects
// each in terminfo's acsc, as terminals draw them.
struct LineGlyph {
  char32_t c;
  char letter;
};
constexpr LineGlyph kLineGlyphs[] = {
    {U'─', 'q'}, {U'│', 'x'}, {U'┌', 'l'}, {U'┐', 'k'}, {U'└', 'm'}, {U'┘', 'j'}, {U'├', 't'}, {U'┤', 'u'},
    {U'┬', 'w'}, {U'┴', 'v'}, {U'┼', 'n'}, {U'◆', '`'}, {U'▒', 'a'}, {U'°', 'f'}, {U'±', 'g'}, {U'·', '~'},
    {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'}, {U'≠', '|'}, {U'£', '}'}, {U'█', '0'}, {U'↑', '-'}, {U'↓', '.'},
    {U'←', ','}, {U'→', '+'}, {U'⎺', 'o'}, {U'⎻', 'p'}, {U'⎼', 'r'}, {U'⎽', 's'},
    // The lighter and darker shades have no glyph of their own in the set;
    // its one shade stands for all three.
    {U'░', 'a'}, {U'▓', 'a'},
};
// The single lines every frame is made of; a set that lacks one of them
// draws no frames.
constexpr std::string_view kFrameLetters = "qxlkmjtuwvn";

bool IsLightLine(char32_t c) {
  switch (c) {
    case U'─': case U'│': case U'┌': case U'┐': case U'└': case U'┘':
    case U'├': case U'┤': case U'┬': case U'┴': case U'┼':
      return true;
    default:
      return false;
  }
}

// The ISO-8859-15 letters in the places where ISO-8859-1 has other signs.
struct Latin9Letter {
  uint8_t byte;
  char32_t c;
};
constexpr Latin9Letter kLatin9Letters[] = {
    {0xA4, U'€'}, {0xA6, U'Š'}, {0xA8, U'š'}, {0xB4, U'Ž'}, {0xB8, U'ž'}, {0xBC, U'Œ'}, {0xBD, U'œ'}, {0xBE, U'Ÿ'},
};

char32_t Latin9Character(uint8_t b) {
  for (const Latin9Letter& l : kLatin9Letters)
    if (l.byte == b) return l.c;
  return b;
}

int Latin9Byte(char32_t c) {
  for (const Latin9Letter& l : kLatin9Letters) {
    if (l.c == c) return l.byte;
    if (l.byte == c) return -1;  // a Latin-1 sign this set replaced
  }
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return int(c);
  return -1;
}

bool IsLatin9Character(char32_t c) { return IsAsciiCharacter(c) || Latin9Byte(c) >= 0; }

// The sets stand-ins are chosen from: the terminal's characters, and the
// single lines where its line-drawing set draws them (the stand-in of a
// double or heavy line is then the single line with the same arms).
bool AsciiWithLines(char32_t c) { return IsAsciiCharacter(c) || IsLightLine(c); }
bool Latin1WithLines(char32_t c) { return IsLatin1Character(c) || IsLightLine(c); }
bool Latin9WithLines(char32_t c) { return IsLatin9Character(c) || IsLightLine(c); }

CharacterSet StandInSet(TerminalCharset charset, bool lines) {
  switch (charset) {
    case TerminalCharset::kLatin1: return lines ? Latin1WithLines : IsLatin1Character;
    case TerminalCharset::kLatin9: return lines ? Latin9WithLines : IsLatin9Character;
    default: return lines ? AsciiWithLines : IsAsciiCharacter;
  }
}

std::string Normalised(std::string_view s) {
  std::string out;
  for (char ch : s)
    if (ch != '-' && ch != '_') out.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
  return out;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The code points of a cell.
std::u32string CellCodePoints(const Cell& cell) {
  if (cell.cluster != 0) return ClusterText(cell.cluster);
  return std::u32string(1, cell.ch);
}

}  // namespace

const char* CharsetName(TerminalCharset charset) {
  switch (charset) {
    case TerminalCharset::kUtf8: return "UTF-8";
    case TerminalCharset::kLatin1: return "ISO-8859-1";
    case TerminalCharset::kLatin9: return "ISO-8859-15";
    case TerminalCharset::kAscii: break;
  }
  return "ASCII";
}

CharacterLocale CharacterLocaleOf(const char* lc_all, const char* lc_ctype, const char* lang) {
  const std::pair<const char*, const char*> order[] = {{"LC_ALL", lc_all}, {"LC_CTYPE", lc_ctype}, {"LANG", lang}};
  for (const auto& [variable, value] : order)
    if (value != nullptr && value[0] != '\0') return {variable, value};
  return {};
}

CharacterLocale CharacterLocaleFromEnvironment() {
  return CharacterLocaleOf(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

LocaleCodeset CodesetOfLocale(std::string_view name) {
  name = name.substr(0, name.find('@'));  // the modifier says nothing of the set
  if (name.empty() || name == "C" || name == "POSIX") return LocaleCodeset::kNone;
  const size_t dot = name.find('.');
  const std::string codeset = Normalised(dot == std::string_view::npos ? name : name.substr(dot + 1));
  if (codeset == "utf8") return LocaleCodeset::kUtf8;
  if (codeset == "iso88591" || codeset == "latin1") return LocaleCodeset::kLatin1;
  if (codeset == "iso885915" || codeset == "latin9") return LocaleCodeset::kLatin9;
  return LocaleCodeset::kOther;
}

bool TypeSpeaksUtf8(std::string_view type) {
  static constexpr std::string_view kFamilies[] = {
      "xterm",   "tmux",    "screen", "rxvt-unicode", "foot",  "kitty",  "alacritty", "wezterm", "contour",
      "st",      "vte",     "gnome",  "konsole",      "putty", "mintty", "linux",     "iterm",   "iterm2",
      "ms-terminal", "vscode",
  };
  for (std::string_view family : kFamilies) {
    if (type.substr(0, family.size()) != family) continue;
    // A family's name, or one of its variants ("xterm-256color",
    // "screen.xterm-256color"), not another type that begins alike.
    if (type.size() == family.size() || type[family.size()] == '-' || type[family.size()] == '.') return true;
  }
  return false;
}

TerminalCharset ChooseCharset(LocaleCodeset codeset, bool type_speaks_utf8) {
  switch (codeset) {
    case LocaleCodeset::kUtf8: return TerminalCharset::kUtf8;
    case LocaleCodeset::kLatin1: return TerminalCharset::kLatin1;
    case LocaleCodeset::kLatin9: return TerminalCharset::kLatin9;
    case LocaleCodeset::kNone: return type_speaks_utf8 ? TerminalCharset::kUtf8 : TerminalCharset::kAscii;
    case LocaleCodeset::kOther: break;
  }
  return TerminalCharset::kAscii;
}

GlyphEncoder::GlyphEncoder(TerminalCharset charset, std::string_view acsc) : charset_(charset) {
  acs_.fill(-1);
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < 128) acs_[letter] = int16_t(static_cast<unsigned char>(acsc[i + 1]));
  }
  lines_ = charset_ != TerminalCharset::kUtf8 && !acsc.empty();
  for (char letter : kFrameLetters)
    if (acs_[size_t(letter)] < 0) lines_ = false;
}

int GlyphEncoder::ByteOf(char32_t c) const {
  switch (charset_) {
    case TerminalCharset::kLatin1: return IsLatin1Character(c) && c >= 0x20 ? int(c) : -1;
    case TerminalCharset::kLatin9: return c >= 0x20 ? Latin9Byte(c) : -1;
    default: return c >= 0x20 && c < 0x7F ? int(c) : -1;
  }
}

int GlyphEncoder::AlternateByteOf(char32_t c) const {
  if (!lines_) return -1;
  for (const LineGlyph& g : kLineGlyphs)
    if (g.c == c) return acs_[size_t(g.letter)];
  return -1;
}

const GlyphBytes& GlyphEncoder::Encode(const Cell& cell) {
  if (cell.cluster == 0 && cell.ch >= 0x20 && cell.ch < 0x7F) {
    scratch_.bytes.assign(1, char(cell.ch));
    scratch_.alternate = 0;
    return scratch_;
  }
  // A code point takes 21 bits: the width fits above it.
  const uint64_t key = uint64_t(cell.width == 2) << 63 | uint64_t(cell.ch) << 32 | cell.cluster;
  auto it = cache_.find(key);
  if (it == cache_.end()) it = cache_.emplace(key, EncodeNew(cell)).first;
  return it->second;
}

GlyphBytes GlyphEncoder::EncodeNew(const Cell& cell) const {
  const int width = cell.width == 2 ? 2 : 1;
  GlyphBytes g;
  const std::u32string cps = CellCodePoints(cell);
  if (charset_ == TerminalCharset::kUtf8) {
    for (char32_t c : cps) {
      if (IsControl(c)) {
        g.bytes = "?";
        return g;
      }
      AppendUtf8(g.bytes, c);
    }
    return g;
  }
  // An 8-bit set: exactly `width` characters, one byte each.
  auto pad = [&] {
    while (int(g.bytes.size()) < width) g.bytes.push_back(' ');
  };
  if (cps.size() == 1) {
    if (const int b = ByteOf(cps[0]); b >= 0) {
      g.bytes.push_back(char(b));
      pad();
      return g;
    }
    if (const int b = AlternateByteOf(cps[0]); b >= 0) {
      g.bytes.push_back(char(b));
      g.alternate = 1;
      pad();
      return g;
    }
  }
  std::string utf8;
  for (char32_t c : cps) {
    if (IsControl(c)) {
      g.bytes = "?";
      pad();
      return g;
    }
    AppendUtf8(utf8, c);
  }
  const std::string stand_in = StandInText(utf8, StandInSet(charset_, lines_));
  std::u32string chars;
  for (size_t i = 0; i < stand_in.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(stand_in, i, c);
    if (n == 0) break;
    chars.push_back(c);
    i += n;
  }
  // A stand-in longer than the cell ("..." for an ellipsis, "[x]" for a
  // check mark) would push the rest of the row aside: a repeated sign keeps
  // one of itself, anything else shows as "?".
  if (int(chars.size()) > width) {
    const bool repeated = chars.find_first_not_of(chars[0]) == std::u32string::npos;
    chars = repeated ? std::u32string(size_t(width), chars[0]) : U"?";
  }
  for (char32_t c : chars) {
    if (const int b = ByteOf(c); b >= 0) {
      g.bytes.push_back(char(b));
    } else if (const int a = AlternateByteOf(c); a >= 0) {
      g.alternate |= 1u << g.bytes.size();
      g.bytes.push_back(char(a));
    } else {
      g.bytes.push_back('?');
    }
  }
  pad();
  return g;
}

std::string GlyphEncoder::PlainText(std::string_view utf8) const {
  if (charset_ == TerminalCharset::kUtf8) return std::string(utf8);
  const std::string stand_in = StandInText(utf8, StandInSet(charset_, false));
  std::string out;
  for (size_t i = 0; i < stand_in.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(stand_in, i, c);
    if (n == 0) break;
    const int b = c < 0x20 ? int(c) : ByteOf(c);  // the line ends and tabs the text has stay
    out.push_back(b >= 0 ? char(b) : '?');
    i += n;
  }
  return out;
}

void GlyphEncoder::AppendInput(std::string& out, std::string_view bytes) const {
  if (charset_ != TerminalCharset::kLatin1 && charset_ != TerminalCharset::kLatin9) {
    out.append(bytes);
    return;
  }
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0xA0) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, charset_ == TerminalCharset::kLatin9 ? Latin9Character(b) : char32_t(b));
    }
  }
}

}  // namespace bindery
