/*
 * Checks how the terminal's character set is chosen and how text is turned into it and back,
 * mostly through tables of inputs with the exact result expected. The first three tests follow the
 * decision in its order: the locale variable that counts, the codeset its value names, then the
 * set chosen from that codeset and the terminal type. The others build a GlyphEncoder from a set
 * and a line-drawing string and check the bytes of single cells, whether frames are drawn from
 * that string, keyboard input and plain text. Locale values and terminal types are passed in as
 * arguments, not read from the environment.
 */
#include "platform/posix/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace bindery {
namespace {

TEST(TerminalCharset, TheLocaleVariablesInTheirOrder) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    const char *variable, *value;
  };
  // nullptr stands for a variable that is not set. The first row sets all three, so it fails if
  // the order of precedence changes.
  const Case cases[] = {
      {"de_DE.ISO-8859-1", "en_US.UTF-8", "C", "LC_ALL", "de_DE.ISO-8859-1"},
      {nullptr, "en_US.UTF-8", "C", "LC_CTYPE", "en_US.UTF-8"},
      {"", "", "fr_FR.UTF-8", "LANG", "fr_FR.UTF-8"},  // empty counts as unset
      {nullptr, nullptr, nullptr, "", ""},
      {"", nullptr, "", "", ""},
  };
  for (const Case& c : cases) {
    const CharacterLocale l = CharacterLocaleOf(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(l.variable, c.variable) << c.variable;
    EXPECT_EQ(l.value, c.value) << c.variable;
  }
}

TEST(TerminalCharset, TheCodesetOfALocaleName) {
  struct Case {
    const char* name;
    LocaleCodeset codeset;
  };
  // A modifier such as "@euro" is no part of the codeset. A language without a codeset ("en_US")
  // is kOther, not kNone, so it leads to ASCII even on a terminal that speaks UTF-8.
  const Case cases[] = {
      {"en_US.UTF-8", LocaleCodeset::kUtf8},       {"de_DE.utf8", LocaleCodeset::kUtf8},
      {"C.UTF-8", LocaleCodeset::kUtf8},           {"UTF-8", LocaleCodeset::kUtf8},  // macOS's LC_CTYPE over ssh
      {"sr_RS.UTF-8@latin", LocaleCodeset::kUtf8}, {"de_DE.ISO-8859-1", LocaleCodeset::kLatin1},
      {"fr_FR.iso88591", LocaleCodeset::kLatin1},  {"pt_PT.ISO_8859-1", LocaleCodeset::kLatin1},
      {"fi_FI.ISO-8859-15@euro", LocaleCodeset::kLatin9}, {"en_GB.latin9", LocaleCodeset::kLatin9},
      {"C", LocaleCodeset::kNone},                 {"POSIX", LocaleCodeset::kNone},
      {"", LocaleCodeset::kNone},                  {"ru_RU.KOI8-R", LocaleCodeset::kOther},
      {"ja_JP.eucJP", LocaleCodeset::kOther},      {"en_US", LocaleCodeset::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(CodesetOfLocale(c.name), c.codeset) << c.name;
}

TEST(TerminalCharset, WhereTheLocaleSaysNothingTheTerminalTypeDecides) {
  for (const char* type : {"xterm", "xterm-256color", "xterm-kitty", "tmux-256color", "screen", "screen.xterm-256color",
                           "rxvt-unicode-256color", "alacritty", "foot", "linux", "st-256color"})
    EXPECT_TRUE(TypeSpeaksUtf8(type)) << type;
  // A family's name at the start is not enough: "xtermish" and "stv52" begin like xterm and st but
  // belong to neither, and plain "rxvt" is refused though "rxvt-unicode-256color" is accepted.
  for (const char* type : {"vt100", "vt220", "ansi", "rxvt", "sun", "stv52", "xtermish", "dumb", ""})
    EXPECT_FALSE(TypeSpeaksUtf8(type)) << type;

  // The terminal type decides only for kNone; the rows below pair the other codesets with the flag
  // that would mislead if it counted.
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kNone, true), TerminalCharset::kUtf8);
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kNone, false), TerminalCharset::kAscii);
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kLatin1, true), TerminalCharset::kLatin1);
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kLatin9, false), TerminalCharset::kLatin9);
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kUtf8, false), TerminalCharset::kUtf8);
  EXPECT_EQ(ChooseCharset(LocaleCodeset::kOther, true), TerminalCharset::kAscii);
}

Cell Glyph(const std::string& utf8, uint8_t attr = 0x07) { return GlyphCell(utf8, attr); }

// What one cell becomes in each set: the set's own byte, a stand-in of the
// cell's width, or a byte of the line-drawing set.
TEST(TerminalCharset, EachCellInTheTerminalsSet) {
  // Pairs of a line-drawing letter and the byte sent for it. Here each letter is sent as itself,
  // so the table expects the letters: "q" for ─, "l" for ╔.
  constexpr std::string_view kVt100Lines = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  struct Case {
    TerminalCharset charset;
    bool lines;
    const char* cell;
    std::string bytes;
    // One bit for each byte, the lowest for the first: 1 means a single byte from the line-drawing
    // set.
    uint32_t alternate;
  };
  const Case cases[] = {
      {TerminalCharset::kUtf8, true, "é", "\xc3\xa9", 0},
      {TerminalCharset::kUtf8, true, "╔", "\xe2\x95\x94", 0},  // never the line-drawing set
      {TerminalCharset::kUtf8, false, "漢", "\xe6\xbc\xa2", 0},
      {TerminalCharset::kUtf8, false, "e\xcc\x81", "e\xcc\x81", 0},  // a cluster whole
      {TerminalCharset::kLatin1, true, "é", "\xe9", 0},
      {TerminalCharset::kLatin1, true, "§", "\xa7", 0},
      {TerminalCharset::kLatin1, true, "€", "?", 0},      // "EUR" would not fit
      {TerminalCharset::kLatin1, true, "ł", "l", 0},
      {TerminalCharset::kLatin1, true, "“", "\"", 0},
      {TerminalCharset::kLatin1, true, "…", ".", 0},      // its dots cut to the cell
      {TerminalCharset::kLatin1, true, "─", "q", 1},
      {TerminalCharset::kLatin1, true, "╔", "l", 1},      // a double line in the single one
      {TerminalCharset::kLatin1, true, "╡", "u", 1},
      {TerminalCharset::kLatin1, true, "░", "a", 1},      // every shade in the one the set has
      {TerminalCharset::kLatin1, false, "╔", "+", 0},
      {TerminalCharset::kLatin1, false, "║", "|", 0},
      {TerminalCharset::kLatin1, false, "═", "-", 0},
      {TerminalCharset::kLatin1, true, "漢", "? ", 0},    // two columns, as the cell
      {TerminalCharset::kLatin1, true, "Ａ", "A ", 0},
      {TerminalCharset::kLatin9, true, "€", "\xa4", 0},
      {TerminalCharset::kLatin9, true, "Š", "\xa6", 0},
      {TerminalCharset::kLatin9, true, "¤", "?", 0},      // the sign € took the place of
      {TerminalCharset::kLatin9, true, "é", "\xe9", 0},
      {TerminalCharset::kAscii, true, "é", "e", 0},
      {TerminalCharset::kAscii, true, "°", "f", 1},
      {TerminalCharset::kAscii, true, "£", "}", 1},
      {TerminalCharset::kAscii, true, "ß", "?", 0},
      {TerminalCharset::kAscii, true, "\xc2\xa0", " ", 0},  // a no-break space
      {TerminalCharset::kAscii, false, "☺", "?", 0},
  };
  for (const Case& c : cases) {
    GlyphEncoder enc(c.charset, c.lines ? kVt100Lines : std::string_view());
    // Encode returns a reference, so the encoder is a named object that outlives both checks.
    const GlyphBytes& g = enc.Encode(Glyph(c.cell));
    EXPECT_EQ(g.bytes, c.bytes) << CharsetName(c.charset) << " " << c.cell;
    EXPECT_EQ(g.alternate, c.alternate) << CharsetName(c.charset) << " " << c.cell;
  }
  // A cell that holds a control, which no cell should, cannot reach the
  // terminal as one.
  GlyphEncoder utf8(TerminalCharset::kUtf8, "");
  // One control from each range: U+001B is ESC, and U+009B is the single-character form of ESC [.
  EXPECT_EQ(utf8.Encode(Cell{U'\x1b', 0x07}).bytes, "?");
  EXPECT_EQ(utf8.Encode(Cell{U'\x9b', 0x07}).bytes, "?");
}

// A set that lacks one of the single lines draws no frames from it.
TEST(TerminalCharset, FramesNeedEveryLine) {
  EXPECT_TRUE(GlyphEncoder(TerminalCharset::kAscii, "jjkkllmmnnqqttuuvvwwxx").DrawsLines());
  // Only the pair for x, the vertical line, is gone; the other ten do not make up for it.
  EXPECT_FALSE(GlyphEncoder(TerminalCharset::kAscii, "jjkkllmmnnqqttuuvvww").DrawsLines());
  EXPECT_FALSE(GlyphEncoder(TerminalCharset::kUtf8, "jjkkllmmnnqqttuuvvwwxx").DrawsLines());
  GlyphEncoder partial(TerminalCharset::kAscii, "``aa");
  EXPECT_EQ(partial.Encode(Glyph("┼")).bytes, "+");
}

TEST(TerminalCharset, InputAndPlainTextInTheSet) {
  struct Case {
    TerminalCharset charset;
    std::string typed, decoded;
  };
  // A4 and BD are € and œ in Latin-9 but ¤ and ½ in Latin-1, so that row tells the two sets apart.
  // E3 is "c" (63) with the high bit set.
  const Case cases[] = {
      {TerminalCharset::kLatin1, "caf\xe9", "café"},
      {TerminalCharset::kLatin9, "\xa4 \xbd", "€ œ"},
      {TerminalCharset::kLatin1, "\x1b[A\x83", "\x1b[A\x83"},  // sequences and C1 bytes as they came
      {TerminalCharset::kUtf8, "caf\xc3\xa9", "caf\xc3\xa9"},
      {TerminalCharset::kAscii, "\xe3", "\xe3"},  // an 8-bit meta key stays one
  };
  for (const Case& c : cases) {
    std::string out;
    GlyphEncoder(c.charset, "").AppendInput(out, c.typed);
    EXPECT_EQ(out, c.decoded) << CharsetName(c.charset);
  }
  // Plain text is not held to a cell's columns: the dash becomes two characters here, and 漢 below
  // a single "?", where a cell would give "? ".
  EXPECT_EQ(GlyphEncoder(TerminalCharset::kLatin1, "").PlainText("Café — “ok”\n"), "Caf\xe9 -- \"ok\"\n");
  EXPECT_EQ(GlyphEncoder(TerminalCharset::kAscii, "").PlainText("Naïve 漢"), "Naive ?");
}

}  // namespace
}  // namespace bindery
