// Turning a stored line into text, and the run-element reader and column
// widths the screen renderer shares, so that a line measures the same
// everywhere.
#ifndef BINDERY_BOOK_DECODER_H_
#define BINDERY_BOOK_DECODER_H_

#include <cstdint>
#include <string>

#include "book/book_image.h"

namespace bindery {

enum class LineKind { kPlain, kAttributedRun, kUnattributedRun };

inline bool IsRunLine(LineKind k) { return k != LineKind::kPlain; }

struct RunElement {
  uint8_t attr = 0;
  uint8_t ch = 0;
  uint8_t count = 0;
  int bytes = 0;  // stored bytes the element took (0 at the line end)
};

// Reads one element at p (inside a run line body) and advances p past it.
// At the carriage return (or the block's end) nothing is read: bytes is 0.
// An unattributed element gets normal_attr.
RunElement ReadRunElement(const uint8_t*& p, const uint8_t* limit, bool attributed, uint8_t normal_attr);

// Decodes book line n (1..LineCount) into `out` (cleared first, at most 255
// characters); a line above LineCount decodes to "". keep_codes false drops
// the colour codes.
LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out);
std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind = nullptr);

// Screen columns one stored byte of a plain line takes (not run elements).
int ColumnWidth(const Book& book, uint8_t b, bool verbatim);

}  // namespace bindery

#endif  // BINDERY_BOOK_DECODER_H_
