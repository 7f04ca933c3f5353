/*
 * Measures book text in columns, strips its control marks and finds the characters at its ends,
 * keeping no state between calls. Code page 437 text is counted byte by byte, UTF-8 by grapheme
 * cluster. LineEndJoins can take what LastCharacter and FirstCharacter return: their 0 for no
 * character makes it false.
 */
#include "builder/text/book_text.h"

#include "book/book_image.h"
#include "book/unicode_image.h"
#include "platform/cp437.h"
#include "unicode/grapheme.h"
#include "unicode/scripts.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

namespace bindery {

char CloserOf(char open) {
  switch (open) {
    case kStrongOn: return kStrongOff;
    case kEmphasisOn: return kEmphasisOff;
    case kUnderlineOn: return kUnderlineOff;
    default: return 0;
  }
}

bool IsUnicodeMark(uint8_t b) { return b == kUnicodePageBreak || b == kNoBreakAtBlank || b == kBreakHere; }

int VisibleWidth(std::string_view text, BookEncoding encoding) {
  int width = 0;
  if (encoding == BookEncoding::kCp437) {
    for (char b : text) width += IsColourCode(uint8_t(b)) ? 0 : 1;
    return width;
  }
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      // ASCII is one column, and the codes none; a control breaks a cluster
      // wherever it stands, so it is measured on its own.
      width += b >= 0x20 && b < 0x7F ? 1 : b == kTab || b == kFormFeed ? 1 : 0;
      // The letter's column is already counted, so the marks that join it add none: 'e' followed
      // by U+0301 is three bytes but one column. In "a" before a separate "é" the cluster ends
      // after the 'a', and the next round measures the rest.
      if (b >= 0x20 && b < 0x7F && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80) {
        // A letter may carry combining marks: the cluster goes on.
        const size_t end = NextGraphemeBoundary(text, i);
        i = end;
        continue;
      }
      ++i;
      continue;
    }
    const size_t end = NextGraphemeBoundary(text, i);
    const int w = GraphemeWidth(text.substr(i, end - i));
    width += w > 0 ? w : 0;
    i = end;
  }
  return width;
}

std::string StripColourCodes(std::string_view text) {
  std::string out;
  for (char b : text) {
    if (!IsColourCode(uint8_t(b))) out.push_back(b);
  }
  return out;
}

// Both marks are below 0x80, so going byte by byte cannot cut into a multibyte UTF-8 character.
std::string StripLinkMarks(std::string_view text) {
  std::string out;
  for (char b : text) {
    if (!IsLinkMark(b)) out.push_back(b);
  }
  return out;
}

char32_t LastCharacter(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
    char32_t c = 0;
    // The decoded length must reach exactly to `end`; a malformed tail or a control is stepped
    // over and the search goes on leftwards.
    if (DecodeUtf8(text, start, c) == end - start && !(c < 0x20 || c == 0x7F)) return c;
    end = start;
  }
  return 0;
}

char32_t FirstCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8(text, i, c);
    // Unlike LastCharacter, this gives up at malformed bytes: a length of 0 would never advance
    // `i`.
    if (n == 0) return 0;
    if (!(c < 0x20 || c == 0x7F)) return c;
    i += n;
  }
  return 0;
}

bool LineEndJoins(char32_t before, char32_t after) {
  auto wide = [](char32_t c) { return c >= 0x1100 && CodePointWidth(c) == 2 && !IsHangul(c); };
  return wide(before) && wide(after);
}

std::string ShownText(std::string_view text, BookEncoding encoding) {
  return encoding == BookEncoding::kCp437 ? Cp437ToUtf8(text) : std::string(text);
}

std::string GlyphText(uint8_t cp437, BookEncoding encoding) {
  if (encoding == BookEncoding::kCp437) return std::string(1, char(cp437));
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(cp437));
  return out;
}

}  // namespace bindery
