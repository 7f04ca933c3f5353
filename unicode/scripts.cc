/*
 * Answers from the per-character table, after a range check that spares lower characters, Latin
 * among them, the lookup.
 */
#include "unicode/scripts.h"

#include "unicode_tables.h"

namespace bindery {

using namespace ucd;

bool IsRightToLeft(char32_t c) { return c >= 0x590 && (PropsOf(c).flags & kRightToLeft) != 0; }

bool IsHangul(char32_t c) {
  if (c < 0x1100) return false;
  switch (PropsOf(c).grapheme_break) {
    case kGbL: case kGbV: case kGbT: case kGbLV: case kGbLVT: return true;
    default: return false;
  }
}

}  // namespace bindery
