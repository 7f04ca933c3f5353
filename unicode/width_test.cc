#include "unicode/width.h"

#include <gtest/gtest.h>

#include <string>

#include "unicode/test_data.h"

namespace bindery {
namespace {

TEST(Width, OfCodePoints) {
  struct Case {
    char32_t c;
    int width;
  };
  const Case cases[] = {
      {U'a', 1},        {U' ', 1},        {U'é', 1},       {U'Ω', 1},       {U'─', 1},
      {U'\t', -1},      {U'\x7F', -1},    {0x85, -1},      {0x2028, -1},    // controls, separators
      {0x0301, 0},      {0x20DD, 0},      {0x200B, 0},     {0x00AD, 0},     // marks, zero-width, soft hyphen
      {0xFE0F, 0},      {0x200D, 0},      {0xE0041, 0},    {0x1160, 0},     // selectors, ZWJ, tags, jamo vowel
      {0x11A8, 0},      {0x1100, 2},      {0x115F, 2},     {0xAC00, 2},     // Hangul
      {U'日', 2},       {U'あ', 2},       {U'Ａ', 2},      {0x3000, 2},     // CJK, kana, fullwidth
      {0x1F600, 2},     {0x2705, 2},      {0x3400, 2},     {0x2A6E0, 2},    // emoji, reserved CJK stays wide
      {0x2764, 1},      {0x1F1EB, 1},     {0xFF61, 1},     {0xE000, 1},     // text-style emoji, halfwidth, private use
      {0x50000, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePointWidth(c.c), c.width) << std::hex << unsigned(c.c);
}

TEST(Width, OfGraphemeClustersAsTerminalsDrawThem) {
  struct Case {
    std::string cluster;
    int width;
  };
  const Case cases[] = {
      {"a", 1},
      {"e\u0301", 1},                                        // letter and mark
      {"\u1100\u1161\u11A8", 2},                             // conjoining jamo
      {"\u2764", 1},      {"\u2764\uFE0F", 2},               // a heart, as text and as emoji
      {"1\uFE0F\u20E3", 2},                                  // keycap
      {"\U0001F1EB\U0001F1F7", 2},                           // a flag
      {"\U0001F44D\U0001F3FD", 2},  {"\u261D\U0001F3FD", 2}, // skin tones, on a wide and a narrow base
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},     // family
      {"\U0001F3F3\uFE0F\u200D\U0001F308", 2},               // rainbow flag
      {"\u0301", 0},                                         // a mark alone
      {"\r\n", -1},       {"\x1B", -1},
      {"\xFF", 1},                                           // shows as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(GraphemeWidth(c.cluster), c.width) << testing::Hex(c.cluster);
}

TEST(Width, OfText) {
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextWidth("Jagiełło"), 8);
  EXPECT_EQ(TextWidth("Cafe\u0301 noir"), 9);
  EXPECT_EQ(TextWidth("日本語 and English"), 18);
  EXPECT_EQ(TextWidth("ok \u2705 \U0001F1EB\U0001F1F7"), 8);
  EXPECT_EQ(TextWidth("tab\there\n"), 7);  // controls count nothing
  EXPECT_EQ(TextWidth("a\xFF" "b"), 3);
}

}  // namespace
}  // namespace bindery
