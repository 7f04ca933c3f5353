// Manuscript characters (UTF-8) turned into code page 437 book bytes, and the
// colour codes of the lines being built.
//
// Text takes the one character table of builder/charset.h, the same as
// plain text: it never becomes a byte below 32 except the pilcrow (20) and
// the section sign (21). Art (run lines) has no bytes with a meaning of
// their own and may use every glyph, those of the control range included.
#ifndef BINDERY_BUILDER_MARKDOWN_TEXT_H_
#define BINDERY_BUILDER_MARKDOWN_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

enum class TextProblem { kInvalidUtf8, kNoGlyph };
struct TextIssue {
  size_t offset = 0;     // byte offset inside the converted UTF-8 text
  TextProblem problem = TextProblem::kNoGlyph;
  char32_t character = 0;
};

enum class TextUse { kPlainLine, kArt };

// Appends the book bytes for `utf8` to `out` and returns false when some
// character had no faithful form (each is listed in `issues`). Whitespace
// other than the space (tabs, line ends) is left to the caller: it passes
// through unchanged for kPlainLine and becomes a space for kArt.
bool AppendBookText(std::string_view utf8, TextUse use, std::string& out, std::vector<TextIssue>* issues);

// Appends one character as book bytes (false: it had no faithful form).
bool AppendBookChar(char32_t c, TextUse use, std::string& out);

}  // namespace bindery

#endif  // BINDERY_BUILDER_MARKDOWN_TEXT_H_
