// Books for the menu tests: sections whose names are padded to one width, as
// start-up leaves them.
#ifndef BINDERY_MENUS_MENU_TEST_BOOKS_H_
#define BINDERY_MENUS_MENU_TEST_BOOKS_H_

#include <algorithm>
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

// Trailing blanks removed, every name padded to the longest.
inline void PadSectionNames(Reader& r) {
  size_t width = 0;
  for (int k = 1; k <= r.book.SectionCount(); ++k) {
    std::string name = r.book.SectionName(k);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    r.book.SetSectionName(k, name);
    width = std::max(width, name.size());
  }
  for (int k = 1; k <= r.book.SectionCount(); ++k) {
    std::string name = r.book.SectionName(k);
    name.resize(width, ' ');
    r.book.SetSectionName(k, name);
  }
  r.menu.section_name_width = uint8_t(width);
}

}  // namespace bindery::testing

#endif  // BINDERY_MENUS_MENU_TEST_BOOKS_H_
