// Code page 437 as book text: which form each character of a manuscript
// takes in the classic and large layouts (unicode/cp437.h holds the table).
#ifndef BINDERY_PLATFORM_CP437_H_
#define BINDERY_PLATFORM_CP437_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "unicode/cp437.h"  // the table itself, for this header's users
#include "unicode/utf8.h"   // AppendUtf8, DecodeUtf8, IsValidUtf8 for this header's users

namespace bindery {

// The plain replacement for a typographic character without a code page 437
// form (curly quotes, dashes, ellipsis, special spaces, ligatures, signs such
// as the euro, ticks and arrows outside the set): "'" for U+2019, "--" for
// U+2014, "EUR" for U+20AC, "" for a soft hyphen. nullptr when c has none.
const char* TypographicReplacement(char32_t c);

// The one character table of book text, the same for every manuscript
// format and for HELP.DOC: the code page 437 text (NUL-terminated, possibly
// empty, never holding a byte below 32 but the pilcrow 20 and the section
// sign 21) that stands for character c. ASCII stands for itself; a
// typographic character takes its plain replacement; any other character of
// the set takes its byte, except the glyphs of the control range, which are
// spelt with ordinary characters (the bullet as 249, arrows as "->", ...).
// nullptr when c has no form: control characters (a reader gives tabs, line
// ends and form feeds their meaning itself) and characters outside the set.
const char* BookTextForm(char32_t c);

// UTF-8 text in code page 437 for a book or a printer that has only that set:
// each character its BookTextForm where it has one (today's books store
// exactly that), else its stand-in (unicode/stand_in.h: the base letter, a
// plain spelling, nothing for an invisible one, "?" last); tabs, line ends and
// form feeds stay as they are.
std::string Utf8ToCp437StandIns(std::string_view text);

// UTF-8 text from outside the book, to be shown in it as a manuscript's text
// would be (BookTextForm); tabs stay tabs; anything without a form, invalid
// bytes and other control characters included, shows as '?'.
std::string Utf8ToCp437Shown(std::string_view text);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_CP437_H_
