/*
 * Folds one code point at a time: ASCII by arithmetic, the rest from a pool of UTF-8 entries,
 * where index 0 means the character folds to itself.
 */
#include "unicode/case_fold.h"

#include "unicode/composition.h"
#include "unicode/utf8.h"

namespace bindery {

void AppendCaseFolded(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return;
  }
  const uint32_t index = ucd::CaseFoldIndex(c);
  if (index == 0) {
    AppendUtf8(out, c);
  } else {
    out.append(ucd::PoolEntry(ucd::kCaseFoldPool, index));
  }
}

std::string CaseFold(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    size_t n = DecodeUtf8(text, i, c);
    // Counting one byte keeps the loop advancing past input that does not decode.
    if (n == 0) c = kReplacementCharacter, n = 1;
    AppendCaseFolded(out, c);
    i += n;
  }
  return out;
}

}  // namespace bindery
