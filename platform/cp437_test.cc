#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace bindery {
namespace {

TEST(Cp437, GlyphsOfControlCodesLinesAndTheUpperHalf) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},     {0x01, U'\u263A'}, {0x15, U'\u00A7'}, {0x18, U'\u2191'},
      {0x1B, U'\u2190'}, {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteButZeroHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t g = Cp437ToUnicode(uint8_t(b));
    EXPECT_GE(g, U' ') << b;  // nothing the terminal would take as a control code
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << b;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 255u);  // byte 32 shares the space with byte 0
}

TEST(Cp437, Utf8OfMixedBytes) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x01" "A\xB3\xDB\xFF", 5)),
            "\xE2\x98\xBA" "A" "\xE2\x94\x82" "\xE2\x96\x88" "\xC2\xA0");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Cp437, UnicodeBackToBytes) {
  EXPECT_EQ(UnicodeToCp437(U'a'), uint8_t('a'));
  EXPECT_EQ(UnicodeToCp437(U'\u2502'), uint8_t(0xB3));
  EXPECT_EQ(UnicodeToCp437(U'\u00E9'), uint8_t(0x82));
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign is not in the set
  for (int b = 128; b < 256; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(uint8_t(b))), uint8_t(b)) << b;
}

// Whatever the character, text never stores a byte that a line, a file or a
// printer would take for a control code.
TEST(Cp437, NoCharacterOfTextBecomesAControlByte) {
  for (char32_t c = 0; c < 0x30000; ++c) {
    const char* form = BookTextForm(c);
    if (form == nullptr) continue;
    for (const char* p = form; *p; ++p) {
      const uint8_t b = uint8_t(*p);
      ASSERT_TRUE(b >= 32 || b == 20 || b == 21) << "U+" << std::hex << unsigned(c) << " gives byte " << int(b);
    }
  }
  // Every character of the set's upper half is its own byte; the no-break
  // space reads as a space.
  for (int b = 128; b < 255; ++b) EXPECT_STREQ(BookTextForm(Cp437ToUnicode(uint8_t(b))), std::string(1, char(b)).c_str()) << b;
  EXPECT_STREQ(BookTextForm(0xA0), " ");
  // Every glyph of the set has a form, those of the control range too.
  for (int b = 1; b < 32; ++b) EXPECT_NE(BookTextForm(Cp437ToUnicode(uint8_t(b))), nullptr) << b;
  // Controls and characters outside the set have none.
  for (char32_t c : {U'\t', U'\n', U'\x1B', U'\x7F', U'\x85', U'\u2603', U'\U0001F600'}) EXPECT_EQ(BookTextForm(c), nullptr);
}

// HELP.DOC is shown as a manuscript's text would be stored.
TEST(Cp437, TextFromOutsideIsShownAsAManuscriptWouldBe) {
  EXPECT_EQ(Utf8ToCp437Shown("a\tb \xE2\x80\xA2 \xE2\x86\x90 \xE2\x82\xAC \x1B[0m \xE2\x98\x83 \xFF"),
            "a\tb \xF9 <- EUR ?[0m ? ?");
}

// Text with characters the set lacks, for a book forced into it or a printer:
// today's forms where they exist, else base letters and plain spellings.
TEST(Cp437, StandInsForWhatTheSetLacks) {
  struct Case {
    const char* text;
    std::string cp437;
  };
  const Case cases[] = {
      {"Jagiełło, São, À, Ørsted, Mișu, Işık", "Jagiello, Sao, A, Orsted, Misu, Isik"},
      {"café Cafe\u0301", "caf\x82 Caf\x82"},                          // the set's own é, composed first
      {"\u2501\u2503\u250F", "\xCD\xBA\xC9"},                        // heavy lines as the set's double ones
      {"\u2705 \u27A1 \u2713", "[x] -> \xFB"},                         // a tick keeps today's form
      {"\u201Cso\u201D \u2014 \u2026", "\"so\" -- ..."},               // typography as today
      {"a\uFE0Eb\u200Bc\td\n", "abc\td\n"},
      {"\u65E5\u672C \U0001F600", "?? ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437StandIns(c.text), c.cp437) << c.text;
}

}  // namespace
}  // namespace bindery
