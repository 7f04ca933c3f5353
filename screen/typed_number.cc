/*
 * One pass from left to right builds the value digit by digit and gives up with nullopt at the
 * first character out of place, a trailing blank included.
 */
#include "screen/typed_number.h"

namespace bindery {

std::optional<int> ParseWholeNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  // Blank input, a bare sign and a lone "$" all end here.
  if (i == s.size()) return std::nullopt;
  long value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return std::nullopt;
    value = value * base + d;
    // Stop early so a long string of digits cannot overflow; -32768 still fits.
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  // +32768 passes the loop's check and is refused here; -32768 is kept.
  if (value > 32767) return std::nullopt;
  return int(value);
}

}  // namespace bindery
