// Turning a stored line into text: what search, sending to a file, printing
// and the program menu read of a line.
#ifndef BINDERY_BOOK_DECODER_H_
#define BINDERY_BOOK_DECODER_H_

#include <string>

#include "book/book_image.h"
#include "book/line_walker.h"

namespace bindery {

// Decodes book line n (1..LineCount) into `out` (cleared first, at most 255
// characters); a line above LineCount decodes to "". keep_codes false drops
// the colour codes. A tab is eight blanks; a run line gives its characters,
// those of the control range as blanks, since they would mean something
// else to every consumer of the text (files, printers, search).
LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out);
std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind = nullptr);

}  // namespace bindery

#endif  // BINDERY_BOOK_DECODER_H_
