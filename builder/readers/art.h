// Pre-coloured art: screen lines whose every character has its own colour,
// stored as run lines (drawn from column 1, outside the margin).
//
// Art is written as pairs of lines: the characters, then a colour line with
// one colour letter under each character.
//   - a hex digit 0-9 / A-F is that foreground colour on black;
//   - a letter defined in the block's palette ("g=1E": yellow on blue) is that
//     attribute; palette letters may redefine hex digits too;
//   - a space, or nothing (a colour line shorter than its characters), is the
//     light grey on black of plain art; a pair whose colour line is all
//     spaces becomes a line in the reader's normal text colour instead.
#ifndef BINDERY_BUILDER_READERS_ART_H_
#define BINDERY_BUILDER_READERS_ART_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/book_text.h"
#include "builder/text/manuscript.h"

namespace bindery {

inline constexpr int kArtWidth = 80;

struct ArtProblem {
  int line = 0;    // 0-based line of the art text
  int column = 0;  // 0-based character column in that line
  std::string message;
};

using ArtPalette = std::map<char32_t, uint8_t>;

// Reads palette words such as "g=1E" or "*=0x4F". Returns false and names the
// bad word in `error` when one does not read.
bool ReadArtPalette(const std::vector<std::string>& words, ArtPalette& palette, std::string& error,
                    size_t& bad_word);

// Turns art lines (UTF-8, pairs of characters and colours) into run lines
// for a book of the given encoding: in code page 437 each character must be
// one of its glyphs, in a Unicode book any character one column wide.
// Returns false when there was any problem; every problem is listed.
bool ReadArt(const std::vector<std::string>& lines, const ArtPalette& palette, BookEncoding encoding,
             std::vector<ManuscriptLine>& out, std::vector<ArtProblem>& problems);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_ART_H_
