// Code page 437: the character set books are stored in. Every byte has a
// glyph, the control range included, so that any byte can be shown.
#ifndef BINDERY_PLATFORM_CP437_H_
#define BINDERY_PLATFORM_CP437_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bindery {

// The Unicode character shown for byte b (0 shows as a space).
char32_t Cp437ToUnicode(uint8_t b);
// The byte whose glyph is c, for c outside the control-code glyphs' use as
// text: ASCII 32..126 map to themselves, the rest by the table (128..255 first).
std::optional<uint8_t> UnicodeToCp437(char32_t c);
void AppendUtf8(std::string& out, char32_t c);
// Decodes one UTF-8 character at s[i]; returns its length in bytes, or 0 when
// the bytes there are not valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& c);
std::string Cp437ToUtf8(std::string_view bytes);

// The plain replacement for a typographic character without a code page 437
// form (curly quotes, dashes, ellipsis, special spaces, ...): "'" for U+2019,
// "--" for U+2014, "" for a soft hyphen. nullptr when c has no replacement.
const char* TypographicReplacement(char32_t c);
bool IsValidUtf8(std::string_view text);
// UTF-8 text from outside the book, to be shown in it: each character takes
// its code page 437 form, else its plain typographic form; control
// characters stay as they are; anything else, invalid bytes included,
// shows as '?'.
std::string Utf8ToCp437Shown(std::string_view text);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_CP437_H_
