// Turning a stored line into text: what search, sending to a file, printing
// and the program menu read of a line, in UTF-8 whatever the book's layout.
#ifndef BINDERY_BOOK_DECODER_H_
#define BINDERY_BOOK_DECODER_H_

#include <string>

#include "book/book_image.h"
#include "book/line_walker.h"

namespace bindery {

// A printed page starts at a decoded line that begins with this byte, in
// every layout (the page-break character of a code page 437 book becomes it).
inline constexpr uint8_t kDecodedPageBreak = kUnicodePageBreak;

// Decodes book line n (1..LineCount) into `out` (cleared first; a code page
// 437 line gives at most 255 characters); a line above LineCount decodes to
// "". The text is UTF-8: a code page 437 book's bytes become their glyphs,
// those of the control range too. keep_codes false drops the colour codes;
// they and the form feed are the only bytes below 32 the text holds, beside
// kDecodedPageBreak. A tab is eight blanks; a run line gives its characters,
// those of the control range as blanks, since they would mean something
// else to every consumer of the text (files, printers, search).
LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out);
std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind = nullptr);

}  // namespace bindery

#endif  // BINDERY_BOOK_DECODER_H_
