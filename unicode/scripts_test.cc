#include "unicode/scripts.h"

#include <gtest/gtest.h>

namespace bindery {
namespace {

TEST(Scripts, RightToLeftAndHangul) {
  struct Case {
    char32_t c;
    bool right_to_left, hangul;
  };
  const Case cases[] = {
      {U'a', false, false},   {U'é', false, false},  {U'Ж', false, false},  {U'日', false, false},
      {U'א', true, false},    {U'ש', true, false},   {U'ب', true, false},   {0x0710, true, false},  // Syriac
      {0x0660, false, false},  // an Arabic-Indic digit is a number, not a letter of the direction
      {0xFB1D, true, false},  {0xFE70, true, false},                                             // presentation forms
      {U'한', false, true},   {0x1100, false, true}, {0x1161, false, true}, {0x11A8, false, true},
      {0x3131, false, false},  // a compatibility jamo stands alone, as a letter of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRightToLeft(c.c), c.right_to_left) << std::hex << unsigned(c.c);
    EXPECT_EQ(IsHangul(c.c), c.hangul) << std::hex << unsigned(c.c);
  }
}

}  // namespace
}  // namespace bindery
