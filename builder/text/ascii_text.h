// ASCII operations on manuscript text, for every manuscript reader and the
// settings block: trimming blanks off the ends, and lower case for the words
// the readers compare (tag names, fence words).
//
// The readers differ in what they trim, and each keeps its own choice: a
// plain-text line has lost its line end and only blanks surround its words;
// a line of the settings block still ends in the CR of a CRLF file; Markdown
// inline text may end in the line feed of a hard break.
#ifndef BINDERY_BUILDER_TEXT_ASCII_TEXT_H_
#define BINDERY_BUILDER_TEXT_ASCII_TEXT_H_

#include <cctype>
#include <string>
#include <string_view>

namespace bindery {

inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

// s without its leading characters that are in `lead` and its trailing
// characters that are in `trail`.
inline std::string_view Trim(std::string_view s, std::string_view lead = kBlanksAndLineEnds,
                             std::string_view trail = kBlanksAndLineEnds) {
  const size_t first = s.find_first_not_of(lead);
  if (first == std::string_view::npos) return s.substr(s.size());
  s.remove_prefix(first);
  const size_t last = s.find_last_not_of(trail);
  return s.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

// s with its ASCII letters in lower case.
inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_ASCII_TEXT_H_
