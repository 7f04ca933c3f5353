// The pieces of normalisation that the library's parts share: canonical
// decomposition, reordering and composition over a run of characters, each
// carrying the offset of the character of the original text it came from.
// Internal to unicode/.
#ifndef BINDERY_UNICODE_COMPOSITION_H_
#define BINDERY_UNICODE_COMPOSITION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "unicode_tables.h"

namespace bindery::ucd {

struct Piece {
  char32_t c;
  uint32_t source;
};

// A length-prefixed UTF-8 entry of one of the tables' pools.
inline std::string_view PoolEntry(const unsigned char* pool, uint32_t offset) {
  return std::string_view(reinterpret_cast<const char*>(pool) + offset + 1, pool[offset]);
}

inline bool IsHangulSyllable(char32_t c) { return c >= 0xAC00 && c < 0xAC00 + 11172; }

// Appends the full canonical decomposition of c (c itself when it has none).
void AppendDecomposition(char32_t c, uint32_t source, std::vector<Piece>& out);
// Appends the full compatibility decomposition of c, which includes the
// canonical one.
void AppendCompatibilityDecomposition(char32_t c, uint32_t source, std::vector<Piece>& out);
// Puts each run of nonzero combining classes in s[from..] in canonical order.
void OrderCanonically(std::vector<Piece>& s, size_t from);
// Composes s[from..], which is in canonical order, in place (NFC's
// composition step); a composite keeps the source of its first character.
void ComposeCanonically(std::vector<Piece>& s, size_t from);
// The letter a Latin letter with a stroke or another attached mark is built
// on ("ł" → "l", "ı" → "i"), for the letters without a decomposition; c
// itself for every other character.
char32_t BaseLetter(char32_t c);
// Appends s[from..] to out in UTF-8.
void AppendPieces(const std::vector<Piece>& s, size_t from, std::string& out);

}  // namespace bindery::ucd

#endif  // BINDERY_UNICODE_COMPOSITION_H_
