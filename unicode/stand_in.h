// Stand-ins: the form a character takes where only a narrower character set
// exists (a book in code page 437, a printer that takes Latin-1 or ASCII):
// the character itself when the set has it; else its base letter (ł → l,
// ã → a, À → A, ø → o, ș → s, ı → i); else its compatibility form (fullwidth
// and ligature letters, spaces of every width, "…" → "..."); else a plain
// form of a common symbol (“ ” → ", ‘ ’ → ', — → --, ➡ → ->, ✅ → [x], and
// box drawings in the nearest weight the set draws, ━ → ═); invisible
// characters and combining marks the set lacks become nothing; "?" is the
// last resort.
#ifndef BINDERY_UNICODE_STAND_IN_H_
#define BINDERY_UNICODE_STAND_IN_H_

#include <string>
#include <string_view>

namespace bindery {

// A character set, as the question whether it has a character.
using CharacterSet = bool (*)(char32_t c);

// ASCII: U+0020..U+007E. Latin-1: ASCII and U+00A0..U+00FF. Both also take
// tab, line feed, carriage return and form feed, the controls text is made
// of.
bool IsAsciiCharacter(char32_t c);
bool IsLatin1Character(char32_t c);

// Appends the stand-in of c, in UTF-8 of characters the set has (or "?").
// Controls are the caller's: one the set lacks becomes "?".
void AppendStandIn(std::string& out, char32_t c, CharacterSet set);

// UTF-8 text in characters of the set: composed (NFC) first, so that a
// letter and its combining accent become the one letter the set may have;
// then each character its stand-in, except that a grapheme cluster whose
// first character has none becomes a single "?" (an emoji sequence, a
// syllable of a script the set lacks). The controls the set takes stay as
// they are; bytes that are not UTF-8 become "?".
std::string StandInText(std::string_view utf8, CharacterSet set);

}  // namespace bindery

#endif  // BINDERY_UNICODE_STAND_IN_H_
