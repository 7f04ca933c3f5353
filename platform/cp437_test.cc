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

}  // namespace
}  // namespace bindery
