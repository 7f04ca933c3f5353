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
  // element as its count) and the bytes stored for it.
  long text_bytes = 0;
  long stored_bytes = 0;
  double Ratio() const { return text_bytes == 0 ? 0.0 : double(stored_bytes) / double(text_bytes); }
};

BookStatistics MeasureBook(const Book& book);

// The report `bindery info` prints: header fields, sections with their first
// lines, block use, sizes and ratio, the dictionary. UTF-8.
std::string DescribeBook(const Book& book);

// ---- the Unicode layout ----

// Book lines, backdrop lines, run lines, paragraph lines; the text the book
// lines hold (as MeasureBook counts it: each line end one byte, a kind, a
// lead's length and the marks of where a line may break none) and the bytes
// the book keeps for it: the compressed blocks, their index and the
// dictionary. `book` holds a Unicode payload.
BookStatistics MeasureUnicodeBook(const Book& book);

// The report `bindery info` prints for a Unicode book: the settings, the
// sections with their levels, the lines, the blocks, the dictionary, the
// sizes and the ratio.
std::string DescribeUnicodeBook(const Book& book);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_
