#include "book/book_image.h"

#include <algorithm>
#include <utility>

namespace bindery {

size_t ShownTextStart(std::string_view text) {
  if (text.starts_with(kScreenOnlyMarker)) return kScreenOnlyMarker.size();
  if (!text.starts_with(kProgramMarker)) return 0;
  const size_t close = text.find(']');
  return close == std::string_view::npos ? text.size() : close + 1;
}

bool HasUnclosedProgramMarker(std::string_view text) {
  return text.starts_with(kProgramMarker) && text.find(']') == std::string_view::npos;
}

Book::Book() : payload_(kPayloadSize, 0) {}

Book::Book(std::vector<uint8_t> payload, ImageLayout layout) : payload_(std::move(payload)), layout_(layout) {
  if (layout_ == ImageLayout::kClassic) {
    payload_.resize(kPayloadSize, 0);
    return;
  }
  // The header, the dictionary and an index's end entry at least.
  if (payload_.size() < kLargeIndexBase + 4) payload_.resize(kLargeIndexBase + 4, 0);
  const size_t room = (payload_.size() - kLargeIndexBase) / 4 - 1;
  large_lines_ = int(std::min<size_t>(StoredLineCount(), room));
  large_text_at_ = kLargeIndexBase + 4 * (size_t(large_lines_) + 1);
}

uint32_t Book::LargeIndexEntry(int i) const {
  const uint8_t* p = payload_.data() + kLargeIndexBase + 4 * size_t(i);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Book::Str(size_t off, size_t capacity) const {
  size_t len = std::min<size_t>(Header()[off], capacity);
  return std::string(reinterpret_cast<const char*>(Header() + off + 1), len);
}

void Book::SetU16(size_t off, uint16_t v) {
  MutableHeader()[off] = uint8_t(v & 0xFF);
  MutableHeader()[off + 1] = uint8_t(v >> 8);
}

void Book::SetStr(size_t off, size_t capacity, std::string_view s) {
  size_t len = std::min(s.size(), capacity);
  MutableHeader()[off] = uint8_t(len);
  std::copy_n(s.data(), len, MutableHeader() + off + 1);
}

void Book::SetDictionaryEntry(int k, std::string_view s) {
  uint8_t* slot = payload_.data() + DictionaryAt() + kDictionarySlot * size_t(k);
  size_t len = std::min(s.size(), kDictionarySlot - 1);
  std::fill_n(slot, kDictionarySlot, uint8_t(0));
  slot[0] = uint8_t(len);
  std::copy_n(s.data(), len, slot + 1);
}

LineBytes Book::Line(int n) const {
  if (layout_ == ImageLayout::kLarge) {
    const uint8_t* text = LargeText();
    const size_t size = LargeTextSize();
    if (n < 1 || n > large_lines_) return LineBytes{text + size, text + size};
    const size_t end = std::min<size_t>(LargeIndexEntry(n), size);
    const size_t start = std::min<size_t>(LargeIndexEntry(n - 1), end);
    return LineBytes{text + start, text + end};
  }
  // A number outside the index would read other header fields as offsets:
  // it gets a line with no bytes instead.
  if (n < 1 || n > kMaxStoredLines) {
    const uint8_t* end = Block(2) + kTextBlockSize;
    return LineBytes{end, end};
  }
  int which = n <= SplitLine() ? 1 : 2;
  const uint8_t* block = Block(which);
  size_t start = std::min<size_t>(LineIndex(n), kTextBlockSize);
  return LineBytes{block + start, block + kTextBlockSize};
}

}  // namespace bindery
