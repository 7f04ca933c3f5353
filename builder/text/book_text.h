// The text of stored lines as it is built: book characters with the colour
// codes that switch emphasis on and off, and the columns such a text takes on
// screen. Every part of the layout measures text with VisibleWidth, so what a
// column is has one definition.
//
// A book's characters are code page 437 bytes (the classic and large layouts,
// one column each) or UTF-8 (the Unicode layout, each grapheme cluster as
// wide as a terminal draws it). The control bytes are the same in both.
#ifndef BINDERY_BUILDER_TEXT_BOOK_TEXT_H_
#define BINDERY_BUILDER_TEXT_BOOK_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book_image.h"

namespace bindery {

// The character set the text of a book is built in.
enum class BookEncoding : uint8_t {
  kCp437,  // the classic and large layouts
  kUtf8,   // the Unicode layout: UTF-8 in NFC
};

// The colour codes of stored plain lines as characters of the text being
// built: open emphasis 1, 2, 3 and their closers.
inline constexpr char kStrongOn = char(kEmphasis1On), kStrongOff = char(kEmphasis1Off);
inline constexpr char kEmphasisOn = char(kEmphasis2On), kEmphasisOff = char(kEmphasis2Off);
inline constexpr char kUnderlineOn = char(kEmphasis3On), kUnderlineOff = char(kEmphasis3Off);

// Where a link's words start and end in a Unicode book's text as the
// readers build it. They take no column, the filling treats them as it
// treats colour codes, and the block layout takes them out of every line
// it lays, noting where they stood (BlockLayout::laid_links): no stored
// line holds them. Code page 437 text never gets them, since there the
// same bytes are glyphs.
inline constexpr char kLinkStart = '\x0E', kLinkEnd = '\x0F';
inline bool IsLinkMark(char c) { return c == kLinkStart || c == kLinkEnd; }
std::string StripLinkMarks(std::string_view text);

// The closer of an opening colour code (0 for anything else).
char CloserOf(char open);
// Bytes that take no column in a Unicode line beyond the colour codes: the
// marks of where a line may and may not break (unicode_image.h).
bool IsUnicodeMark(uint8_t b);
// Columns a stretch of book text takes on screen (colour codes and break
// marks take none; a tab or a form feed, as the readers store them after
// expanding tabs, one).
int VisibleWidth(std::string_view text, BookEncoding encoding);
std::string StripColourCodes(std::string_view text);

// The last character of UTF-8 text that is no code (0 when there is none),
// and the first.
char32_t LastCharacter(std::string_view text);
char32_t FirstCharacter(std::string_view text);
// Whether a line end inside a paragraph between `before` and `after` stands
// for nothing rather than a blank: both are wide characters of scripts that
// write no blanks between words (Chinese, Japanese), not Korean, which does.
bool LineEndJoins(char32_t before, char32_t after);

// Book text as UTF-8, for messages.
std::string ShownText(std::string_view text, BookEncoding encoding);

// The UTF-8 of a code page 437 glyph, for the marks the layout draws with
// (quote bars, bullets, rules, frames) in a Unicode book.
std::string GlyphText(uint8_t cp437, BookEncoding encoding);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_BOOK_TEXT_H_
