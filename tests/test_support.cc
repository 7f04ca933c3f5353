/*
 * Turns a RawBook's plain fields into a finished Book that tests can open, and gives them scratch
 * files and fixtures to work with. Build picks one of three routes by layout: the classic one
 * packs lines into two text blocks, the large one goes through LargeBook, and both end in
 * FillHeader, while the Unicode one hands a UnicodeBook to WriteUnicodePayload. On every route the
 * backdrop lines follow the book's own lines in one sequence, so the line count marks where the
 * backdrop begins. DecodedCp437 goes the other way and gives a decoded line back as single bytes
 * for comparison.
 */
#include "tests/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "book/decoder.h"
#include "unicode/cp437.h"
#include "unicode/utf8.h"

namespace bindery::testing {

namespace {

// A large payload with the lines in its text area; the header is left zero
// for the fields below.
Book LargeBook(const std::vector<const std::string*>& all) {
  size_t text = 0;
  for (const std::string* s : all) text += s->size() + 1;
  // The index has one entry more than there are lines; the last holds the end of the text. Lines
  // "ab" and "c" give entries 0, 3 and 5, with the text starting 12 bytes after kLargeIndexBase.
  const size_t text_at = kLargeIndexBase + 4 * (all.size() + 1);
  std::vector<uint8_t> payload(text_at + text, 0);
  // Entries are four bytes, low byte first: 300 is stored as 2C 01 00 00.
  auto put = [&](size_t i, size_t v) {
    for (int k = 0; k < 4; ++k) payload[kLargeIndexBase + 4 * i + size_t(k)] = uint8_t(v >> (8 * k));
  };
  size_t off = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    put(i, off);
    std::copy(all[i]->begin(), all[i]->end(), payload.begin() + std::ptrdiff_t(text_at + off));
    off += all[i]->size();
    payload[text_at + off++] = kLineEnd;
  }
  put(all.size(), off);
  payload[hdr::kStoredLineCount] = uint8_t(all.size());
  payload[hdr::kStoredLineCount + 1] = uint8_t(all.size() >> 8);
  return Book(std::move(payload), ImageLayout::kLarge);
}

}  // namespace

Book RawBook::Build() const {
  if (layout == ImageLayout::kUnicode) return BuildUnicode();
  int total = int(lines.size() + backdrop.size());
  std::vector<const std::string*> all;
  for (auto& l : lines) all.push_back(&l);
  for (auto& l : backdrop) all.push_back(&l);
  Book book = layout == ImageLayout::kLarge ? LargeBook(all) : Book();
  if (layout == ImageLayout::kLarge) return FillHeader(book, total);

  // Fill the first block as far as it goes (or up to split_line).
  size_t off = 0;
  int block = 1;
  int split = 0;
  for (int n = 1; n <= total; ++n) {
    const std::string& s = *all[size_t(n - 1)];
    bool force_second = split_line > 0 && n > split_line;
    if (block == 1 && (force_second || off + s.size() + 1 > kTextBlockSize)) {
      block = 2;
      off = 0;
    }
    if (block == 1) split = n;
    // A classic book holds what its two blocks hold; a test that asks for
    // more wants the large layout.
    if (off + s.size() + 1 > kTextBlockSize || n > kMaxStoredLines)
      throw std::length_error("RawBook: more lines than a classic book holds");
    uint8_t* b = book.MutableBlock(block);
    std::copy(s.begin(), s.end(), b + off);
    // The offset counts from the start of the line's own block, so it begins again at 0 in block 2
    // and only the split line tells the two apart. Slots are numbered from 1, like the lines.
    book.SetU16(hdr::kLineIndexBase + 2 * size_t(n), uint16_t(off));
    off += s.size();
    b[off++] = kLineEnd;
  }
  // Only a book without lines gets here with split at 0, and it is stored with a split line of 1.
  if (split == 0) split = total;
  book.SetU16(hdr::kSplitLine, uint16_t(std::max(split, 1)));
  return FillHeader(book, total);
}

// The lines as a Unicode book's: fixed text, or with unicode_stored each as
// it is stored, its kind byte first.
Book RawBook::BuildUnicode() const {
  // The dictionary, the page-break character and split_line play no part in this layout.
  UnicodeBook u;
  u.settings.left_margin = uint8_t(left_margin);
  u.settings.scheme_number = uint8_t(scheme);
  u.settings.output_level = uint8_t(output_level);
  u.settings.mark_limit = uint16_t(mark_limit);
  u.settings.menu_style = uint32_t(menu_style);
  u.settings.backdrop_on = !backdrop.empty();
  u.title = title;
  u.banner_lines = banner_lines;
  u.info_lines = info_lines;
  for (size_t k = 0; k < sections.size(); ++k) {
    const uint8_t level = k < section_levels.size() ? uint8_t(section_levels[k]) : 1;
    u.sections.push_back({uint32_t(sections[k].second), level, sections[k].first});
  }
  auto stored = [this](const std::string& l) {
    return unicode_stored ? l : std::string(1, uline::kFixed) + l;
  };
  for (const std::string& l : lines) u.lines.push_back(stored(l));
  for (const std::string& l : backdrop) u.lines.push_back(stored(l));
  u.line_count = uint32_t(lines.size());
  u.links = links;
  std::string error;
  std::optional<std::vector<uint8_t>> payload = WriteUnicodePayload(u, error);
  // When the payload cannot be written, the result is a Book over an empty payload and the error
  // text is dropped.
  return Book(payload ? std::move(*payload) : std::vector<uint8_t>(), ImageLayout::kUnicode);
}

Book RawBook::FillHeader(Book& book, int total) const {
  // With 20 lines and 3 backdrop lines the stored count is 23 and the line count 20.
  book.SetU16(hdr::kStoredLineCount, uint16_t(total));
  book.SetU16(hdr::kLineCount, uint16_t(lines.size()));
  book.SetU8(hdr::kLeftMargin, uint8_t(left_margin));
  book.SetU8(hdr::kSchemeNumber, uint8_t(scheme));
  book.SetU8(hdr::kCustomBar, 0x80);
  book.SetU8(hdr::kCustomNormal, 0x07);
  book.SetU8(hdr::kCustomEmphasis1, 0x0C);
  book.SetU8(hdr::kCustomEmphasis2, 0x0A);
  book.SetU8(hdr::kCustomEmphasis3, 0x0E);
  book.SetU8(hdr::kMenuArea, 0x1F);
  book.SetU8(hdr::kMenuBar, 0x30);
  book.SetStr(hdr::kBookTitle, kTitleCapacity, title);
  book.SetU8(hdr::kBannerLineCount, uint8_t(banner_lines.size()));
  // Banner lines, info lines, section names and section starts are all numbered from 1 in the
  // header, hence k + 1.
  for (size_t k = 0; k < banner_lines.size(); ++k)
    book.SetStr(hdr::kBannerLinesBase + 41 * (k + 1), kBannerCapacity, banner_lines[k]);
  book.SetU8(hdr::kMenuStyle, uint8_t(menu_style));
  book.SetU8(hdr::kSectionCount, uint8_t(sections.size()));
  book.SetU8(hdr::kSectionStartCount, uint8_t(sections.size()));
  for (size_t k = 0; k < sections.size(); ++k) {
    book.SetSectionName(int(k + 1), sections[k].first);
    book.SetU16(hdr::kSectionStartsBase + 2 * (k + 1), uint16_t(sections[k].second));
  }
  book.SetU8(hdr::kDictionaryOn, dictionary_on ? 1 : 0);
  book.SetU8(hdr::kInfoLineCount, uint8_t(info_lines.size()));
  for (size_t k = 0; k < info_lines.size(); ++k)
    book.SetStr(hdr::kInfoLinesBase + 59 * (k + 1), kInfoLineCapacity, info_lines[k]);
  book.SetU8(hdr::kOutputLevel, uint8_t(output_level));
  book.SetU8(hdr::kPageBreakChar, page_break);
  book.SetU8(hdr::kBackdropOn, backdrop.empty() ? 0 : 1);
  book.SetU8(hdr::kBackdropLineCount, uint8_t(backdrop.size()));
  book.SetU16(hdr::kMarkLimit, uint16_t(mark_limit));
  // Every entry is filled, so a byte that a test gave no meaning expands to "?"; entries past
  // kDictionaryEntries are ignored.
  for (int k = 0; k < int(kDictionaryEntries); ++k)
    book.SetDictionaryEntry(k, size_t(k) < dictionary.size() ? dictionary[size_t(k)] : std::string("?"));
  return book;
}

std::string DecodedCp437(const Book& book, int n, bool keep_codes) {
  const std::string text = DecodeLine(book, n, keep_codes);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t len = DecodeUtf8(text, i, c);
    // A byte that does not decode becomes one '?' and is stepped over singly, so the loop still
    // advances and picks up at the next good character.
    if (len == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    i += len;
    // The page break is tested first because it stands for the book's own byte, not a character to
    // map. Codes below 0x20 pass through unchanged, and the rest are mapped: é becomes 0x82.
    if (c == kDecodedPageBreak)
      out.push_back(char(book.PageBreakChar()));
    else if (c < 0x20)
      out.push_back(char(c));
    else
      out.push_back(char(UnicodeToCp437(c).value_or('?')));
  }
  return out;
}

std::vector<std::string> NumberedLines(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("Line " + std::to_string(i));
  return v;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bindery-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  path = made ? made : tmpl;
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps line ends as they are on disk; a file that cannot be opened reads as "".
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string TestDataPath(const std::string& name) { return std::string(BINDERY_SOURCE_DIR) + "/tests/data/" + name; }

std::string ReadTestData(const std::string& name) { return ReadFileBytes(TestDataPath(name)); }

}  // namespace bindery::testing
