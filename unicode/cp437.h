// Code page 437: the character set of the classic and large layouts. Every
// byte has a glyph, the control range included, so that any byte can be
// shown; the reader turns a book's bytes into Unicode with this table.
#ifndef BINDERY_UNICODE_CP437_H_
#define BINDERY_UNICODE_CP437_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bindery {

// The Unicode character shown for byte b (0 shows as a space).
char32_t Cp437ToUnicode(uint8_t b);
// The byte whose glyph is c, for c outside the control-code glyphs' use as
// text: ASCII 32..126 map to themselves, the rest by the table.
std::optional<uint8_t> UnicodeToCp437(char32_t c);
std::string Cp437ToUtf8(std::string_view bytes);
// The glyph of byte b in UTF-8, from a table made once: no allocation.
std::string_view Cp437Utf8(uint8_t b);
// Appends the glyphs of bytes in UTF-8.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

}  // namespace bindery

#endif  // BINDERY_UNICODE_CP437_H_
