// Turning manuscript text (UTF-8) into the book's character set, code page
// 437: typographic characters that code page 437 lacks are replaced by their
// plain forms, and characters that cannot be stored are reported with their
// position so that the author can find them.
#ifndef BINDERY_BUILDER_CHARSET_H_
#define BINDERY_BUILDER_CHARSET_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace bindery {

// Why character c cannot stand in a book line, or "" when it can. Bytes that
// stored lines give a meaning (colour codes, the carriage return, the tab and
// form feed bytes) would otherwise silently change how the line shows.
std::string CharacterProblem(char32_t c);

struct ConvertError {
  int column = 0;  // 1-based, counted in characters of the source line
  std::string message;
};

// Converts one source line (UTF-8, without its line end) to code page 437.
// Tabs and form feeds stay as they are. Returns false when a character cannot
// be converted: every such character is added to `errors` (invalid UTF-8
// only once, at its first byte).
bool Utf8LineToCp437(std::string_view line, std::string& out, std::vector<ConvertError>& errors);
// The same, for one-line texts where the first problem is enough to name.
bool Utf8LineToCp437(std::string_view line, std::string& out, ConvertError& error);

// "U+2122": a character's code point as messages name it.
std::string CodePointName(char32_t c);
// "U+2122 '™'": the code point with the character itself, where it shows.
std::string DescribeCharacter(char32_t c);

}  // namespace bindery

#endif  // BINDERY_BUILDER_CHARSET_H_
