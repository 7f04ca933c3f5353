// Books for the menu tests: numbered lines and sections whose names show
// their padding. A test pads them to one width with PadSectionNames, as
// start-up does.
#ifndef BINDERY_TESTS_MENU_TEST_BOOKS_H_
#define BINDERY_TESTS_MENU_TEST_BOOKS_H_

#include <string>

#include "book/book_image.h"
#include "tests/test_support.h"

namespace bindery::testing {

// n sections "Part k" of the given width (odd ones filled with dots, so that
// the padding is visible), section k starting at line 5k, in a 400-line book.
inline RawBook BookWithSections(int n, int width = 10) {
  RawBook rb;
  rb.lines = NumberedLines(400);
  for (int k = 1; k <= n; ++k) {
    std::string name = "Part " + std::to_string(k);
    name.resize(size_t(width), k % 2 ? '.' : ' ');
    rb.sections.push_back({name, 5 * k});
  }
  return rb;
}

// A Unicode book of n sections in three levels, ten lines each: section k
// starts at line 10k - 9; every tenth from the first is a chapter (level 1,
// "Część k — Żółć"), the second and sixth of each ten are level 2 ("第k節
// 東京", wide characters), the rest level 3 ("Café k").
inline int LevelOfSection(int k) {
  const int d = k % 10;
  return d == 1 ? 1 : d == 2 || d == 6 ? 2 : 3;
}
inline std::string NameOfSection(int k) {
  const int level = LevelOfSection(k);
  const std::string n = std::to_string(k);
  return level == 1 ? "Część " + n + " — Żółć" : level == 2 ? "第" + n + "節 東京" : "Café " + n;
}
inline RawBook UnicodeBookWithLevels(int n) {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.lines = NumberedLines(10 * n);
  for (int k = 1; k <= n; ++k) {
    rb.sections.push_back({NameOfSection(k), 10 * k - 9});
    rb.section_levels.push_back(LevelOfSection(k));
  }
  return rb;
}

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_MENU_TEST_BOOKS_H_
