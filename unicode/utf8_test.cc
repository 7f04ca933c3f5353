#include "unicode/utf8.h"

#include <gtest/gtest.h>

namespace bindery {
namespace {

TEST(Utf8, DecodesEveryLengthAndRejectsWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    size_t length;  // 0: not UTF-8
    char32_t c;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x82\xAC", 3, U'\u20AC'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"\xEF\xBF\xBD", 3, U'\uFFFD'},
      {"\xC0\x80", 0, 0},              // overlong NUL
      {"\xC1\xBF", 0, 0},              // overlong 7F
      {"\xE0\x80\xAF", 0, 0},          // overlong '/'
      {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong U+FFFF
      {"\xED\xA0\x80", 0, 0},          // surrogate D800
      {"\xED\xBF\xBF", 0, 0},          // surrogate DFFF
      {"\xF4\x90\x80\x80", 0, 0},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", 0, 0},  // five-byte form
      {"\x80", 0, 0},                  // stray continuation
      {"\xC3", 0, 0},                  // cut short by the end
      {"\xE2\x82", 0, 0},
      {"\xC3(", 0, 0},                 // continuation missing
      {"\xE2\x28\xA1", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t decoded = 0;
    const size_t n = DecodeUtf8(c.bytes, 0, decoded);
    EXPECT_EQ(n, c.length) << ::testing::PrintToString(c.bytes);
    if (c.length != 0) {
      EXPECT_EQ(decoded, c.c) << ::testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(IsValidUtf8(c.bytes), c.length != 0) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EveryScalarValueRoundTrips) {
  std::string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s;
    AppendUtf8(s, c);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(s, 0, back), s.size()) << std::hex << unsigned(c);
    ASSERT_EQ(back, c);
    all += s;
  }
  EXPECT_TRUE(IsValidUtf8(all));
}

// Validation skips ASCII in words of eight; a bad byte is found wherever it
// falls in or after one.
TEST(Utf8, ValidationFindsABadByteAtAnyPlace) {
  for (size_t at = 0; at < 20; ++at) {
    std::string text(20, 'a');
    EXPECT_TRUE(IsValidUtf8(text));
    text[at] = '\xFF';
    EXPECT_FALSE(IsValidUtf8(text)) << at;
    text[at] = '\xC3';
    EXPECT_FALSE(IsValidUtf8(text.substr(0, at + 1))) << at;  // cut short
    text.insert(at + 1, "\xA9");
    EXPECT_TRUE(IsValidUtf8(text)) << at;
  }
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(Utf8, Utf16FromUtf8PairsWhatLiesPastTheBasicPlane) {
  EXPECT_EQ(Utf16FromUtf8("a\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0x6771, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16FromUtf8("x\xFFy"), (std::u16string{u'x', 0xFFFD, u'y'}));
}

}  // namespace
}  // namespace bindery
