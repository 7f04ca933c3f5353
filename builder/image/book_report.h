// What a bound book holds and how well it is packed: used by `bindery info`
// and for the statistics of a build, from the stored bytes themselves, so
// both report the same figures, in each layout.
#ifndef BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_
#define BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_

#include <string>

#include "book/book_image.h"

namespace bindery {

struct BookStatistics {
  int book_lines = 0;
  int backdrop_lines = 0;
  int verbatim_lines = 0;
  int run_lines = 0;
  long block_used[2] = {0, 0};  // classic: bytes of each text block holding lines
  long text_area_used = 0;      // large: the bytes of its text area
  int prose_lines = 0;          // Unicode: the lines of paragraphs a reader may fill again
  // Book lines only, each line end counted as one byte: the text as the
  // lines hold it (a dictionary byte as its entry, a tab as one byte, a run
  // element as its count) and the bytes stored for it (in a Unicode book the
  // compressed blocks, their index and the dictionary).
  long text_bytes = 0;
  long stored_bytes = 0;
  double Ratio() const { return text_bytes == 0 ? 0.0 : double(stored_bytes) / double(text_bytes); }
};

BookStatistics MeasureBook(const Book& book);

// The report `bindery info` prints: header fields, sections with their first
// lines (and in a Unicode book their levels), block use, sizes and ratio, the
// dictionary. UTF-8.
std::string DescribeBook(const Book& book);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_
