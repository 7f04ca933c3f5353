// The bind step's last stage: a Manuscript becomes the payload of a book
// (the two text blocks, the header and the dictionary, 166,880 bytes).
//
// The writer chooses the page-break character (one the text never uses,
// '~' when it can) and the dictionary, codes every line, fills the first
// text block as far as it goes and the second after it, and fills every
// header field; unassigned header bytes get the filler 0x49, reserved
// fields zero, unused block bytes spaces. A manuscript the format cannot hold
// is refused with a diagnostic that names the limit and by how much it is
// exceeded; then no payload is produced.
#ifndef BINDERY_BUILDER_IMAGE_WRITER_H_
#define BINDERY_BUILDER_IMAGE_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "builder/book_report.h"
#include "builder/manuscript.h"

namespace bindery {

inline constexpr uint8_t kHeaderFiller = 0x49;

// How the coded lines fill the two text blocks: known once every line is
// coded, whether or not they fit.
struct BookFit {
  bool known = false;
  long stored_bytes = 0;  // the stored lines with their line ends
  long bytes_left = 0;    // room for more lines after the last; negative: the bytes too many
  int first_unfit_source_line = 0;  // the manuscript line from which on the lines do not fit; 0 when they do
};

struct ImageResult {
  std::vector<uint8_t> payload;  // kPayloadSize bytes when the build succeeded
  BookStatistics stats;
  uint8_t page_break_char = 0;
  BookFit fit;
};

// file_name is used in diagnostics only. Returns false when any error was
// found (every one is reported, not only the first).
bool WriteImage(const Manuscript& manuscript, const std::string& file_name, ImageResult& out,
                std::vector<Diagnostic>& diagnostics);

// A byte for PageBreakChar that none of the lines uses: '~' first, then
// rarely used glyphs. 0 when every candidate is taken.
uint8_t ChoosePageBreakChar(const std::vector<const ManuscriptLine*>& lines);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_WRITER_H_
