// UTF-8: the encoding of all text that enters or leaves a book.
#ifndef BINDERY_UNICODE_UTF8_H_
#define BINDERY_UNICODE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace bindery {

// The character U+FFFD, which stands for bytes that are not UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends c (a Unicode scalar value) to out in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// DecodeUtf8 past ASCII.
size_t DecodeUtf8Sequence(std::string_view s, size_t i, char32_t& c);

// Decodes the character at s[i] (i < s.size()) into c and returns its length
// in bytes, or 0 when the bytes there are not UTF-8: a stray or missing
// continuation byte, a sequence cut short by the end, an overlong form, a
// surrogate or a value above U+10FFFF. c is unspecified then.
inline size_t DecodeUtf8(std::string_view s, size_t i, char32_t& c) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  return DecodeUtf8Sequence(s, i, c);
}

bool IsValidUtf8(std::string_view text);

// The text in UTF-16, as Windows names files (bytes that are not UTF-8 as
// U+FFFD).
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace bindery

#endif  // BINDERY_UNICODE_UTF8_H_
