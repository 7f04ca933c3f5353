// Where the Markdown reader stands in the manuscript, for its messages.
//
// md4c hands its callbacks pointers into the text it parses, except for text
// it makes itself (a decoded entity, a replaced NUL), and gives no place at
// all for a block without text of its own (a rule, an empty heading). The
// reader notes every pointer it is given; a message then names the place of
// the text it is about, or the last place seen before it.
#ifndef BINDERY_BUILDER_READERS_MARKDOWN_SOURCE_POSITIONS_H_
#define BINDERY_BUILDER_READERS_MARKDOWN_SOURCE_POSITIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/text/charset.h"

namespace bindery {

inline constexpr size_t kNoOffset = std::string::npos;

class SourcePositions {
 public:
  // body_offset: where the Markdown starts, after the front matter.
  SourcePositions(std::string_view text, size_t body_offset);

  std::string_view text() const { return text_; }

  // Line and column (both from 1, the column in characters) of a byte offset.
  std::pair<int, int> Position(size_t offset) const;
  int Line(size_t offset) const { return Position(offset).first; }
  // The byte offset of a pointer into the manuscript; kNoOffset for text md4c made.
  size_t OffsetOf(const char* p) const;

  // A new leaf block starts; `offset` is its place when md4c gives one.
  void StartLeaf(size_t offset = kNoOffset) { leaf_offset_ = offset; }
  // md4c handed over text at p: the last place seen, and the leaf's first.
  void Note(const char* p);
  // Where the current leaf's own text starts, kNoOffset when it has shown none.
  size_t leaf_offset() const { return leaf_offset_; }
  size_t last_offset() const { return last_offset_; }
  // The leaf's place, else the last place seen.
  size_t LeafOffset() const { return leaf_offset_ != kNoOffset ? leaf_offset_ : last_offset_; }
  int LeafLine() const { return Line(LeafOffset()); }
  // For a block without text of its own: the first line after the last text
  // seen that starts (after blanks) with c.
  size_t NextLineStartingWith(char c) const;

 private:
  std::string_view text_;
  size_t body_offset_;
  std::vector<size_t> line_starts_;  // the offsets where the second and later lines start
  size_t leaf_offset_ = kNoOffset;
  size_t last_offset_;
};

// Converts manuscript text that md4c handed over at `where` (nullptr when it
// has no place of its own) into book text; the characters without a faithful
// form in the book go to the report at their line and column, which knows
// what the author chose for them.
void ConvertAt(std::string_view utf8, const char* where, const SourcePositions& positions,
               UnknownCharacterReport& unknown, BookEncoding encoding, std::string& out);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_MARKDOWN_SOURCE_POSITIONS_H_
