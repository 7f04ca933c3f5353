/*
 * Works out the last book line the window shows.
 */
#include "viewer/reader.h"

#include <algorithm>

namespace bindery {

int Reader::BottomLine() const {
  // Two rows hold bars: 1 + 25 - 3 = 23.
  int last = int(view.top_line) + int(view.screen_rows) - 3;
  return std::min(last, book.LineCount());
}

}  // namespace bindery
