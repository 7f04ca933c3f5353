#include "unicode/normalize.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "unicode/test_data.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

using testing::Hex;

// NormalizationTest.txt: each line "c1;c2;c3;c4;c5;" with c2 = NFC and c3 =
// NFD of c1..c3, c4 = NFC and c5 = NFD of c4 and c5 (the compatibility forms
// are not ours). Every code point that Part 1 does not list is its own NFC
// and NFD.
TEST(Normalize, OfficialNormalizationTest) {
  const std::vector<std::string> lines = testing::ReadUnicodeTestFile(BINDERY_NORMALIZATION_TEST);
  std::set<char32_t> part1;
  bool in_part1 = false;
  int checked = 0;
  for (const std::string& raw : lines) {
    if (raw.rfind("@Part", 0) == 0) {
      in_part1 = raw.rfind("@Part1", 0) == 0;
      continue;
    }
    const std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> c;
    for (size_t at = 0, semi; (semi = line.find(';', at)) != std::string::npos; at = semi + 1) {
      c.push_back(testing::Utf8OfHex(line.substr(at, semi - at)));
    }
    if (c.size() < 5) continue;
    if (in_part1) {
      char32_t cp = 0;
      DecodeUtf8(c[0], 0, cp);
      part1.insert(cp);
    }
    for (int k : {0, 1, 2}) {
      EXPECT_EQ(Hex(ToNfc(c[size_t(k)])), Hex(c[1])) << raw;
      EXPECT_EQ(Hex(ToNfd(c[size_t(k)])), Hex(c[2])) << raw;
    }
    for (int k : {3, 4}) {
      EXPECT_EQ(Hex(ToNfc(c[size_t(k)])), Hex(c[3])) << raw;
      EXPECT_EQ(Hex(ToNfd(c[size_t(k)])), Hex(c[4])) << raw;
    }
    ++checked;
  }
  EXPECT_GT(checked, 15000);
  ASSERT_GT(part1.size(), 1000u);
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || part1.count(cp)) continue;
    std::string s;
    AppendUtf8(s, cp);
    ASSERT_EQ(ToNfc(s), s) << Hex(s);
    ASSERT_EQ(ToNfd(s), s) << Hex(s);
  }
}

// The test file holds single sequences; text holds many in a row, and the
// quick path copies what needs no work between them.
TEST(Normalize, SequencesInRunningText) {
  const std::string composed = "Caf\xC3\xA9 \xEA\xB0\x81 \xE1\xB8\x8C\xCC\x87!";           // Café 각 Ḍ̇!
  const std::string decomposed = "Cafe\xCC\x81 \xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 D\xCC\xA3\xCC\x87!";
  EXPECT_EQ(Hex(ToNfc(decomposed)), Hex(composed));
  EXPECT_EQ(Hex(ToNfd(composed)), Hex(decomposed));
  EXPECT_EQ(ToNfc(composed), composed);
  // Marks in the wrong order are put in canonical order (dot below, class
  // 220, before acute, 230), and compose where they can.
  EXPECT_EQ(Hex(ToNfd("a\xCC\x81\xCC\xA3")), "0061 0323 0301");
  EXPECT_EQ(Hex(ToNfc("a\xCC\x81\xCC\xA3")), "1EA1 0301");
  // A mark at the very start has nothing to compose with; bad bytes become
  // U+FFFD.
  EXPECT_EQ(Hex(ToNfc("\xCC\x81" "e")), "0301 0065");
  EXPECT_EQ(Hex(ToNfc("e\xFF\xCC\x81")), "0065 FFFD 0301");
  EXPECT_EQ(Hex(ToNfd("\xC3\xA9\x80")), "0065 0301 FFFD");
  EXPECT_EQ(ToNfc(""), "");
}

}  // namespace
}  // namespace bindery
