// The text of stored lines as it is built: book bytes (code page 437) with
// the colour codes that switch emphasis on and off, and the columns such a
// text takes on screen. Every part of the layout measures text with
// VisibleWidth, so what a column is has one definition.
#ifndef BINDERY_BUILDER_TEXT_BOOK_TEXT_H_
#define BINDERY_BUILDER_TEXT_BOOK_TEXT_H_

#include <string>
#include <string_view>

#include "book/book_image.h"

namespace bindery {

// The colour codes of stored plain lines as characters of the text being
// built: open emphasis 1, 2, 3 and their closers.
inline constexpr char kStrongOn = char(kEmphasis1On), kStrongOff = char(kEmphasis1Off);
inline constexpr char kEmphasisOn = char(kEmphasis2On), kEmphasisOff = char(kEmphasis2Off);
inline constexpr char kUnderlineOn = char(kEmphasis3On), kUnderlineOff = char(kEmphasis3Off);

// The closer of an opening colour code (0 for anything else).
char CloserOf(char open);
// Columns a stretch of book bytes takes on screen (colour codes take none).
int VisibleWidth(std::string_view book_bytes);
std::string StripColourCodes(std::string_view book_bytes);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_BOOK_TEXT_H_
