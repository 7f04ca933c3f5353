#include "platform/cp437.h"

#include <array>
#include <unordered_map>

#include "unicode/stand_in.h"

namespace bindery {
namespace {

constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t b) { return kGlyphs[b]; }

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  if (c >= 32 && c < 127) return uint8_t(c);
  static const std::unordered_map<char32_t, uint8_t> reverse = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int b = 255; b >= 1; --b) {
      if (b >= 32 && b < 127) continue;
      m[kGlyphs[size_t(b)]] = uint8_t(b);
    }
    // Bytes 128..255 win over the control-code glyphs they share nothing with;
    // the loop above visits them first, so nothing to undo here.
    return m;
  }();
  auto it = reverse.find(c);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, Cp437ToUnicode(uint8_t(b)));
  return out;
}

const char* TypographicReplacement(char32_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
    case 0x00B4: case 0x02B9: case 0x02BC: case 0x02BB:
      return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
      return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2043: case 0x2212:
      return "-";
    case 0x2014: case 0x2015:
      return "--";
    case 0x2026:
      return "...";
    case 0x2024:
      return ".";
    case 0x2025:
      return "..";
    case 0x2039: case 0x27E8: case 0x2329: case 0x3008:
      return "<";
    case 0x203A: case 0x27E9: case 0x232A: case 0x3009:
      return ">";
    case 0x2044:
      return "/";
    // Bars drawn from pieces of other signs, as typesetters of manual pages use.
    case 0x23AA: case 0x2223:
      return "|";
    case 0x02C6:
      return "^";
    // Ligatures are typesetting, not spelling.
    case 0x0153: return "oe";
    case 0x0152: return "OE";
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0xFB00: return "ff";
    case 0xFB01: return "fi";
    case 0xFB02: return "fl";
    case 0xFB03: return "ffi";
    case 0xFB04: return "ffl";
    case 0xFB05: case 0xFB06: return "st";
    case 0x02DC:
      return "~";
    // Marks of trade and copyright are typography too: licence texts carry
    // them, and their usual spelling-out reads the same.
    case 0x2122: return "(TM)";
    case 0x00A9: return "(C)";
    case 0x00AE: return "(R)";
    // Signs with a usual plain spelling.
    case 0x20AC: return "EUR";
    case 0x00D7: return "x";
    case 0x2260: return "!=";
    case 0x21D2: return "=>";
    case 0x21D0: return "<=";
    case 0x21D4: return "<=>";
    case 0x00BE: return "3/4";
    case 0x2153: return "1/3";
    case 0x2154: return "2/3";
    case 0x215B: return "1/8";
    case 0x00B9: return "^1";
    case 0x00B3: return "^3";
    case 0x2070: return "^0";
    case 0x2074: return "^4";
    case 0x2075: return "^5";
    case 0x2076: return "^6";
    case 0x2077: return "^7";
    case 0x2078: return "^8";
    case 0x2079: return "^9";
    // Ticks and crosses: the square-root sign is the tick of the PC's set.
    case 0x2713: case 0x2714: return "\xFB";
    case 0x2717: case 0x2718: return "x";
    // Bullets and pointers that the set has no glyph for.
    case 0x2023: case 0x25B6: case 0x25B8: return ">";
    case 0x25C0: case 0x25C2: return "<";
    case 0x25E6: return "o";
    // Spaces of every width read as one ordinary space; the book's own
    // non-breaking space (byte 255) would look the same but break searches.
    case 0x00A0: case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004:
    case 0x2005: case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x202F: case 0x205F: case 0x3000:
      return " ";
    // Invisible characters: soft hyphen, zero-width spaces and joiners, a BOM
    // in the middle of the text.
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
      return "";
    default:
      return nullptr;
  }
}

namespace {

// What stands in text for the characters whose only glyph in the set is one
// of the control range (bytes 1 to 31). A stored line gives several of those
// bytes a meaning of their own (colour codes, tab, line end, markers), and a
// file or a printer takes the others as control codes: BEL, ESC, ... So the
// text spells them with ordinary characters, indexed here by the byte. The
// pilcrow (20) and the section sign (21) mean nothing to a line, a file or a
// printer, and keep their bytes (nullptr).
constexpr std::array<const char*, 32> kControlGlyphSpellings = {
    nullptr,  // 0: no glyph
    ":-)",    // 1  white smiling face
    ":-)",    // 2  black smiling face
    "H",      // 3  heart suit: the card suits as the letters card players write
    "D",      // 4  diamond suit
    "C",      // 5  club suit
    "S",      // 6  spade suit
    "\xF9",   // 7  bullet: the set's bullet operator
    "\xFE",   // 8  inverse bullet: the black square
    "o",      // 9  white circle
    "O",      // 10 inverse white circle
    "(m)",    // 11 male sign
    "(f)",    // 12 female sign
    "#",      // 13 eighth note: the plain sign for music in captions
    "#",      // 14 beamed notes
    "*",      // 15 sun
    ">",      // 16 right-pointing pointer
    "<",      // 17 left-pointing pointer
    "^v",     // 18 up-down arrow
    "!!",     // 19 double exclamation mark
    nullptr,  // 20 pilcrow
    nullptr,  // 21 section sign
    "-",      // 22 black rectangle
    "^v",     // 23 up-down arrow with base
    "^",      // 24 upwards arrow
    "v",      // 25 downwards arrow
    "->",     // 26 rightwards arrow
    "<-",     // 27 leftwards arrow
    "L",      // 28 right angle
    "<->",    // 29 left-right arrow
    "^",      // 30 up-pointing triangle
    "v",      // 31 down-pointing triangle
};

// Each byte of the upper half (and 127, 20, 21) as a one-character text.
constexpr std::array<std::array<char, 2>, 256> kByteTexts = [] {
  std::array<std::array<char, 2>, 256> t{};
  for (size_t b = 0; b < t.size(); ++b) t[b] = {char(b), '\0'};
  return t;
}();

}  // namespace

const char* BookTextForm(char32_t c) {
  if (c >= 32 && c < 127) return kByteTexts[c].data();
  if (const char* plain = TypographicReplacement(c)) return plain;
  const std::optional<uint8_t> b = UnicodeToCp437(c);
  if (!b) return nullptr;
  if (*b < 32) return kControlGlyphSpellings[*b] ? kControlGlyphSpellings[*b] : kByteTexts[*b].data();
  return kByteTexts[*b].data();
}

std::string Utf8ToCp437Shown(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(text, i, c);
    if (n == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    i += n;
    if (c == '\t') {
      out.push_back('\t');  // the help viewer sets tab stops
    } else if (const char* form = BookTextForm(c)) {
      out += form;
    } else {
      out.push_back('?');
    }
  }
  return out;
}

namespace {

bool IsTextControl(char32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool HasBookTextForm(char32_t c) { return IsTextControl(c) || BookTextForm(c) != nullptr; }

}  // namespace

std::string Utf8ToCp437StandIns(std::string_view text) {
  const std::string shown = StandInText(text, HasBookTextForm);
  std::string out;
  out.reserve(shown.size());
  for (size_t i = 0; i < shown.size();) {
    char32_t c = 0;
    i += DecodeUtf8(shown, i, c);  // the stand-ins are UTF-8 of characters the set has
    if (IsTextControl(c)) {
      out.push_back(char(c));
    } else {
      out += BookTextForm(c);
    }
  }
  return out;
}

}  // namespace bindery
