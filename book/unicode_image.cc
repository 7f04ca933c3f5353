/*
 * Writes a Unicode book as one payload of bytes and reads it back line by line.
 * WriteUnicodePayload packs the lines into separately compressed blocks and lays strings,
 * sections, block index, dictionary, blocks and links behind a fixed header; Parse checks that
 * header and the tables against the payload's size and keeps the small parts, but decompresses no
 * text block. Line then finds a line's block and takes it from a small cache, which LoadBlock
 * fills from the payload. The image holds offsets into the payload and not its bytes, so Line must
 * be given the same payload that Parse checked.
 */
#include "book/unicode_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace bindery {

namespace {

// Offsets inside the header.
namespace uh {
// Numbers are little-endian, and an "offset, size" pair is two 32-bit words, the size 4 bytes on.
// Parse reads through the same constants the writers fill, so moving one changes the stored
// format, and books already bound would be misread.
inline constexpr size_t kVersion = 0;
inline constexpr size_t kHeaderSize = 2;
inline constexpr size_t kLeftMargin = 4;
inline constexpr size_t kScheme = 5;
inline constexpr size_t kCustom = 6;  // five attributes
inline constexpr size_t kMenuArea = 11;
inline constexpr size_t kMenuBar = 12;
inline constexpr size_t kOutputLevel = 13;
inline constexpr size_t kBackdropOn = 14;
inline constexpr size_t kMarkLimit = 16;
inline constexpr size_t kTextWidth = 18;
inline constexpr size_t kMenuStyle = 20;
inline constexpr size_t kLineCount = 24;
inline constexpr size_t kStoredLines = 28;
inline constexpr size_t kSectionCount = 32;
inline constexpr size_t kBannerCount = 36;
inline constexpr size_t kInfoCount = 37;
inline constexpr size_t kLinesPerBlock = 38;
inline constexpr size_t kStrings = 40;     // offset, size
inline constexpr size_t kSections = 48;    // offset
inline constexpr size_t kBlockIndex = 52;  // offset
inline constexpr size_t kDictionary = 56;  // offset, stored size, size
inline constexpr size_t kBlocks = 68;      // offset, size
inline constexpr size_t kTextBytes = 76;   // 8 bytes
inline constexpr size_t kLinks = 84;       // offset, size; 0 and 0 in a book without links
}  // namespace uh

inline constexpr size_t kSectionEntry = 12;  // first line, name offset, name length, level, reserved
inline constexpr size_t kBlockEntry = 8;     // offset into the block area, decompressed size
// Source line, first byte, end byte, kind, reserved, then the target: line
// and byte, or the address's offset in the addresses and its length.
inline constexpr size_t kLinkEntry = 16;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  Put32(b, at, uint32_t(v));
  Put32(b, at + 4, uint32_t(v >> 32));
}

// A part [offset, offset + size) lies inside the payload, after the header.
// The format's version and the header's size, and the book's settings.
void PutHeadAndSettings(std::vector<uint8_t>& out, const UnicodeSettings& s) {
  Put16(out, uh::kVersion, kUnicodeFormatVersion);
  Put16(out, uh::kHeaderSize, uint16_t(kUnicodeHeaderSize));
  out[uh::kLeftMargin] = s.left_margin;
  out[uh::kScheme] = s.scheme_number;
  for (size_t i = 0; i < 5; ++i) out[uh::kCustom + i] = s.custom[i];
  out[uh::kMenuArea] = s.menu_area;
  out[uh::kMenuBar] = s.menu_bar;
  out[uh::kOutputLevel] = s.output_level;
  out[uh::kBackdropOn] = s.backdrop_on ? 1 : 0;
  Put16(out, uh::kMarkLimit, s.mark_limit);
  Put16(out, uh::kTextWidth, s.text_width);
  Put32(out, uh::kMenuStyle, s.menu_style);
}

// The order of the tests matters: `total - offset` would wrap round for an offset past the end. In
// a payload of 100000 bytes, offset 99990 with size 10 passes and size 11 does not. Sizes come in
// 64 bits so that a large count times its entry size cannot wrap before it gets here.
bool Within(uint64_t offset, uint64_t size, size_t total) {
  return offset >= kUnicodeHeaderSize && offset <= total && size <= total - offset;
}

// Raw deflate (no zlib header: the payload's CRC already guards the bytes).
constexpr int kRawDeflate = -15;

// `out_size` must be the exact decompressed size: the stream has to end just as the buffer fills,
// so one that is too short or too long fails. The dictionary must be the bytes Deflate was given.
// On failure `out` is left empty. The buffer is allocated before anything is read, so callers must
// bound `out_size` first.
bool Inflate(const uint8_t* in, size_t in_size, std::string_view dictionary, size_t out_size, std::string& out) {
  out.assign(out_size, '\0');
  z_stream z{};
  if (inflateInit2(&z, kRawDeflate) != Z_OK) return false;
  bool ok = dictionary.empty() ||
            inflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), uInt(dictionary.size())) == Z_OK;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(in_size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out_size);
  ok = ok && inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  if (!ok) out.clear();
  return ok;
}

bool Deflate(std::string_view in, std::string_view dictionary, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflate, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = dictionary.empty() ||
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), uInt(dictionary.size())) == Z_OK;
  // deflateBound gives room enough for one Z_FINISH call to end the stream, so no loop is needed;
  // any other result counts as failure and leaves `out` empty.
  out.resize(deflateBound(&z, uLong(in.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(ok ? z.total_out : 0);
  deflateEnd(&z);
  return ok;
}

// Reads a string of the strings area (u16 length, then the bytes) at *at.
bool ReadString(const uint8_t* area, size_t size, size_t& at, std::string& out) {
  // `at` must not be past `size`, or the subtraction wraps. It moves only when the whole string
  // was read: for the bytes 2, 0, 'h', 'i' the length is 2 and `at` goes from 0 to 4.
  if (size - at < 2) return false;
  const size_t len = Get16(area + at);
  if (size - at - 2 < len) return false;
  out.assign(reinterpret_cast<const char*>(area + at + 2), len);
  at += 2 + len;
  return true;
}

}  // namespace

// Seven bits go out at a time, the lowest first, with the top bit set on each byte but the last:
// 300 gives 0xAC (0x80 | 44), then 0x02. Zero still takes one byte, so an empty line has a length
// too.
void AppendVarint(std::string& out, uint32_t value) {
  while (value >= 0x80) {
    out.push_back(char(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  out.push_back(char(value));
}

// Five bytes carry 35 bits, more than the result holds, so the sum is kept in 64 bits and refused
// when it needs more than 32. A number left unfinished at the limit or after its fifth byte fails
// too. `p` has moved on even after a failure, so a caller cannot resume from it.
bool ReadVarint(const uint8_t*& p, const uint8_t* limit, uint32_t& value) {
  uint64_t v = 0;
  for (int shift = 0; p < limit && shift < 35; shift += 7) {
    const uint8_t b = *p++;
    v |= uint64_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      if (v > 0xFFFFFFFFu) return false;
      value = uint32_t(v);
      return true;
    }
  }
  return false;
}

// The blocks read last, so that paging back and forth, or a search that
// looks at a line again, does not decompress the same block each time.
struct UnicodeImage::Cache {
  static constexpr size_t kSlots = 8;
  struct Slot {
    // No real block has this number, so an unfilled slot never matches; its `used` of 0 makes it
    // the first to be taken.
    size_t block = SIZE_MAX;
    uint64_t used = 0;
    std::string data;
    // Two entries for a line, its start and its end, because the next line's length bytes stand
    // between one line's end and the next one's start.
    std::vector<uint32_t> starts;  // where each line's bytes start, one more for the end
  };
  std::array<Slot, kSlots> slots;
  uint64_t clock = 0;
};

std::vector<uint8_t> EmptyUnicodePayload() {
  // The header, an empty title and the block index's end entry: what the
  // writer makes of a book without lines, written here without the
  // compressor, which a reader has no use for.
  constexpr size_t kStringsAt = kUnicodeHeaderSize;
  // The strings area is 2 bytes, the zero length of the title. The sections share the index's
  // offset, as there are no entries between them. The index holds just its end entry, whose offset
  // 0 matches the size of the empty text, as Parse demands.
  constexpr size_t kIndexAt = kStringsAt + 2;
  constexpr size_t kEnd = kIndexAt + kBlockEntry;
  std::vector<uint8_t> out(kEnd, 0);
  PutHeadAndSettings(out, UnicodeSettings{});
  Put16(out, uh::kLinesPerBlock, 128);
  Put32(out, uh::kStrings, uint32_t(kStringsAt));
  Put32(out, uh::kStrings + 4, 2);
  Put32(out, uh::kSections, uint32_t(kIndexAt));
  Put32(out, uh::kBlockIndex, uint32_t(kIndexAt));
  Put32(out, uh::kDictionary, uint32_t(kEnd));
  Put32(out, uh::kBlocks, uint32_t(kEnd));
  return out;
}

UnicodeImage::UnicodeImage() : cache_(std::make_unique<Cache>()) {}
UnicodeImage::~UnicodeImage() = default;
// Moving hands over the cache itself, so views already given stay good. The moved-from image has
// no cache left: it may be destroyed or assigned to, but Line must not be called on it.
UnicodeImage::UnicodeImage(UnicodeImage&&) noexcept = default;
UnicodeImage& UnicodeImage::operator=(UnicodeImage&&) noexcept = default;

// The fields are listed by hand because the cache is not copied along; a new field must be added
// here or copies will lack it. The copy starts with an empty cache of its own, so reading through
// one image never disturbs views taken from the other.
UnicodeImage::UnicodeImage(const UnicodeImage& o)
    : settings_(o.settings_),
      line_count_(o.line_count_),
      stored_lines_(o.stored_lines_),
      text_bytes_(o.text_bytes_),
      lines_per_block_(o.lines_per_block_),
      title_(o.title_),
      banners_(o.banners_),
      infos_(o.infos_),
      sections_(o.sections_),
      links_(o.links_),
      dictionary_(o.dictionary_),
      dictionary_stored_(o.dictionary_stored_),
      block_area_(o.block_area_),
      block_area_size_(o.block_area_size_),
      block_offsets_(o.block_offsets_),
      block_sizes_(o.block_sizes_),
      cache_(std::make_unique<Cache>()) {}

UnicodeImage& UnicodeImage::operator=(const UnicodeImage& o) {
  if (this != &o) *this = UnicodeImage(o);
  return *this;
}

// Stops at the first failed check with `error` set and no image. The checks run in an order in
// which the earlier ones make the later reads and arithmetic valid, and a count is bounded before
// anything is sized by it. LoadBlock relies on them and does not repeat them.
std::optional<UnicodeImage> UnicodeImage::Parse(const uint8_t* p, size_t size, std::string& error) {
  auto damaged = [&](const char* what) {
    error = std::string("the book is damaged (") + what + ")";
    return std::nullopt;
  };
  if (size < kUnicodeHeaderSize) return damaged("its header is cut short");
  if (Get16(p + uh::kVersion) != kUnicodeFormatVersion) {
    error = "the book was bound in a newer form of the Unicode layout than this reader knows";
    return std::nullopt;
  }
  if (Get16(p + uh::kHeaderSize) != kUnicodeHeaderSize) return damaged("its header has the wrong size");

  UnicodeImage img;
  UnicodeSettings& s = img.settings_;
  s.left_margin = p[uh::kLeftMargin];
  s.scheme_number = p[uh::kScheme];
  for (size_t i = 0; i < 5; ++i) s.custom[i] = p[uh::kCustom + i];
  s.menu_area = p[uh::kMenuArea];
  s.menu_bar = p[uh::kMenuBar];
  s.output_level = p[uh::kOutputLevel];
  s.backdrop_on = p[uh::kBackdropOn] != 0;
  s.mark_limit = Get16(p + uh::kMarkLimit);
  s.text_width = Get16(p + uh::kTextWidth);
  s.menu_style = Get32(p + uh::kMenuStyle);
  img.line_count_ = Get32(p + uh::kLineCount);
  img.stored_lines_ = Get32(p + uh::kStoredLines);
  const uint32_t sections = Get32(p + uh::kSectionCount);
  const size_t banners = p[uh::kBannerCount], infos = p[uh::kInfoCount];
  img.lines_per_block_ = Get16(p + uh::kLinesPerBlock);
  img.text_bytes_ = Get64(p + uh::kTextBytes);
  if (img.line_count_ > img.stored_lines_ || img.stored_lines_ > kMaxUnicodeLines)
    return damaged("its line counts do not fit together");
  if (sections > uint32_t(kMaxUnicodeSections) || banners > size_t(kMaxUnicodeBannerLines) ||
      infos > size_t(kMaxUnicodeInfoLines))
    return damaged("it counts more sections or info lines than a book may have");
  if (img.lines_per_block_ < 1) return damaged("its blocks hold no lines");

  // The strings: the title, the banner lines, the info lines, then the
  // section names wherever the section table says.
  const uint32_t strings_at = Get32(p + uh::kStrings), strings_size = Get32(p + uh::kStrings + 4);
  if (!Within(strings_at, strings_size, size)) return damaged("its strings lie outside it");
  const uint8_t* strings = p + strings_at;
  size_t at = 0;
  if (!ReadString(strings, strings_size, at, img.title_)) return damaged("its title is cut short");
  img.banners_.resize(banners);
  img.infos_.resize(infos);
  for (std::string& b : img.banners_)
    if (!ReadString(strings, strings_size, at, b)) return damaged("a banner line is cut short");
  for (std::string& i : img.infos_)
    if (!ReadString(strings, strings_size, at, i)) return damaged("an info line is cut short");

  const uint32_t sections_at = Get32(p + uh::kSections);
  if (!Within(sections_at, uint64_t(sections) * kSectionEntry, size)) return damaged("its sections lie outside it");
  img.sections_.resize(sections);
  for (uint32_t k = 0; k < sections; ++k) {
    const uint8_t* e = p + sections_at + k * kSectionEntry;
    UnicodeSection& sec = img.sections_[k];
    sec.first_line = Get32(e);
    const uint32_t name_at = Get32(e + 4);
    const uint16_t name_len = Get16(e + 8);
    sec.level = e[10];
    if (name_at > strings_size || name_len > strings_size - name_at) return damaged("a section name lies outside it");
    sec.name.assign(reinterpret_cast<const char*>(strings + name_at), name_len);
    const uint32_t previous = k == 0 ? 1 : img.sections_[k - 1].first_line;
    if (sec.first_line < previous || sec.first_line > std::max<uint32_t>(img.line_count_, 1) || sec.level < 1)
      return damaged("its sections are out of order");
  }

  const uint32_t dict_at = Get32(p + uh::kDictionary), dict_stored = Get32(p + uh::kDictionary + 4),
                 dict_size = Get32(p + uh::kDictionary + 8);
  if (!Within(dict_at, dict_stored, size) || dict_size > (1u << 16)) return damaged("its dictionary lies outside it");
  // The dictionary is stored compressed, without a dictionary of its own, and is expanded once
  // here because every block needs it. With a size of 0 it stays empty, and Inflate then sets
  // none.
  if (dict_size > 0 && !Inflate(p + dict_at, dict_stored, {}, dict_size, img.dictionary_))
    return damaged("its dictionary cannot be read");
  img.dictionary_stored_ = dict_stored;

  const uint32_t blocks_at = Get32(p + uh::kBlocks), blocks_size = Get32(p + uh::kBlocks + 4);
  if (!Within(blocks_at, blocks_size, size)) return damaged("its text lies outside it");
  img.block_area_ = blocks_at;
  img.block_area_size_ = blocks_size;
  // Rounded up: 300 lines at 128 to a block give (300 + 127) / 128 = 3 blocks, the last holding 44
  // lines, and so 4 index entries.
  const size_t block_count = (size_t(img.stored_lines_) + size_t(img.lines_per_block_) - 1) / size_t(img.lines_per_block_);
  const uint32_t index_at = Get32(p + uh::kBlockIndex);
  if (!Within(index_at, (uint64_t(block_count) + 1) * kBlockEntry, size)) return damaged("its block index lies outside it");
  img.block_offsets_.resize(block_count + 1);
  img.block_sizes_.resize(block_count);
  // The 5 is the longest length number AppendVarint writes. The limit is needed because Inflate
  // allocates a block's declared size before it reads a byte of it.
  const size_t most = size_t(img.lines_per_block_) * (kMaxUnicodeLineBytes + 5);
  for (size_t b = 0; b <= block_count; ++b) {
    const uint8_t* e = p + index_at + b * kBlockEntry;
    img.block_offsets_[b] = Get32(e);
    if (b < block_count) {
      img.block_sizes_[b] = Get32(e + 4);
      if (img.block_sizes_[b] > std::min(most, kMaxUnicodeBlockBytes)) return damaged("a block is larger than it may be");
    }
    // Offsets that never fall and never pass the area's end keep `to - from` in LoadBlock from
    // wrapping, and its reads inside the payload.
    if ((b > 0 && img.block_offsets_[b] < img.block_offsets_[b - 1]) || img.block_offsets_[b] > blocks_size)
      return damaged("its block index is out of order");
  }
  if (img.block_offsets_[0] != 0 || img.block_offsets_[block_count] != blocks_size)
    return damaged("its block index does not cover its text");

  // The links: a count, the entries, then the addresses they name. A book
  // bound before links were kept has zeros here, and no links.
  const uint32_t links_at = Get32(p + uh::kLinks), links_size = Get32(p + uh::kLinks + 4);
  if (links_size > 0) {
    if (!Within(links_at, links_size, size) || links_size < 4) return damaged("its links lie outside it");
    const uint8_t* l = p + links_at;
    const uint32_t count = Get32(l);
    // The count is tested against the bytes present before `resize`, so a damaged count cannot ask
    // for a huge table.
    if (uint64_t(count) * kLinkEntry > links_size - 4) return damaged("its links lie outside it");
    const uint8_t* addresses = l + 4 + size_t(count) * kLinkEntry;
    const size_t addresses_size = links_size - 4 - size_t(count) * kLinkEntry;
    img.links_.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* e = l + 4 + size_t(k) * kLinkEntry;
      UnicodeLink& link = img.links_[k];
      link.line = Get32(e);
      link.from = Get16(e + 4);
      link.to = Get16(e + 6);
      const uint8_t kind = e[8];
      if (kind < UnicodeLink::kInside || kind > UnicodeLink::kOutside) return damaged("a link is of no known kind");
      link.kind = UnicodeLink::Kind(kind);
      const uint32_t target = Get32(e + 10);
      const uint16_t extra = Get16(e + 14);
      // No text is decompressed here, so the range is held only to the longest line a book may
      // have; the writer holds it to the line's real length.
      if (link.line < 1 || link.line > img.stored_lines_ || link.from > link.to ||
          link.to > kMaxUnicodeLineBytes)
        return damaged("a link stands outside the text");
      // For an outside link the target is an offset into the addresses and `extra` a length; for
      // an inside one they are a stored line and a byte in it.
      if (link.kind == UnicodeLink::kOutside) {
        if (target > addresses_size || extra > addresses_size - target) return damaged("a link's address lies outside it");
        link.address.assign(reinterpret_cast<const char*>(addresses + target), extra);
      } else {
        if (target < 1 || target > img.stored_lines_) return damaged("a link leads outside the text");
        link.target_line = target;
        link.target_offset = extra;
      }
      if (k > 0 && (link.line < img.links_[k - 1].line ||
                    (link.line == img.links_[k - 1].line && link.from < img.links_[k - 1].from)))
        return damaged("its links are out of order");
    }
  }
  return img;
}

// `block` must be below the number of blocks. A false return leaves `starts` empty. A length that
// does not fit ends the list without failing, so the lines before it can still be read and Line
// gives "" for the rest.
bool UnicodeImage::LoadBlock(const uint8_t* payload, size_t block, std::string& out,
                             std::vector<uint32_t>& starts) const {
  starts.clear();
  const uint32_t from = block_offsets_[block], to = block_offsets_[block + 1];
  if (!Inflate(payload + block_area_ + from, to - from, dictionary_, block_sizes_[block], out)) return false;
  // The lines of the block: a length, then the bytes.
  const uint8_t* const begin = reinterpret_cast<const uint8_t*>(out.data());
  const uint8_t* q = begin;
  const uint8_t* const end = begin + out.size();
  for (int k = 0; k < lines_per_block_ && q < end; ++k) {
    uint32_t len = 0;
    if (!ReadVarint(q, end, len) || len > kMaxUnicodeLineBytes || len > size_t(end - q)) break;
    starts.push_back(uint32_t(q - begin));
    q += len;
    starts.push_back(uint32_t(q - begin));
  }
  return true;
}

// A view stays good only until its slot is filled with another block, which can happen once lines
// of eight other blocks have been read; a caller that keeps a line longer must copy it. Line
// changes the cache though it is const, so threads must not share an image without a lock. Slots
// are matched by block number alone, so one image must see one payload.
std::string_view UnicodeImage::Line(const uint8_t* payload, uint32_t n) const {
  if (n < 1 || n > stored_lines_) return {};
  const size_t block = (n - 1) / uint32_t(lines_per_block_);
  const size_t k = (n - 1) % uint32_t(lines_per_block_);
  Cache& c = *cache_;
  Cache::Slot* slot = nullptr;
  for (Cache::Slot& s : c.slots)
    if (s.block == block) slot = &s;
  if (slot == nullptr) {
    slot = &*std::min_element(c.slots.begin(), c.slots.end(),
                              [](const Cache::Slot& a, const Cache::Slot& b) { return a.used < b.used; });
    // The slot keeps the block's number even when loading fails, so a damaged block is not
    // decompressed again at each read; its lines come back empty.
    slot->block = block;
    if (!LoadBlock(payload, block, slot->data, slot->starts)) slot->starts.clear();
  }
  slot->used = ++c.clock;
  if (2 * k + 1 >= slot->starts.size()) return {};
  return std::string_view(slot->data).substr(slot->starts[2 * k], slot->starts[2 * k + 1] - slot->starts[2 * k]);
}

namespace {

// The preset dictionary: pieces of the text from all through the book, so
// that each block finds the book's common words and phrases before its own
// first use of them.
std::string ChooseDictionary(const std::vector<std::string>& lines) {
  // 64 pieces of 256 bytes, spaced evenly: piece k starts at text offset k * step. A text that
  // gets past the size test below has a step of at least 1024, so pieces never overlap and `next`
  // never moves back.
  constexpr size_t kDictionaryBytes = 16384, kPieces = 64, kPiece = kDictionaryBytes / kPieces;
  size_t total = 0;
  for (const std::string& l : lines) total += l.size() + 1;
  // A short book gains nothing from a dictionary it must carry as well.
  if (total < 4 * kDictionaryBytes) return {};
  std::string dict;
  const size_t step = total / kPieces;
  size_t at = 0, next = 0;  // text offset of the line at hand; where the next piece starts
  for (const std::string& l : lines) {
    const size_t end = at + l.size() + 1;
    while (next < end && dict.size() < kDictionaryBytes) {
      // A piece runs on across lines until it has its bytes.
      size_t from = next - at;
      std::string rest = l.substr(std::min(from, l.size())) + "\n";
      const size_t want = kPiece - (dict.size() % kPiece);
      dict += rest.substr(0, want);
      next += std::min(want, rest.size());
      // A full piece sends `next` to the start of the following one: with a step of 1024, filling
      // the first 256 bytes sets it to 1024. Until then it stands just past the bytes taken, which
      // leads on into the next line when this one is used up.
      if (dict.size() % kPiece == 0) next = (dict.size() / kPiece) * step;
    }
    at = end;
  }
  return dict;
}

}  // namespace

// Sections are taken as given, though Parse refuses a book whose sections are out of order, so the
// caller must supply them sorted by first line, starting at 1 or later, with levels of 1 or more.
std::optional<std::vector<uint8_t>> WriteUnicodePayload(const UnicodeBook& book, std::string& error) {
  auto refuse = [&](std::string why) {
    error = std::move(why);
    return std::nullopt;
  };
  if (book.lines.size() > kMaxUnicodeLines) return refuse("the book has more lines than a book may hold");
  if (book.line_count > book.lines.size()) return refuse("the book counts more lines than it has");
  if (book.sections.size() > size_t(kMaxUnicodeSections)) return refuse("the book has more sections than a book may hold");
  if (book.banner_lines.size() > size_t(kMaxUnicodeBannerLines) || book.info_lines.size() > size_t(kMaxUnicodeInfoLines))
    return refuse("the book has more banner or info lines than a book may hold");
  for (const std::string& l : book.lines)
    if (l.size() > kMaxUnicodeLineBytes) return refuse("a line is longer than a book may hold");

  // Strings: title, banners, infos, then the section names.
  std::string strings;
  auto add = [&](const std::string& s) {
    const uint16_t len = uint16_t(std::min<size_t>(s.size(), 0xFFFF));
    strings.push_back(char(len & 0xFF));
    strings.push_back(char(len >> 8));
    strings.append(s, 0, len);
  };
  add(book.title);
  for (const std::string& b : book.banner_lines) add(b);
  for (const std::string& i : book.info_lines) add(i);
  std::vector<uint32_t> name_at(book.sections.size());
  for (size_t k = 0; k < book.sections.size(); ++k) {
    // Skips the 2 length bytes, because a section entry carries the name's length itself: after a
    // title of "Ab" alone (4 bytes) the first name is at 6.
    name_at[k] = uint32_t(strings.size() + 2);
    add(book.sections[k].name);
  }

  const std::string dictionary = ChooseDictionary(book.lines);
  std::string stored_dictionary;
  if (!dictionary.empty() && !Deflate(dictionary, {}, stored_dictionary)) return refuse("the text could not be compressed");

  const size_t per_block = 128;
  std::string blocks;
  std::vector<uint32_t> offsets, sizes;
  uint64_t text_bytes = 0;
  for (size_t first = 0; first < book.lines.size(); first += per_block) {
    std::string raw, packed;
    for (size_t n = first; n < std::min(book.lines.size(), first + per_block); ++n) {
      AppendVarint(raw, uint32_t(book.lines[n].size()));
      raw += book.lines[n];
      // Lines from `line_count` on are stored but not counted; the count takes one byte more for
      // each line, though no line end is stored.
      if (n < book.line_count) text_bytes += book.lines[n].size() + 1;
    }
    if (!Deflate(raw, dictionary, packed)) return refuse("the text could not be compressed");
    offsets.push_back(uint32_t(blocks.size()));
    sizes.push_back(uint32_t(raw.size()));
    blocks += packed;
    if (blocks.size() > 0xF0000000u) return refuse("the book's text is larger than a book may hold");
  }
  // The end entry: it gives the last block its end, and is the only entry of a book without lines.
  offsets.push_back(uint32_t(blocks.size()));

  const size_t strings_at = kUnicodeHeaderSize;
  const size_t sections_at = strings_at + strings.size();
  const size_t index_at = sections_at + book.sections.size() * kSectionEntry;
  const size_t dict_at = index_at + offsets.size() * kBlockEntry;
  const size_t blocks_at = dict_at + stored_dictionary.size();
  std::string links;
  if (!book.links.empty()) {
    std::string addresses;
    links.assign(4 + book.links.size() * kLinkEntry, '\0');
    auto put = [&](size_t at, uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) links[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    put(0, uint32_t(book.links.size()), 4);
    for (size_t k = 0; k < book.links.size(); ++k) {
      const UnicodeLink& link = book.links[k];
      const size_t e = 4 + k * kLinkEntry;
      if (link.line < 1 || link.line > book.lines.size() || link.from > link.to ||
          link.to > book.lines[link.line - 1].size())
        return refuse("a link stands outside its line");
      if (k > 0 && (link.line < book.links[k - 1].line ||
                    (link.line == book.links[k - 1].line && link.from < book.links[k - 1].from)))
        return refuse("the links are out of order");
      put(e, link.line, 4);
      put(e + 4, link.from, 2);
      put(e + 6, link.to, 2);
      links[e + 8] = char(link.kind);
      if (link.kind == UnicodeLink::kOutside) {
        if (link.address.size() > 0xFFFF) return refuse("a link's address is longer than a book may hold");
        // The offset counts from the end of the entries, where the addresses are appended after
        // the loop; links with the same address each store a copy.
        put(e + 10, uint32_t(addresses.size()), 4);
        put(e + 14, uint32_t(link.address.size()), 2);
        addresses += link.address;
      } else {
        if (link.target_line < 1 || link.target_line > book.lines.size()) return refuse("a link leads outside the text");
        put(e + 10, link.target_line, 4);
        put(e + 14, link.target_offset, 2);
      }
    }
    links += addresses;
  }
  const size_t links_at = blocks_at + blocks.size();
  // Zero-filled, so whatever is not set below reads as 0, among it the links' offset and size when
  // the book has none.
  std::vector<uint8_t> out(links_at + links.size(), 0);

  PutHeadAndSettings(out, book.settings);
  Put32(out, uh::kLineCount, book.line_count);
  Put32(out, uh::kStoredLines, uint32_t(book.lines.size()));
  Put32(out, uh::kSectionCount, uint32_t(book.sections.size()));
  out[uh::kBannerCount] = uint8_t(book.banner_lines.size());
  out[uh::kInfoCount] = uint8_t(book.info_lines.size());
  Put16(out, uh::kLinesPerBlock, uint16_t(per_block));
  Put32(out, uh::kStrings, uint32_t(strings_at));
  Put32(out, uh::kStrings + 4, uint32_t(strings.size()));
  Put32(out, uh::kSections, uint32_t(sections_at));
  Put32(out, uh::kBlockIndex, uint32_t(index_at));
  Put32(out, uh::kDictionary, uint32_t(dict_at));
  Put32(out, uh::kDictionary + 4, uint32_t(stored_dictionary.size()));
  Put32(out, uh::kDictionary + 8, uint32_t(dictionary.size()));
  Put32(out, uh::kBlocks, uint32_t(blocks_at));
  Put32(out, uh::kBlocks + 4, uint32_t(blocks.size()));
  Put64(out, uh::kTextBytes, text_bytes);

  std::memcpy(out.data() + strings_at, strings.data(), strings.size());
  for (size_t k = 0; k < book.sections.size(); ++k) {
    const size_t e = sections_at + k * kSectionEntry;
    Put32(out, e, book.sections[k].first_line);
    Put32(out, e + 4, name_at[k]);
    Put16(out, e + 8, uint16_t(std::min<size_t>(book.sections[k].name.size(), 0xFFFF)));
    out[e + 10] = book.sections[k].level;
  }
  for (size_t b = 0; b < offsets.size(); ++b) {
    Put32(out, index_at + b * kBlockEntry, offsets[b]);
    if (b < sizes.size()) Put32(out, index_at + b * kBlockEntry + 4, sizes[b]);
  }
  std::memcpy(out.data() + dict_at, stored_dictionary.data(), stored_dictionary.size());
  std::memcpy(out.data() + blocks_at, blocks.data(), blocks.size());
  if (!links.empty()) {
    Put32(out, uh::kLinks, uint32_t(links_at));
    Put32(out, uh::kLinks + 4, uint32_t(links.size()));
    std::memcpy(out.data() + links_at, links.data(), links.size());
  }
  return out;
}

}  // namespace bindery
