// Grapheme clusters: the characters as a reader sees them (a letter with its
// combining marks, a Hangul syllable of jamo, an emoji sequence, a flag), by
// the extended grapheme cluster rules of UAX #29. A cursor, a cell and a
// deletion take a whole cluster.
#ifndef BINDERY_UNICODE_GRAPHEME_H_
#define BINDERY_UNICODE_GRAPHEME_H_

#include <cstddef>
#include <string_view>

namespace bindery {

// The offset of the first cluster boundary after pos in UTF-8 text: the end
// of the cluster that starts at pos (pos itself is taken to be a boundary).
// text.size() at the end; a byte that is not UTF-8 is a cluster of its own.
// Walking from 0 with it visits every cluster once; no allocation.
size_t NextGraphemeBoundary(std::string_view text, size_t pos);

}  // namespace bindery

#endif  // BINDERY_UNICODE_GRAPHEME_H_
