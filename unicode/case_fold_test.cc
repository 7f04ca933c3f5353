#include "unicode/case_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unicode/test_data.h"

namespace bindery {
namespace {

using testing::Hex;

// Every mapping of CaseFolding.txt of status C or F holds; S and T (the
// simple and the Turkic alternatives) are not used.
TEST(CaseFold, EveryFullFoldingOfTheDatabase) {
  const std::vector<std::string> lines =
      testing::ReadUnicodeTestFile(std::string(BINDERY_UNICODE_DATA_DIR) + "/CaseFolding.txt");
  int checked = 0;
  for (const std::string& raw : lines) {
    const std::string line = raw.substr(0, raw.find('#'));
    std::vector<std::string> f;
    for (size_t at = 0, semi; (semi = line.find(';', at)) != std::string::npos; at = semi + 1) {
      f.push_back(line.substr(at, semi - at));
    }
    if (f.size() < 3) continue;
    const std::string status = f[1].substr(f[1].find_first_not_of(' '));
    if (status != "C" && status != "F") continue;
    EXPECT_EQ(Hex(CaseFold(testing::Utf8OfHex(f[0]))), Hex(testing::Utf8OfHex(f[2]))) << raw;
    ++checked;
  }
  EXPECT_GT(checked, 1400);
}

TEST(CaseFold, Text) {
  struct Case {
    std::string text, folded;
  };
  const Case cases[] = {
      {"Stra\xC3\x9F" "e", "strasse"},                                 // ß folds to ss
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // ΟΔΟΣ: οδοσ
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // final sigma too
      {"\xC4\xB0", "i\xCC\x87"},                                       // İ: i and a dot above, not Turkish ı
      {"\xE2\x84\xAA", "k"},                                           // Kelvin sign
      {"\xEF\xAC\x81", "fi"},                                          // ﬁ ligature
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},  // Москва
      {"ABC\xFF", "abc\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(CaseFold(c.text)), Hex(c.folded)) << c.text;
}

}  // namespace
}  // namespace bindery
