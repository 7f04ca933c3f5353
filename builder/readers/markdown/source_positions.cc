/*
 * Turns pointers and byte offsets in the manuscript into line and column numbers for messages. The
 * constructor indexes the line starts once, so a lookup is a binary search and a walk along one
 * line. Noted pointers move the marks that later place blocks and text without a position. The
 * text is only viewed, so it must outlive the object.
 */
#include "builder/readers/markdown/source_positions.h"

#include <algorithm>

#include "builder/readers/front_matter.h"
#include "builder/text/book_text.h"

namespace bindery {

SourcePositions::SourcePositions(std::string_view text, size_t body_offset)
    : text_(text), body_offset_(body_offset), last_offset_(body_offset) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_starts_.push_back(i + 1);
  }
}

std::pair<int, int> SourcePositions::Position(size_t offset) const {
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  size_t line_start = it == line_starts_.begin() ? 0 : *(it - 1);
  int line = int(it - line_starts_.begin()) + 1;
  int column = 1;
  for (size_t i = line_start; i < offset && i < text_.size(); ++i) {
    // Continuation bytes of UTF-8 take no column.
    if ((uint8_t(text_[i]) & 0xC0) != 0x80) ++column;
  }
  return {line, column};
}

size_t SourcePositions::OffsetOf(const char* p) const {
  if (p >= text_.data() && p < text_.data() + text_.size()) return size_t(p - text_.data());
  return kNoOffset;
}

void SourcePositions::Note(const char* p) {
  size_t off = OffsetOf(p);
  if (off == kNoOffset) return;
  last_offset_ = off;
  // Only the leaf's first place is kept, so later text, or an offset given to StartLeaf, doesn't
  // shift it.
  if (leaf_offset_ == kNoOffset) leaf_offset_ = off;
}

size_t SourcePositions::NextLineStartingWith(char c) const {
  size_t from = last_offset_ == body_offset_ ? last_offset_ : NextLine(text_, last_offset_);
  for (size_t at = from; at < text_.size(); at = NextLine(text_, at)) {
    // An indented mark is returned at its own offset, so the column points at the mark.
    size_t first = text_.find_first_not_of(" \t", at);
    if (first != std::string_view::npos && text_[first] == c) return first;
  }
  return last_offset_;
}

void ConvertAt(std::string_view utf8, const char* where, const SourcePositions& positions,
               UnknownCharacterReport& unknown, BookEncoding encoding, std::string& out) {
  std::vector<TextIssue> issues;
  AppendBookText(utf8, TextUse::kPlainLine, encoding, out, &issues);
  size_t base = positions.OffsetOf(where);
  for (const TextIssue& issue : issues) {
    // Issue offsets count from the start of this piece, hence the added base.
    auto [line, column] = positions.Position(base == kNoOffset ? positions.last_offset() : base + issue.offset);
    unknown.Report(issue, line, column);
  }
}

}  // namespace bindery
