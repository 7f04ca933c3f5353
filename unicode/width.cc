/*
 * Measures text in terminal columns, using the widths and flags of the Unicode tables. TextWidth
 * cuts the text at grapheme boundaries, sends a lone ASCII byte straight to CodePointWidth and any
 * other cluster to GraphemeWidth, then adds up the results.
 */
#include "unicode/width.h"

#include "unicode/grapheme.h"
#include "unicode/utf8.h"
#include "unicode_tables.h"

namespace bindery {

using namespace ucd;

int CodePointWidth(char32_t c) {
  if (c < 0x7F) return c >= 0x20 ? 1 : -1;
  return PropsOf(c).width;
}

int GraphemeWidth(std::string_view cluster) {
  if (cluster.empty()) return 0;
  char32_t c;
  size_t n = DecodeUtf8(cluster, 0, c);
  if (n == 0) return 1;
  if (n == cluster.size()) return CodePointWidth(c);
  const size_t first_length = n;
  const CharProps& first = PropsOf(c);
  int width = first.width;
  if (width < 0) return -1;
  bool after_zwj = false;
  for (size_t i = n; i < cluster.size(); i += n) {
    n = DecodeUtf8(cluster, i, c);
    if (n == 0) break;
    const CharProps& p = PropsOf(c);
    // The selector counts only right after the first character, as in the keycap 1 FE0F 20E3.
    if (c == 0xFE0F && i == first_length && (first.flags & kEmoji)) return 2;
    if (p.grapheme_break == kGbRegionalIndicator && first.grapheme_break == kGbRegionalIndicator) return 2;
    if ((p.flags & kEmojiModifier) && (first.flags & kEmojiModifierBase)) return 2;
    if (after_zwj && (p.flags & kExtendedPictographic) && (first.flags & kExtendedPictographic)) return 2;
    after_zwj = p.grapheme_break == kGbZWJ;
    // A cluster that opens with a zero-width character takes the first positive width after it.
    if (width == 0 && p.width > 0) width = p.width;
  }
  return width;
}

int TextWidth(std::string_view text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t end = NextGraphemeBoundary(text, i);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    const int w = end == i + 1 && b < 0x80 ? CodePointWidth(b) : GraphemeWidth(text.substr(i, end - i));
    // A control's -1 must not be added, or it would take a column off its neighbours.
    if (w > 0) width += w;
    i = end;
  }
  return width;
}

}  // namespace bindery
