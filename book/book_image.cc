/*
 * Reads and writes the payload of a book, branching on its layout: the code page 437 layouts are
 * decoded from the payload's bytes at each call, while a Unicode payload is parsed once in the
 * constructor and answered from the parsed result. The constructor fixes the buffer's size first,
 * because the header and dictionary accessors index it without checking. For a Unicode book the
 * scheme and menu style are set in separate members, so its payload stays as bound. Line clamps
 * the offsets it takes from an index, so a damaged one still gives a range inside the payload.
 */
#include "book/book_image.h"

#include <algorithm>
#include <utility>

#include "unicode/cp437.h"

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

namespace {
// The columns a code page 437 book was laid out for: the screen's.
constexpr int kScreenWidth = 80;
}  // namespace

Book::Book(std::vector<uint8_t> payload, ImageLayout layout) : payload_(std::move(payload)), layout_(layout) {
  if (layout_ == ImageLayout::kUnicode) {
    unicode_ = UnicodeImage::Parse(payload_.data(), payload_.size(), unicode_problem_);
    if (!unicode_) {
      // A payload that does not parse is a book without lines; the loader
      // refuses it with the problem before a reader ever sees it.
      std::vector<uint8_t> empty = EmptyUnicodePayload();
      // The second parse reports into a throwaway string, so unicode_problem_ keeps the reason the
      // real payload failed.
      std::string ignored;
      unicode_ = UnicodeImage::Parse(empty.data(), empty.size(), ignored);
      // UnicodeLine reads payload_ through unicode_, so the two must be replaced together.
      payload_ = std::move(empty);
    }
    unicode_scheme_ = unicode_->settings().scheme_number;
    unicode_menu_style_ = int(std::min<uint32_t>(unicode_->settings().menu_style, 255));
    return;
  }
  if (layout_ == ImageLayout::kClassic) {
    payload_.resize(kPayloadSize, 0);
    return;
  }
  // The header, the dictionary and an index's end entry at least.
  if (payload_.size() < kLargeIndexBase + 4) payload_.resize(kLargeIndexBase + 4, 0);
  // One entry is held back for the end of the last line: 12 bytes after the base are three
  // entries, so two lines. The resize above keeps this subtraction from wrapping below zero.
  const size_t room = (payload_.size() - kLargeIndexBase) / 4 - 1;
  large_lines_ = int(std::min<size_t>(StoredLineCount(), room));
  large_text_at_ = kLargeIndexBase + 4 * (size_t(large_lines_) + 1);
}

uint32_t Book::LargeIndexEntry(int i) const {
  const uint8_t* p = payload_.data() + kLargeIndexBase + 4 * size_t(i);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Book::Str(size_t off, size_t capacity) const {
  // Capping the length byte keeps a damaged one from pulling in the fields that follow.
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
  // Clearing the slot first leaves no tail of a longer earlier entry in the payload; SetStr, by
  // contrast, leaves the old bytes past the new length.
  std::fill_n(slot, kDictionarySlot, uint8_t(0));
  slot[0] = uint8_t(len);
  std::copy_n(s.data(), len, slot + 1);
}

void Book::SetSchemeNumber(uint8_t v) {
  if (IsUnicode())
    unicode_scheme_ = v;
  else
    SetU8(hdr::kSchemeNumber, v);
}

uint8_t Book::CustomColour(int k) const {
  if (k < 0 || k > 4) return 0x07;
  return IsUnicode() ? unicode_->settings().custom[size_t(k)] : U8(hdr::kCustomBar + size_t(k));
}

void Book::SetMenuStyleNumber(int style) {
  if (IsUnicode())
    unicode_menu_style_ = style;
  else
    SetU8(hdr::kMenuStyle, uint8_t(style));
}

int Book::TextWidth() const {
  if (IsUnicode()) return unicode_->settings().text_width;
  return kScreenWidth - LeftMargin();
}

std::string Book::TitleText() const { return IsUnicode() ? unicode_->Title() : Cp437ToUtf8(BookTitle()); }

std::string Book::BannerText(int k) const {
  if (!IsUnicode()) return Cp437ToUtf8(BannerLine(k));
  return k >= 1 && k <= BannerLineCount() ? unicode_->BannerLines()[size_t(k - 1)] : std::string();
}

std::string Book::InfoText(int k) const {
  if (!IsUnicode()) return Cp437ToUtf8(InfoLine(k));
  return k >= 1 && k <= InfoLineCount() ? unicode_->InfoLines()[size_t(k - 1)] : std::string();
}

int Book::SectionStart(int k) const {
  if (IsUnicode()) {
    if (k < 1 || k > SectionCount()) return 0;
    const uint32_t first = unicode_->Sections()[size_t(k - 1)].first_line;
    // The parsed section holds a bound line number; while a reflow is shown it has to be
    // translated to the line now displayed.
    return Shown() ? Shown()->LineAt(StoredPlace{first, 0}) : int(first);
  }
  // Entry 140 fills offsets 36358 and 36359; one more would read kDictionaryOn as part of a line
  // number.
  return k >= 1 && k <= kMaxSectionStarts ? U16(hdr::kSectionStartsBase + 2 * size_t(k)) : 0;
}

std::string Book::SectionText(int k) const {
  // A form set by the reader wins over the book's own name in every layout.
  if (k >= 1 && size_t(k) <= section_texts_.size() && section_texts_[size_t(k - 1)]) return *section_texts_[size_t(k - 1)];
  if (IsUnicode()) return k >= 1 && k <= SectionCount() ? unicode_->Sections()[size_t(k - 1)].name : std::string();
  return k >= 1 && k <= kMaxSectionNames ? Cp437ToUtf8(SectionName(k)) : std::string();
}

void Book::SetSectionText(int k, std::string utf8) {
  if (k < 1 || k > SectionCount()) return;
  // Slots skipped by growing stay empty, and SectionText falls back to the bound name for them.
  if (section_texts_.size() < size_t(k)) section_texts_.resize(size_t(k));
  section_texts_[size_t(k - 1)] = std::move(utf8);
}

LineBytes Book::Line(int n) const {
  if (layout_ == ImageLayout::kUnicode) return LineBytes{};
  if (layout_ == ImageLayout::kLarge) {
    const uint8_t* text = LargeText();
    const size_t size = LargeTextSize();
    if (n < 1 || n > large_lines_) return LineBytes{text + size, text + size};
    const size_t end = std::min<size_t>(LargeIndexEntry(n), size);
    // Clamping to end, not size, turns entries that run backwards into an empty line: 10 then 4
    // gives 4 to 4.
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
  // A 16-bit offset can reach 65,535, past the block's 64,512 bytes.
  size_t start = std::min<size_t>(LineIndex(n), kTextBlockSize);
  // A line ends at its carriage return; one that has lost it reads no
  // further than the longest a stored line can be, not on through its block.
  const size_t end = std::min(kTextBlockSize, start + kMaxStoredLineBytes);
  return LineBytes{block + start, block + end};
}

}  // namespace bindery
