// Whole numbers as a user types them, at a prompt or on the command line.
#ifndef BINDERY_SCREEN_TYPED_NUMBER_H_
#define BINDERY_SCREEN_TYPED_NUMBER_H_

#include <optional>
#include <string_view>

namespace bindery {

// Leading blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits (either case), and nothing else. Numbers that do not fit
// a 16-bit signed value are not numbers here.
std::optional<int> ParseWholeNumber(std::string_view text);

}  // namespace bindery

#endif  // BINDERY_SCREEN_TYPED_NUMBER_H_
