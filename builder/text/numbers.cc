/*
 * Spells whole numbers for messages, with grouped digits and a plural unit.
 */
#include "builder/text/numbers.h"

namespace bindery {

std::string WithThousands(long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 129024 the comma falls at i = 3, with three digits left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string Counted(long n, std::string_view unit) {
  return WithThousands(n) + " " + std::string(unit) + (n == 1 || n == -1 ? "" : "s");
}

}  // namespace bindery
