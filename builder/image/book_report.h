// What a bound book holds and how well it is packed: used by `bindery info`
// and for the statistics of a build, from the stored bytes themselves, so
// both report the same figures. A book in the Unicode layout
// (book/unicode_image.h) is loaded here too, for the tool.
#ifndef BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_
#define BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"
#include "book/unicode_image.h"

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

// The largest payload the trailer's 32-bit length names.
inline constexpr uint64_t kMaxUnicodePayloadBytes = 0xFFFFFFFFu;

// A Unicode book's payload and its parts.
struct UnicodeBookFile {
  std::vector<uint8_t> payload;
  std::optional<UnicodeImage> image;
  std::string error;  // why there is no book, starting with the name
};

// The book at the end of a file's bytes, which its trailer says is in the
// Unicode layout: the checksum and the parts checked.
UnicodeBookFile LoadUnicodeBook(const std::vector<uint8_t>& file_bytes, const std::string& name);

// Book lines, backdrop lines, run lines, paragraph lines; the text the book
// lines hold (each line end one byte, a kind, a lead's length and the marks
// of where a line may break none) and the bytes the book keeps for it: the
// compressed blocks, their index and the dictionary.
BookStatistics MeasureUnicodeBook(const UnicodeImage& image, const uint8_t* payload);

// A stored line's text as a reader shows it, in UTF-8: the kind, the lead's
// length, the colour codes and the break marks dropped, a picture's cells as
// their characters, a tab as eight blanks, a form feed as one; with
// `hidden`, the "-C-" and "[X...]" markers at its start are kept.
std::string UnicodeLineText(std::string_view stored, bool hidden);

// The report `bindery info` prints: the settings, the sections with their
// levels, the lines, the blocks, the dictionary, the sizes and the ratio.
std::string DescribeUnicodeBook(const UnicodeImage& image, const uint8_t* payload);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_BOOK_REPORT_H_
