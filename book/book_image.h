// The built-in book, held as the exact bytes of the payload appended to the
// reader. It comes in three layouts (FORMAT.md draws them byte for byte):
// the Unicode layout (book/unicode_image.h) for books in UTF-8, and two in
// code page 437:
//
// - classic: two text blocks of 64,512 bytes, the header record with a 16-bit
//   line index, and the dictionary; at most 16,800 stored lines;
// - large, for books the classic one cannot hold: the same header record and
//   dictionary first, then a 32-bit index of every stored line and one text
//   area; up to 65,535 stored lines.
//
// Everything but where the stored lines are is the same in the two: the
// header fields, the dictionary and the bytes of each stored line. Every
// field lives at a fixed offset so that a book bound by one version of the
// tool reads the same in every reader.
//
// The reader sees every layout alike through the accessors marked "every
// layout": counts and line numbers as plain ints, texts in UTF-8. It changes
// only the scheme, the menu style and (padded) section names, and only in
// memory. The raw header accessors (U8, Str, BookTitle, SectionName, ...)
// are the code page 437 layouts' own, for the bind tool and `bindery info`.
#ifndef BINDERY_BOOK_BOOK_IMAGE_H_
#define BINDERY_BOOK_BOOK_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/reflow.h"
#include "book/unicode_image.h"

namespace bindery {

inline constexpr size_t kTextBlockSize = 64512;
inline constexpr size_t kHeaderSize = 36960;
inline constexpr size_t kImageSize = 2 * kTextBlockSize + kHeaderSize;  // 165,984
inline constexpr size_t kDictionaryEntries = 128;
inline constexpr size_t kDictionarySlot = 7;  // one length byte, six characters
inline constexpr size_t kDictionaryBytes = kDictionaryEntries * kDictionarySlot;  // 896
inline constexpr size_t kPayloadSize = kImageSize + kDictionaryBytes;            // 166,880

// The large layout: the header record, the dictionary, then from
// kLargeIndexBase one 32-bit little-endian offset per stored line into the
// text area and one more for its end (so entry n - 1 starts line n, entry n
// ends it), then the text area.
inline constexpr size_t kLargeIndexBase = kHeaderSize + kDictionaryBytes;  // 37,856
inline constexpr int kMaxLargeStoredLines = 65535;  // line numbers stay 16-bit
// The text area a large payload may have: more than 65,535 lines of the
// longest stored form need. A loader refuses a longer one unread.
inline constexpr size_t kMaxLargeTextBytes = size_t(32) << 20;
inline constexpr size_t kMaxLargePayloadSize =
    kLargeIndexBase + 4 * (size_t(kMaxLargeStoredLines) + 1) + kMaxLargeTextBytes;

enum class ImageLayout : uint8_t { kClassic, kLarge, kUnicode };

// Capacities of the format.
inline constexpr int kMaxStoredLines = 16800;  // classic
inline constexpr int kMaxSectionNames = 56;
inline constexpr int kMaxSectionStarts = 140;
inline constexpr int kMaxInfoLines = 10;
inline constexpr int kMaxBannerLines = 3;
inline constexpr int kTitleCapacity = 30;
inline constexpr int kSectionNameCapacity = 40;
inline constexpr int kBannerCapacity = 40;
inline constexpr int kInfoLineCapacity = 58;
inline constexpr int kMaxLineLength = 255;
// The most bytes one stored line of the code page 437 layouts takes: a
// verbatim marker, 255 characters and its carriage return, or a run line of
// 255 escaped elements (three values of up to three bytes each).
inline constexpr size_t kMaxStoredLineBytes = 2 + 9 * 255 + 1;

// Offsets inside the header record.
namespace hdr {
inline constexpr size_t kReserved0 = 0;
inline constexpr size_t kLeftMargin = 1;
inline constexpr size_t kSchemeNumber = 2;
inline constexpr size_t kCustomBar = 3;
inline constexpr size_t kCustomNormal = 4;
inline constexpr size_t kCustomEmphasis1 = 5;
inline constexpr size_t kCustomEmphasis2 = 6;
inline constexpr size_t kCustomEmphasis3 = 7;
inline constexpr size_t kMenuArea = 8;
inline constexpr size_t kMenuBar = 9;
inline constexpr size_t kBookTitle = 10;           // string[30]
inline constexpr size_t kBannerLineCount = 41;
inline constexpr size_t kBannerLinesBase = 1;      // line k at 1 + 41*k
inline constexpr size_t kMenuStyle = 165;
inline constexpr size_t kSectionCount = 166;
inline constexpr size_t kSectionNamesBase = 126;   // slot k at 126 + 41*k
inline constexpr size_t kSplitLine = 2463;
inline constexpr size_t kStoredLineCount = 2465;
inline constexpr size_t kReserved2467 = 2467;      // 10 bytes of zero
inline constexpr size_t kLineCount = 2477;
inline constexpr size_t kLineIndexBase = 2477;     // LineIndex[n] at 2477 + 2*n
inline constexpr size_t kSectionStartCount = 36079;
inline constexpr size_t kSectionStartsBase = 36078;  // entry k at 36078 + 2*k
inline constexpr size_t kDictionaryOn = 36360;
inline constexpr size_t kInfoLineCount = 36361;
inline constexpr size_t kInfoLinesBase = 36303;    // line k at 36303 + 59*k
inline constexpr size_t kOutputLevel = 36952;
inline constexpr size_t kPageBreakChar = 36953;
inline constexpr size_t kBackdropOn = 36954;
inline constexpr size_t kBackdropLineCount = 36955;
inline constexpr size_t kMarkLimit = 36956;
inline constexpr size_t kReserved36958 = 36958;
}  // namespace hdr

// Bytes with a meaning of their own inside stored lines.
inline constexpr uint8_t kLineEnd = 0x0D;
inline constexpr uint8_t kVerbatimMarker = 0x01;
inline constexpr uint8_t kAttributedRunStart = 0x1B;    // first byte of an attributed run line
inline constexpr uint8_t kUnattributedRunStart = 0x00;  // first byte of an unattributed run line
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint8_t kEmphasis1On = 0x06;   // bold
inline constexpr uint8_t kEmphasis2On = 0x10;   // italic
inline constexpr uint8_t kEmphasis3On = 0x03;   // underline
inline constexpr uint8_t kEmphasis1Off = 0x05;
inline constexpr uint8_t kEmphasis2Off = 0x11;
inline constexpr uint8_t kEmphasis3Off = 0x04;
inline constexpr uint8_t kFirstDictionaryByte = 127;
inline constexpr uint8_t kLastDictionaryByte = 254;
inline constexpr std::string_view kScreenOnlyMarker = "-C-";
inline constexpr std::string_view kProgramMarker = "[X";

inline bool IsColourCode(uint8_t b) {
  return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17;
}

// Where the shown text of a plain line starts: the index of its first
// character that takes a column. A leading screen-only marker takes none;
// a program marker hides the program reference through its closing ']', and
// without one the rest of the line: the bind step refuses such a line, and
// a reader still shows a book that has one. The marker and the reference are
// stored as they are, so the rule reads a stored line as it reads the text.
size_t ShownTextStart(std::string_view text);
// True for a line that starts with a program marker and has no ']'.
bool HasUnclosedProgramMarker(std::string_view text);

// The bytes of one stored line, up to (not including) its carriage return.
struct LineBytes {
  const uint8_t* begin = nullptr;  // first byte of the line
  const uint8_t* limit = nullptr;  // end of its block: a damaged line never reads past it
};

// The payload: the image and the dictionary, byte for byte as bound.
class Book {
 public:
  Book();  // classic, all zero, the size of a payload
  // A classic payload is made kPayloadSize long (a shorter one padded with
  // zeros). A large one is taken as it is, padded only to hold an empty
  // index; its lines are read within its bytes whatever its index says.
  explicit Book(std::vector<uint8_t> payload, ImageLayout layout = ImageLayout::kClassic);

  ImageLayout layout() const { return layout_; }
  const std::vector<uint8_t>& Payload() const { return payload_; }
  // For writing bytes in place (a swap file read back, a test's damage); the
  // size must not change.
  std::vector<uint8_t>& MutablePayload() { return payload_; }

  // The classic layout's text blocks (1 or 2).
  const uint8_t* Block(int which) const { return payload_.data() + (which == 1 ? 0 : kTextBlockSize); }
  uint8_t* MutableBlock(int which) { return payload_.data() + (which == 1 ? 0 : kTextBlockSize); }
  const uint8_t* Header() const { return payload_.data() + HeaderAt(); }
  uint8_t* MutableHeader() { return payload_.data() + HeaderAt(); }

  // Raw header access.
  uint8_t U8(size_t off) const { return Header()[off]; }
  uint16_t U16(size_t off) const { return uint16_t(Header()[off] | (Header()[off + 1] << 8)); }
  std::string Str(size_t off, size_t capacity) const;  // length byte, then characters
  void SetU8(size_t off, uint8_t v) { MutableHeader()[off] = v; }
  void SetU16(size_t off, uint16_t v);
  void SetStr(size_t off, size_t capacity, std::string_view s);  // cut to capacity

  // Raw header fields of the code page 437 layouts, in code page 437.
  std::string BookTitle() const { return Str(hdr::kBookTitle, kTitleCapacity); }
  std::string BannerLine(int k) const { return Str(hdr::kBannerLinesBase + 41 * k, kBannerCapacity); }
  std::string SectionName(int k) const { return Str(hdr::kSectionNamesBase + 41 * k, kSectionNameCapacity); }
  void SetSectionName(int k, std::string_view s) { SetStr(hdr::kSectionNamesBase + 41 * k, kSectionNameCapacity, s); }
  std::string InfoLine(int k) const { return Str(hdr::kInfoLinesBase + 59 * k, kInfoLineCapacity); }
  uint8_t MenuStyle() const { return U8(hdr::kMenuStyle); }
  uint16_t SplitLine() const { return U16(hdr::kSplitLine); }
  uint16_t LineIndex(int n) const { return U16(hdr::kLineIndexBase + 2 * n); }  // classic
  uint8_t PageBreakChar() const { return IsUnicode() ? kUnicodePageBreak : U8(hdr::kPageBreakChar); }

  // Every layout: the settings.
  bool IsUnicode() const { return layout_ == ImageLayout::kUnicode; }
  uint8_t LeftMargin() const {
    return IsUnicode() ? (Shown() ? shown_margin_ : unicode_->settings().left_margin) : U8(hdr::kLeftMargin);
  }
  uint8_t SchemeNumber() const { return IsUnicode() ? unicode_scheme_ : U8(hdr::kSchemeNumber); }
  void SetSchemeNumber(uint8_t v);
  // The book's own colours k = 0..4: bar, normal, emphasis 1, 2, 3.
  uint8_t CustomColour(int k) const;
  uint8_t MenuArea() const { return IsUnicode() ? unicode_->settings().menu_area : U8(hdr::kMenuArea); }
  uint8_t MenuBar() const { return IsUnicode() ? unicode_->settings().menu_bar : U8(hdr::kMenuBar); }
  // The section menu's style: its colour set and banner shading, 0 to 50.
  int MenuStyleNumber() const { return IsUnicode() ? unicode_menu_style_ : MenuStyle(); }
  void SetMenuStyleNumber(int style);
  uint8_t OutputLevel() const { return IsUnicode() ? unicode_->settings().output_level : U8(hdr::kOutputLevel); }
  bool BackdropOn() const { return IsUnicode() ? unicode_->settings().backdrop_on : U8(hdr::kBackdropOn) != 0; }
  int MarkLimit() const { return IsUnicode() ? unicode_->settings().mark_limit : U16(hdr::kMarkLimit); }
  bool DictionaryOn() const { return !IsUnicode() && U8(hdr::kDictionaryOn) != 0; }
  // The columns the book's prose was laid out for.
  int TextWidth() const;

  // Every layout: the lines, counted from 1.
  // A Unicode book shown at another width has the lines of its Reflow here
  // (its lines, their count, the section starts), the backdrop's after them.
  int StoredLineCount() const {
    return IsUnicode() ? (Shown() ? Shown()->LineCount() + BackdropLineCount() : int(unicode_->StoredLineCount()))
                       : U16(hdr::kStoredLineCount);
  }
  int LineCount() const {
    return IsUnicode() ? (Shown() ? Shown()->LineCount() : int(unicode_->LineCount())) : U16(hdr::kLineCount);
  }
  int BackdropLineCount() const {
    return IsUnicode() ? int(unicode_->StoredLineCount() - unicode_->LineCount()) : U8(hdr::kBackdropLineCount);
  }

  // The lines of a Unicode book wrapped again for the display (reflow.h),
  // with the left margin that goes with them; nullptr shows them as bound.
  void SetReflow(std::shared_ptr<const Reflow> reflow, uint8_t margin) {
    reflow_ = IsUnicode() ? std::move(reflow) : nullptr;
    shown_margin_ = margin;
  }
  // The wrapping in force, nullptr when the lines are shown as bound (or a
  // BoundLines is alive).
  const Reflow* Shown() const { return bound_only_ == 0 ? reflow_.get() : nullptr; }
  bool ReadsAsBound() const { return bound_only_ > 0; }
  // While one lives, the book reads as bound whatever the display: printing
  // and sending to a file keep the bind's width, so that what they write
  // does not depend on the window.
  class BoundLines {
   public:
    explicit BoundLines(const Book& book) : book_(book) { ++book_.bound_only_; }
    ~BoundLines() { --book_.bound_only_; }
    BoundLines(const BoundLines&) = delete;
    BoundLines& operator=(const BoundLines&) = delete;

   private:
    const Book& book_;
  };

  // Every layout: texts in UTF-8.
  std::string TitleText() const;
  int BannerLineCount() const { return IsUnicode() ? int(unicode_->BannerLines().size()) : U8(hdr::kBannerLineCount); }
  std::string BannerText(int k) const;  // k = 1..BannerLineCount
  int InfoLineCount() const { return IsUnicode() ? int(unicode_->InfoLines().size()) : U8(hdr::kInfoLineCount); }
  std::string InfoText(int k) const;    // k = 1..InfoLineCount

  // Every layout: sections k = 1..SectionCount. A code page 437 book keeps
  // up to 56 names and 140 starts (SectionStartCount); a Unicode book as
  // many of both, each with its level (1 the top).
  int SectionCount() const { return IsUnicode() ? int(unicode_->Sections().size()) : U8(hdr::kSectionCount); }
  int SectionStartCount() const { return IsUnicode() ? SectionCount() : U8(hdr::kSectionStartCount); }
  int SectionStart(int k) const;
  int SectionLevel(int k) const { return IsUnicode() && k >= 1 && k <= SectionCount() ? unicode_->Sections()[size_t(k - 1)].level : 1; }
  std::string SectionText(int k) const;
  // The reader's own form of a name (padded for the menu), in memory only.
  void SetSectionText(int k, std::string utf8);

  // The Unicode layout's parsed payload (nullptr for the other layouts), and
  // why a payload given as Unicode could not be parsed ("" when it was).
  const UnicodeImage* Unicode() const { return unicode_ ? &*unicode_ : nullptr; }
  const std::string& UnicodeProblem() const { return unicode_problem_; }
  // Stored line n of a Unicode book, its kind byte first ("" outside).
  std::string_view UnicodeLine(int n) const {
    if (!unicode_ || n < 1) return std::string_view();
    if (const Reflow* shown = Shown()) {
      const int lines = shown->LineCount();
      if (n <= lines) return shown->Line(*unicode_, payload_.data(), n);
      return unicode_->Line(payload_.data(), uint32_t(n - lines) + unicode_->LineCount());
    }
    return unicode_->Line(payload_.data(), uint32_t(n));
  }

  // Dictionary entry k (0..127), the expansion of byte 127 + k.
  std::string_view DictionaryEntry(int k) const { return DictionaryEntryAt(DictionarySlots(), k); }
  // The 128 slots, for a reader that expands many entries.
  const uint8_t* DictionarySlots() const { return payload_.data() + DictionaryAt(); }
  static std::string_view DictionaryEntryAt(const uint8_t* slots, int k) {
    const uint8_t* slot = slots + kDictionarySlot * size_t(k);
    const size_t len = slot[0] < kDictionarySlot - 1 ? slot[0] : kDictionarySlot - 1;
    return std::string_view(reinterpret_cast<const char*>(slot + 1), len);
  }
  void SetDictionaryEntry(int k, std::string_view s);  // 1 to 6 characters

  // Stored line n (1..StoredLineCount) of the code page 437 layouts. Classic:
  // the block chosen by SplitLine and the start offset from LineIndex, the
  // limit the block's end. Large: the offsets of entries n - 1 and n of the
  // index, both kept within the text area. A number outside the book (and
  // every line of a Unicode book, which UnicodeLine gives) has no bytes.
  LineBytes Line(int n) const;

  // The large layout's text area and the number of lines its index holds.
  const uint8_t* LargeText() const { return payload_.data() + large_text_at_; }
  size_t LargeTextSize() const { return payload_.size() - large_text_at_; }
  int LargeIndexedLines() const { return large_lines_; }
  // Entry i (0..LargeIndexedLines) of the large layout's index.
  uint32_t LargeIndexEntry(int i) const;

 private:
  size_t HeaderAt() const { return layout_ == ImageLayout::kClassic ? 2 * kTextBlockSize : 0; }
  size_t DictionaryAt() const { return layout_ == ImageLayout::kClassic ? kImageSize : kHeaderSize; }

  std::vector<uint8_t> payload_;
  ImageLayout layout_ = ImageLayout::kClassic;
  std::optional<UnicodeImage> unicode_;
  std::shared_ptr<const Reflow> reflow_;
  uint8_t shown_margin_ = 0;
  mutable int bound_only_ = 0;  // BoundLines alive
  std::string unicode_problem_;
  uint8_t unicode_scheme_ = 0;
  int unicode_menu_style_ = 0;
  std::vector<std::optional<std::string>> section_texts_;  // the reader's forms of the names
  // Where the large layout's text area starts and how many lines its index
  // has room for (StoredLineCount, unless the payload is too short for it).
  size_t large_text_at_ = 0;
  int large_lines_ = 0;
};

}  // namespace bindery

#endif  // BINDERY_BOOK_BOOK_IMAGE_H_
