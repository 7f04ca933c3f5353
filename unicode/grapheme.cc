#include "unicode/grapheme.h"

#include "unicode/utf8.h"
#include "unicode_tables.h"

namespace bindery {
namespace {

using namespace ucd;

// What the rules need to remember of the cluster so far: whether it ends in
// an emoji and its extenders (for a ZWJ sequence, GB11), and whether it ends
// in an odd number of regional indicators (a flag half made, GB12/13).
struct Run {
  bool pictographic_then_extend = false;
  bool pictographic_then_zwj = false;
  bool odd_regional_indicators = false;
};

bool Joins(uint8_t prev, uint8_t next, const Run& run, uint16_t next_flags) {
  if (prev == kGbCR) return next == kGbLF;                                  // GB3, GB4
  if (prev == kGbLF || prev == kGbControl) return false;                    // GB4
  if (next == kGbCR || next == kGbLF || next == kGbControl) return false;   // GB5
  if (prev == kGbL && (next == kGbL || next == kGbV || next == kGbLV || next == kGbLVT)) return true;  // GB6
  if ((prev == kGbLV || prev == kGbV) && (next == kGbV || next == kGbT)) return true;       // GB7
  if ((prev == kGbLVT || prev == kGbT) && next == kGbT) return true;                        // GB8
  if (next == kGbExtend || next == kGbZWJ || next == kGbSpacingMark) return true;           // GB9, GB9a
  if (prev == kGbPrepend) return true;                                                      // GB9b
  if (prev == kGbZWJ && run.pictographic_then_zwj && (next_flags & kExtendedPictographic)) return true;  // GB11
  if (prev == kGbRegionalIndicator && next == kGbRegionalIndicator) return run.odd_regional_indicators;  // GB12, GB13
  return false;                                                                            // GB999
}

void Advance(Run& run, uint8_t gb, uint16_t flags) {
  run.pictographic_then_zwj = run.pictographic_then_extend && gb == kGbZWJ;
  run.pictographic_then_extend = (flags & kExtendedPictographic) || (run.pictographic_then_extend && gb == kGbExtend);
  run.odd_regional_indicators = gb == kGbRegionalIndicator && !run.odd_regional_indicators;
}

}  // namespace

size_t NextGraphemeBoundary(std::string_view text, size_t pos) {
  const size_t size = text.size();
  if (pos >= size) return size;
  const unsigned char first = static_cast<unsigned char>(text[pos]);
  // Between two ASCII characters there is always a boundary, but in CR LF.
  if (first < 0x80) {
    if (pos + 1 == size) return size;
    const unsigned char second = static_cast<unsigned char>(text[pos + 1]);
    if (second < 0x80) return pos + (first == '\r' && second == '\n' ? 2 : 1);
  }
  char32_t c;
  size_t n = DecodeUtf8(text, pos, c);
  if (n == 0) return pos + 1;
  const CharProps* prev = &PropsOf(c);
  Run run;
  Advance(run, prev->grapheme_break, prev->flags);
  size_t i = pos + n;
  while (i < size) {
    n = DecodeUtf8(text, i, c);
    if (n == 0) return i;
    const CharProps& next = PropsOf(c);
    if (!Joins(prev->grapheme_break, next.grapheme_break, run, next.flags)) return i;
    Advance(run, next.grapheme_break, next.flags);
    prev = &next;
    i += n;
  }
  return size;
}

}  // namespace bindery
