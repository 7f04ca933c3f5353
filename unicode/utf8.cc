/*
 * Encodes code points as UTF-8, and decodes, validates and converts UTF-8 text. Validation and
 * conversion both step through the text by the length DecodeUtf8 returns, which sends whatever is
 * not ASCII to DecodeUtf8Sequence. They part ways on a length of 0: validation fails there, while
 * conversion puts in a replacement and goes on.
 */
#include "unicode/utf8.h"

#include <cstdint>

namespace bindery {

// Does not check c: a surrogate would come out as three bytes that DecodeUtf8 rejects. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// The lead byte gives the length and the smallest value that length may
// carry; anything below it is an overlong form of a shorter sequence.
size_t DecodeUtf8Sequence(std::string_view s, size_t i, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t min;
  if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // With i < s.size() the subtraction cannot wrap, and the loop below stays inside s.
  if (len > s.size() - i) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // Runs of ASCII are most text; skip them eight bytes at a time.
    while (i + 8 <= text.size()) {
      uint64_t word = 0;
      for (size_t k = 0; k < 8; ++k) word |= uint64_t(static_cast<unsigned char>(text[i + k])) << (8 * k);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    // The skip may end exactly at the end, as with 16 ASCII bytes, and DecodeUtf8 needs a byte at
    // i.
    if (i >= text.size()) break;
    char32_t c;
    const size_t n = DecodeUtf8(text, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    size_t n = DecodeUtf8(utf8, i, c);
    if (n == 0) {
      c = kReplacementCharacter;
      // Only the bad lead byte is passed over, so E2 28 A1 gives U+FFFD, '(' and U+FFFD.
      n = 1;
    }
    i += n;
    if (c > 0xFFFF) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten, 0x200,
      // give DE00.
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

}  // namespace bindery
