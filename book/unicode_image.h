// The Unicode layout's payload: a book in UTF-8, for the books whose letters
// code page 437 does not have, or whose length the other layouts cannot
// hold. FORMAT.md draws it byte for byte; in short:
//
// - a fixed header of settings and counts, with the offsets of the parts;
// - a strings area: the title, the banner and info lines, the section names;
// - a section table: first line, level and name of up to 65,535 sections;
// - the stored lines in blocks of LinesPerBlock lines, each block a raw
//   deflate stream primed with one preset dictionary, and an index of the
//   blocks, so that any line is found by decompressing one block.
//
// Every stored line keeps what a reader needs to wrap its paragraph again at
// another width: its kind (fixed text, a paragraph's first line, a line that
// continues one after a blank or without one, a rule, a run line), the bytes
// of its lead (indent, bullet, quote bars), and marks where a line may break
// or may not, beyond breaking after a blank.
//
// What a caller may rely on: Parse refuses a payload whose parts do not fit
// together, before anything is decompressed; a line of a block that cannot
// be decompressed reads as empty, and no line is ever longer than
// kMaxUnicodeLineBytes, whatever the payload holds.
#ifndef BINDERY_BOOK_UNICODE_IMAGE_H_
#define BINDERY_BOOK_UNICODE_IMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

inline constexpr uint16_t kUnicodeFormatVersion = 1;
inline constexpr size_t kUnicodeHeaderSize = 96;
// The longest stored line (kind byte and lead included) and the most lines
// a book may have; the text area's own limit is the payload length the
// trailer can give.
inline constexpr size_t kMaxUnicodeLineBytes = 4096;
inline constexpr uint32_t kMaxUnicodeLines = 100'000'000;
inline constexpr int kMaxUnicodeSections = 65535;
inline constexpr int kMaxUnicodeInfoLines = 10;
inline constexpr int kMaxUnicodeBannerLines = 3;
// A block's declared size, beyond which it is refused unread.
inline constexpr size_t kMaxUnicodeBlockBytes = size_t(1) << 20;

// What the first byte of a stored Unicode line says it is.
namespace uline {
inline constexpr char kFixed = 'T';             // text laid out once: code, tables, headings, blank lines
inline constexpr char kProseStart = 'P';        // the first line of a paragraph that may be wrapped again
inline constexpr char kProseAfterBlank = 'C';   // the paragraph goes on; the break took a blank
inline constexpr char kProseJoined = 'J';       // the paragraph goes on; nothing stood at the break
inline constexpr char kRule = 'U';              // a rule under a heading: its one character repeated
inline constexpr char kAttributedRun = 'R';     // cells: attribute, character, count
inline constexpr char kUnattributedRun = 'r';   // cells in the normal attribute: character, count
inline bool IsProse(char k) { return k == kProseStart || k == kProseAfterBlank || k == kProseJoined; }
inline bool IsRun(char k) { return k == kAttributedRun || k == kUnattributedRun; }
}  // namespace uline

// Bytes with a meaning in the text of a Unicode line, beyond the colour
// codes, the tab and the form feed that every layout shares. UTF-8 text
// never holds them.
inline constexpr uint8_t kUnicodePageBreak = 0x1D;  // as the first text byte: a printed page starts here
inline constexpr uint8_t kNoBreakAtBlank = 0x1E;    // right after a blank: the line may not break there
inline constexpr uint8_t kBreakHere = 0x1F;         // the line may break here, though no blank stands here

struct UnicodeSettings {
  uint8_t left_margin = 8;
  uint8_t scheme_number = 0;
  std::array<uint8_t, 5> custom{0x80, 0x07, 0x0C, 0x0A, 0x0E};  // bar, normal, emphasis 1 to 3
  uint8_t menu_area = 0x1F;
  uint8_t menu_bar = 0x30;
  uint8_t output_level = 2;
  bool backdrop_on = false;
  uint16_t mark_limit = 15;
  uint16_t text_width = 70;   // the width the prose was wrapped to
  uint32_t menu_style = 2;    // the section menu's colour set and banner shading, 0 to 50
};

// A link in the text: its source is a stretch of one stored line, in bytes
// of that line as Line gives it (its kind byte is byte 0); its target is a
// place in the book, or an address outside it. Sources are kept in the
// order of the text; a link whose words were wrapped over two lines is two
// entries with the same target.
struct UnicodeLink {
  enum Kind : uint8_t { kInside = 1, kNote = 2, kOutside = 3 };
  Kind kind = kInside;
  uint32_t line = 1;  // the stored line the link's words stand in
  uint16_t from = 0;  // its first byte in that line
  uint16_t to = 0;    // just past its last byte
  uint32_t target_line = 0;    // kInside and kNote: the stored line it leads to
  uint16_t target_offset = 0;  // the byte there (0: the line's start)
  std::string address;         // kOutside: where it leads, as written
  bool operator==(const UnicodeLink&) const = default;
};

struct UnicodeSection {
  uint32_t first_line = 1;  // 1-based book line
  uint8_t level = 1;        // 1 for the top level
  std::string name;         // UTF-8
};

// Everything a Unicode payload holds, as the bind step hands it over.
struct UnicodeBook {
  UnicodeSettings settings;
  std::string title;
  std::vector<std::string> banner_lines;
  std::vector<std::string> info_lines;
  std::vector<UnicodeSection> sections;
  // The stored lines, kind byte first: the book's LineCount lines, then the
  // backdrop's.
  std::vector<std::string> lines;
  uint32_t line_count = 0;
  // The links of the text, in the order of their sources.
  std::vector<UnicodeLink> links;
};

// A parsed payload. It keeps the metadata and the block index; the lines are
// read from the caller's payload bytes, which must stay as they were parsed.
class UnicodeImage {
 public:
  // Checks how the parts fit together; nullopt with `error` set (as in "its
  // block index is out of order") when they do not.
  static std::optional<UnicodeImage> Parse(const uint8_t* payload, size_t size, std::string& error);

  UnicodeImage(UnicodeImage&&) noexcept;
  UnicodeImage& operator=(UnicodeImage&&) noexcept;
  UnicodeImage(const UnicodeImage&);
  UnicodeImage& operator=(const UnicodeImage&);
  ~UnicodeImage();

  const UnicodeSettings& settings() const { return settings_; }
  uint32_t LineCount() const { return line_count_; }
  uint32_t StoredLineCount() const { return stored_lines_; }
  uint64_t TextBytes() const { return text_bytes_; }
  const std::string& Title() const { return title_; }
  const std::vector<std::string>& BannerLines() const { return banners_; }
  const std::vector<std::string>& InfoLines() const { return infos_; }
  const std::vector<UnicodeSection>& Sections() const { return sections_; }
  // The book's links (none in a book bound before links were kept).
  const std::vector<UnicodeLink>& Links() const { return links_; }
  int LinesPerBlock() const { return lines_per_block_; }
  size_t BlockCount() const { return block_offsets_.empty() ? 0 : block_offsets_.size() - 1; }
  size_t DictionarySize() const { return dictionary_.size(); }
  size_t StoredDictionarySize() const { return dictionary_stored_; }
  size_t StoredTextSize() const { return block_area_size_; }

  // Stored line n (1..StoredLineCount) of `payload`, its kind byte first;
  // empty outside them. The view lasts until a few more blocks have been read.
  std::string_view Line(const uint8_t* payload, uint32_t n) const;

 private:
  UnicodeImage();
  struct Cache;
  bool LoadBlock(const uint8_t* payload, size_t block, std::string& out, std::vector<uint32_t>& starts) const;

  UnicodeSettings settings_;
  uint32_t line_count_ = 0;
  uint32_t stored_lines_ = 0;
  uint64_t text_bytes_ = 0;
  int lines_per_block_ = 1;
  std::string title_;
  std::vector<std::string> banners_, infos_;
  std::vector<UnicodeSection> sections_;
  std::vector<UnicodeLink> links_;
  std::string dictionary_;
  size_t dictionary_stored_ = 0;
  size_t block_area_ = 0, block_area_size_ = 0;
  std::vector<uint32_t> block_offsets_;  // BlockCount + 1 entries into the block area
  std::vector<uint32_t> block_sizes_;    // each block's decompressed size
  std::unique_ptr<Cache> cache_;
};

// The payload of a book in the Unicode layout. Refuses (nullopt, `error`
// set) what the format cannot hold: too many lines or sections, a line or
// a string too long.
std::optional<std::vector<uint8_t>> WriteUnicodePayload(const UnicodeBook& book, std::string& error);

// The payload of a book without lines, title or sections, the same bytes
// as WriteUnicodePayload gives for one, for a reader that needs an empty
// book and carries no compressor.
std::vector<uint8_t> EmptyUnicodePayload();

// A variable-length count as the lines store it: seven bits a byte, the low
// bits first, the high bit set on every byte but the last.
void AppendVarint(std::string& out, uint32_t value);
// Reads one at p (moved past it); false when it does not end before limit
// or does not fit 32 bits.
bool ReadVarint(const uint8_t*& p, const uint8_t* limit, uint32_t& value);

}  // namespace bindery

#endif  // BINDERY_BOOK_UNICODE_IMAGE_H_
