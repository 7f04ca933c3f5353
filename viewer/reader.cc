/*
 * Finds the last book line in view.
 */
#include "viewer/reader.h"

#include <algorithm>

namespace bindery {

// Two rows are bars, so top 1 of 25 rows gives 23.
uint16_t Reader::BottomLine() const {
  int last = int(view.top_line) + int(view.screen_rows) - 3;
  return uint16_t(std::min(last, int(book.LineCount())));
}

}  // namespace bindery
