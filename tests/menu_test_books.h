// Books for the menu tests: numbered lines and sections whose names show
// their padding. A test pads them to one width with PadSectionNames, as
// start-up does.
#ifndef BINDERY_TESTS_MENU_TEST_BOOKS_H_
#define BINDERY_TESTS_MENU_TEST_BOOKS_H_

#include <string>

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

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_MENU_TEST_BOOKS_H_
