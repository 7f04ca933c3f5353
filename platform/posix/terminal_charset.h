// The character set a terminal shows, decided from the locale environment as
// terminal programs decide it, without loading the host's locale data (a
// static C library that loads it can crash on another system's files, and a
// root without them must still show every glyph); and the bytes that show a
// cell's character in that set.
//
// A terminal that is not UTF-8 gets the characters its set has, stand-ins
// for the others (unicode/stand_in.h: base letters, plain forms, "?"), and
// frames and rules from its line-drawing set (terminfo acsc) where it has
// one, else + - |. Every character keeps the columns the cell gives it.
#ifndef BINDERY_PLATFORM_POSIX_TERMINAL_CHARSET_H_
#define BINDERY_PLATFORM_POSIX_TERMINAL_CHARSET_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/console.h"

namespace bindery {

enum class TerminalCharset { kAscii, kLatin1, kLatin9, kUtf8 };

// "UTF-8", "ISO-8859-1", "ISO-8859-15", "ASCII".
const char* CharsetName(TerminalCharset charset);

// The locale that names the character type: LC_ALL, then LC_CTYPE, then
// LANG, the first that is set and not empty. `variable` is "" when none is.
struct CharacterLocale {
  std::string variable;
  std::string value;
};
CharacterLocale CharacterLocaleOf(const char* lc_all, const char* lc_ctype, const char* lang);
CharacterLocale CharacterLocaleFromEnvironment();

// What a locale name says of the character set: its codeset part
// ("de_DE.ISO-8859-1", "en_US.utf8"; the name itself where it is a codeset
// alone, as "UTF-8"), compared without case, dashes or underscores.
enum class LocaleCodeset {
  kNone,   // "C", "POSIX" or no locale at all: the locale says nothing
  kUtf8,
  kLatin1,
  kLatin9,
  kOther,  // a set the back end does not know
};
LocaleCodeset CodesetOfLocale(std::string_view name);

// Terminal types of the families that speak UTF-8 (every terminal emulator
// in use, the multiplexers, the Linux console), as against the types of
// older terminals (vt100, vt220, ansi, ...).
bool TypeSpeaksUtf8(std::string_view terminal_type);

// The set to write in: the locale's, where it names one; ASCII for a set the
// back end does not know; and where the locale says nothing, UTF-8 for a
// terminal of a family that speaks it (a shell without locale settings, as in
// many containers and service accounts, runs in a UTF-8 terminal all the
// same) and ASCII for any other.
TerminalCharset ChooseCharset(LocaleCodeset codeset, bool type_speaks_utf8);

// The bytes that show one cell: `width` columns of characters, each byte
// either of the normal set or, where its bit is set in `alternate`, of the
// line-drawing set (written between smacs and rmacs).
struct GlyphBytes {
  std::string bytes;
  uint32_t alternate = 0;
};

class GlyphEncoder {
 public:
  // acsc: the terminal's line-drawing pairs (terminfo acsc), "" for none.
  GlyphEncoder(TerminalCharset charset, std::string_view acsc);

  TerminalCharset Charset() const { return charset_; }
  // True when frames are drawn from the line-drawing set.
  bool DrawsLines() const { return lines_; }

  // The bytes of a cell's character (a cell of width 1 or 2). Controls,
  // which no cell should hold, show as "?".
  const GlyphBytes& Encode(const Cell& cell);

  // UTF-8 text in the terminal's set, without the line-drawing set (for
  // plain output such as a prompt): stand-ins where the set lacks a
  // character.
  std::string PlainText(std::string_view utf8) const;

  // What the terminal sent, as UTF-8 for the key decoder: an 8-bit set's
  // letters (bytes A0..FF) become their characters; everything else stays
  // as it came (escape sequences, UTF-8, 8-bit meta keys).
  void AppendInput(std::string& out, std::string_view bytes) const;

 private:
  GlyphBytes EncodeNew(const Cell& cell) const;
  // The byte of c in the normal set, or -1.
  int ByteOf(char32_t c) const;
  // The line-drawing byte for c, or -1.
  int AlternateByteOf(char32_t c) const;

  TerminalCharset charset_;
  bool lines_ = false;
  std::array<int16_t, 128> acs_{};  // the byte each line-drawing letter is sent as, -1 where none
  std::unordered_map<uint64_t, GlyphBytes> cache_;
  GlyphBytes scratch_;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_POSIX_TERMINAL_CHARSET_H_
