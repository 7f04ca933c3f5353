#include "unicode/grapheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unicode/test_data.h"

namespace bindery {
namespace {

std::vector<size_t> Boundaries(std::string_view text) {
  std::vector<size_t> out;
  for (size_t i = 0; i < text.size();) out.push_back(i = NextGraphemeBoundary(text, i));
  return out;
}

// Every line of the official test: "÷ 0020 × 0308 ÷ 0020 ÷", a break (÷) or
// none (×) between the code points.
TEST(Grapheme, OfficialBreakTest) {
  const std::vector<std::string> lines =
      testing::ReadUnicodeTestFile(std::string(BINDERY_UNICODE_DATA_DIR) + "/auxiliary/GraphemeBreakTest.txt");
  int checked = 0;
  for (const std::string& raw : lines) {
    const std::string line = raw.substr(0, raw.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::string text;
    std::vector<size_t> expected;
    size_t i = 0;
    while (i < line.size()) {
      if (line.compare(i, 2, "\xC3\xB7") == 0) {  // ÷
        if (!text.empty()) expected.push_back(text.size());
        i += 2;
      } else if (line.compare(i, 2, "\xC3\x97") == 0) {  // ×
        i += 2;
      } else if (std::isxdigit(static_cast<unsigned char>(line[i]))) {
        size_t end = i;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
        text += testing::Utf8OfHex(line.substr(i, end - i));
        i = end;
      } else {
        ++i;
      }
    }
    EXPECT_EQ(Boundaries(text), expected) << raw;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(Grapheme, ClustersAsReadersSeeThem) {
  struct Case {
    std::string text;
    std::vector<size_t> boundaries;
  };
  const Case cases[] = {
      {"ab", {1, 2}},
      {"a\r\nb", {1, 3, 4}},
      {"e\xCC\x81x", {3, 4}},                                             // e + combining acute
      {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", {9}},                      // conjoining jamo: one syllable
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9", {8, 12}},      // a flag, then half of one
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {8, 9}},                      // thumbs up, skin tone
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", {11}},             // two emoji joined by ZWJ
      {"a\xE2\x80\x8D\xF0\x9F\x91\xA9", {4, 8}},                          // ZWJ after a letter joins nothing after
      {"a\xFF\xCC\x81", {1, 2, 4}},                                       // a bad byte is a cluster of its own
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Boundaries(c.text), c.boundaries) << testing::Hex(c.text);
}

}  // namespace
}  // namespace bindery
