/*
 * Decomposes characters into pieces, then reorders and recomposes those pieces in place. A caller
 * appends the decompositions of a run, calls OrderCanonically and then ComposeCanonically, which
 * relies on that order to see what blocks a mark. Hangul is worked out by arithmetic; other
 * characters come from tables and string pools, where index 0 means no entry. Pieces before from
 * stay untouched.
 */
#include "unicode/composition.h"

#include <algorithm>

#include "unicode/utf8.h"

namespace bindery::ucd {
namespace {

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28, kNCount = kVCount * kTCount;

void AppendEntry(std::string_view entry, uint32_t source, std::vector<Piece>& out) {
  for (size_t i = 0; i < entry.size();) {
    char32_t d = 0;
    i += DecodeUtf8(entry, i, d);  // the generator wrote valid UTF-8
    out.push_back({d, source});
  }
}

int CombiningClass(char32_t c) { return c < 0x300 ? 0 : PropsOf(c).combining_class; }

bool Compose(char32_t a, char32_t b, char32_t& composite) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
    // U+1112 and U+1161 have indices 18 and 0, which gives 0xAC00 + 378 * 28 = U+D558, a syllable
    // without a final consonant.
    composite = kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
    return true;
  }
  // Only a syllable without a final can take one, and b must exceed kTBase because offset 0 means
  // no final: U+D558 with U+11AB gives U+D558 + 4 = U+D55C.
  if (IsHangulSyllable(a) && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount) {
    composite = a + (b - kTBase);
    return true;
  }
  // The search needs the pairs sorted by first character, then by second.
  size_t lo = 0, hi = kCompositionCount;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kCompositionFirst[mid] < a || (kCompositionFirst[mid] == a && kCompositionSecond[mid] < b)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == kCompositionCount || kCompositionFirst[lo] != a || kCompositionSecond[lo] != b) return false;
  composite = kCompositionResult[lo];
  return true;
}

}  // namespace

void AppendDecomposition(char32_t c, uint32_t source, std::vector<Piece>& out) {
  if (IsHangulSyllable(c)) {
    const char32_t s = c - kSBase;
    out.push_back({kLBase + s / kNCount, source});
    out.push_back({kVBase + (s % kNCount) / kTCount, source});
    if (s % kTCount) out.push_back({kTBase + s % kTCount, source});
    return;
  }
  const uint32_t index = c < 0xC0 ? 0 : DecompositionIndex(c);
  if (index == 0) {
    out.push_back({c, source});
    return;
  }
  AppendEntry(PoolEntry(kDecompositionPool, index), source, out);
}

void AppendCompatibilityDecomposition(char32_t c, uint32_t source, std::vector<Piece>& out) {
  const uint32_t index = c < 0xA0 ? 0 : CompatibilityIndex(c);
  if (index == 0) {
    AppendDecomposition(c, source, out);
    return;
  }
  AppendEntry(PoolEntry(kCompatibilityPool, index), source, out);
}

void OrderCanonically(std::vector<Piece>& s, size_t from) {
  for (size_t i = from + 1; i < s.size(); ++i) {
    const int ccc = CombiningClass(s[i].c);
    if (ccc == 0) continue;
    // The strict comparison keeps marks of equal class in their order, and a starter, being class
    // 0, stops the move.
    for (size_t k = i; k > from && CombiningClass(s[k - 1].c) > ccc; --k) std::swap(s[k], s[k - 1]);
  }
}

void ComposeCanonically(std::vector<Piece>& s, size_t from) {
  size_t starter = SIZE_MAX;
  int last_ccc = 0;
  size_t out = from;
  for (size_t i = from; i < s.size(); ++i) {
    const Piece p = s[i];
    const int ccc = CombiningClass(p.c);
    // A character composes with the last starter unless something between
    // them blocks it: a starter, or a mark of the same or a higher class.
    if (starter != SIZE_MAX && (out == starter + 1 || (last_ccc != 0 && last_ccc < ccc))) {
      char32_t composite;
      if (Compose(s[starter].c, p.c, composite)) {
        // The absorbed piece leaves out and last_ccc alone, so it blocks nothing: after a and
        // U+0323 become U+1EA1, a following U+0301 is still tried against that.
        s[starter].c = composite;
        continue;
      }
    }
    if (ccc == 0) starter = out;
    last_ccc = ccc;
    // Since out never passes i, no unread piece is overwritten.
    s[out++] = p;
  }
  s.resize(out);
}

char32_t BaseLetter(char32_t c) {
  const char32_t* end = kBaseLetterFrom + kBaseLetterCount;
  const char32_t* it = std::lower_bound(kBaseLetterFrom, end, c);
  return it != end && *it == c ? kBaseLetterTo[it - kBaseLetterFrom] : c;
}

void AppendPieces(const std::vector<Piece>& s, size_t from, std::string& out) {
  for (size_t i = from; i < s.size(); ++i) AppendUtf8(out, s[i].c);
}

}  // namespace bindery::ucd
