#include "unicode/normalize.h"

#include <vector>

#include "unicode/composition.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

using ucd::Piece;

// Decodes the character at i, invalid bytes as U+FFFD one at a time.
size_t Next(std::string_view text, size_t i, char32_t& c) {
  const size_t n = DecodeUtf8(text, i, c);
  if (n != 0) return n;
  c = kReplacementCharacter;
  return 1;
}

}  // namespace

std::string ToNfd(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::vector<Piece> pending;  // since the last starter: what reordering may still move
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    const size_t n = Next(text, i, c);
    i += n;
    if (c < 0xC0) {
      // Nothing below U+00C0 decomposes or combines.
      ucd::OrderCanonically(pending, 0);
      ucd::AppendPieces(pending, 0, out);
      pending.clear();
      AppendUtf8(out, c);
      continue;
    }
    const size_t start = pending.size();
    ucd::AppendDecomposition(c, 0, pending);
    if (start > 0 && ucd::PropsOf(pending[start].c).combining_class == 0) {
      // Reordering never crosses a starter: what came before it is final.
      ucd::OrderCanonically(pending, 0);
      for (size_t k = 0; k < start; ++k) AppendUtf8(out, pending[k].c);
      pending.erase(pending.begin(), pending.begin() + long(start));
    }
  }
  ucd::OrderCanonically(pending, 0);
  ucd::AppendPieces(pending, 0, out);
  return out;
}

// Text is copied as it comes while each character is a starter that nothing
// before it composes with (NFC_Quick_Check Yes, combining class 0). At any
// other character the run from the last such starter up to the next one is
// decomposed, reordered and composed again in place of what was copied.
std::string ToNfc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::vector<Piece> segment;
  size_t starter_in = 0, starter_out = 0;
  auto stable = [](char32_t c) {
    if (c < 0x300) return true;
    const ucd::CharProps& p = ucd::PropsOf(c);
    return p.combining_class == 0 && !(p.flags & ucd::kNotNfcStable);
  };
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    size_t n = Next(text, i, c);
    if (stable(c)) {
      starter_in = i;
      starter_out = out.size();
      if (n == 1 && c == kReplacementCharacter) {
        AppendUtf8(out, c);
      } else {
        out.append(text.substr(i, n));
      }
      i += n;
      continue;
    }
    size_t end = i + n;
    while (end < text.size() && !stable((n = Next(text, end, c), c))) end += n;
    out.resize(starter_out);
    segment.clear();
    for (size_t k = starter_in; k < end;) {
      k += Next(text, k, c);
      ucd::AppendDecomposition(c, 0, segment);
    }
    ucd::OrderCanonically(segment, 0);
    ucd::ComposeCanonically(segment, 0);
    ucd::AppendPieces(segment, 0, out);
    i = end;
  }
  return out;
}

}  // namespace bindery
