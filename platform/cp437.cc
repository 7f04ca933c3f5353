#include "platform/cp437.h"

#include <array>


#include "unicode/stand_in.h"

namespace bindery {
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
