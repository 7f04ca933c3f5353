// The bind step's last stage: a Manuscript becomes the payload of a book,
// in the classic layout (the two text blocks, the header and the dictionary,
// 166,880 bytes) when the book fits it, else in the large one (the header,
// the dictionary, a 32-bit line index and the text area).
//
// The writer chooses the page-break character (one the text never uses,
// '~' when it can) and the dictionary, codes every line, places the lines
// (classic: the first text block as far as it goes, the second after it;
// large: one after the other), and fills every header field; unassigned
// header bytes get the filler 0x49, reserved fields and the classic line
// index of a large book zero, unused block bytes spaces. A manuscript the format cannot hold
// is refused with a diagnostic that names the limit and by how much it is
// exceeded; then no payload is produced.
#ifndef BINDERY_BUILDER_IMAGE_IMAGE_WRITER_H_
#define BINDERY_BUILDER_IMAGE_IMAGE_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/image/book_report.h"
#include "builder/text/manuscript.h"

namespace bindery {

inline constexpr uint8_t kHeaderFiller = 0x49;

// How the coded lines fill the layout's room for them: known once every line
// is coded, whether or not they fit.
struct BookFit {
  bool known = false;
  long stored_bytes = 0;  // the stored lines with their line ends
  long bytes_left = 0;    // room for more lines after the last; negative: the bytes too many
  int first_unfit_source_line = 0;  // the manuscript line from which on the lines do not fit; 0 when they do
};

struct ImageResult {
  ImageLayout layout = ImageLayout::kClassic;  // the one the payload has (or the one that was tried)
  std::vector<uint8_t> payload;  // the payload when the build succeeded
  BookStatistics stats;
  uint8_t page_break_char = 0;
  BookFit fit;
};

// file_name is used in diagnostics only. Returns false when any error was
// found (every one is reported, not only the first). `layout` forces one;
// without it the classic layout is taken when the book fits it (every line
// number and byte within its limits), the large one otherwise.
bool WriteImage(const Manuscript& manuscript, const std::string& file_name, ImageResult& out,
                std::vector<Diagnostic>& diagnostics, std::optional<ImageLayout> layout = std::nullopt);

// The 128 dictionary entries WriteImage chooses for these lines (the book's
// and the backdrop's), searched on a sample of the plain ones
// (DictionarySample in dictionary_builder.h).
std::vector<std::string> ChooseBookDictionary(const std::vector<const ManuscriptLine*>& lines,
                                              uint8_t page_break_char);

// A byte for PageBreakChar that none of the lines uses: '~' first, then
// rarely used glyphs. 0 when every candidate is taken.
uint8_t ChoosePageBreakChar(const std::vector<const ManuscriptLine*>& lines);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_IMAGE_WRITER_H_
