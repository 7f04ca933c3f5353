#include "builder/image/image_writer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "book/book_image.h"
#include "builder/image/book_checks.h"
#include "builder/image/dictionary_builder.h"
#include "builder/image/line_coder.h"
#include "builder/text/numbers.h"

namespace bindery {

namespace {

// A page-break character must mean nothing else in a stored line: not a
// marker, a colour code, a tab, form feed or line end, nor a dictionary byte.
bool PageBreakCharAllowed(uint8_t b) {
  if (b >= 32) return b < 127;
  switch (b) {
    case 0: case 1: case 3: case 4: case 5: case 6: case 9: case 10: case 12: case 13: case 16: case 17: case 27:
      return false;
    default:
      return true;
  }
}

// `index`: the classic layout's line offsets; a large book leaves the
// classic index zero and counts its stored_lines here.
void FillHeader(Book& book, const Manuscript& m, uint8_t page_break_char, int split_line, size_t stored_lines,
                const std::vector<uint16_t>& index) {
  const BookSettings& s = m.settings;
  uint8_t* h = book.MutableHeader();
  std::fill_n(h, kHeaderSize, kHeaderFiller);
  book.SetU8(hdr::kReserved0, 2);
  book.SetU8(hdr::kLeftMargin, uint8_t(s.left_margin));
  book.SetU8(hdr::kSchemeNumber, uint8_t(s.scheme_number));
  book.SetU8(hdr::kCustomBar, s.custom_bar);
  book.SetU8(hdr::kCustomNormal, s.custom_normal);
  book.SetU8(hdr::kCustomEmphasis1, s.custom_emphasis1);
  book.SetU8(hdr::kCustomEmphasis2, s.custom_emphasis2);
  book.SetU8(hdr::kCustomEmphasis3, s.custom_emphasis3);
  book.SetU8(hdr::kMenuArea, s.menu_area);
  book.SetU8(hdr::kMenuBar, s.menu_bar);
  book.SetStr(hdr::kBookTitle, kTitleCapacity, s.title);
  book.SetU8(hdr::kBannerLineCount, uint8_t(s.banner_lines.size()));
  for (int k = 1; k <= kMaxBannerLines; ++k)
    book.SetStr(hdr::kBannerLinesBase + 41 * size_t(k), kBannerCapacity,
                size_t(k) <= s.banner_lines.size() ? s.banner_lines[size_t(k) - 1] : std::string());
  book.SetU8(hdr::kMenuStyle, uint8_t(s.menu_style));
  book.SetU8(hdr::kSectionCount, uint8_t(m.sections.size()));
  for (int k = 1; k <= kMaxSectionNames; ++k)
    book.SetSectionName(k, size_t(k) <= m.sections.size() ? m.sections[size_t(k) - 1].name : std::string());
  book.SetU16(hdr::kSplitLine, uint16_t(split_line));
  book.SetU16(hdr::kStoredLineCount, uint16_t(stored_lines));
  std::fill_n(h + hdr::kReserved2467, 10, uint8_t(0));
  book.SetU16(hdr::kLineCount, uint16_t(m.lines.size()));
  for (int n = 1; n <= kMaxStoredLines; ++n)
    book.SetU16(hdr::kLineIndexBase + 2 * size_t(n), size_t(n) <= index.size() ? index[size_t(n) - 1] : 0);
  book.SetU8(hdr::kSectionStartCount, uint8_t(m.sections.size()));
  for (int k = 1; k <= kMaxSectionStarts; ++k)
    book.SetU16(hdr::kSectionStartsBase + 2 * size_t(k),
                size_t(k) <= m.sections.size() ? uint16_t(m.sections[size_t(k) - 1].first_line + 1) : 0);
  book.SetU8(hdr::kDictionaryOn, s.dictionary_on ? 1 : 0);
  book.SetU8(hdr::kInfoLineCount, uint8_t(s.info_lines.size()));
  for (int k = 1; k <= kMaxInfoLines; ++k)
    book.SetStr(hdr::kInfoLinesBase + 59 * size_t(k), kInfoLineCapacity,
                size_t(k) <= s.info_lines.size() ? s.info_lines[size_t(k) - 1] : std::string());
  book.SetU8(hdr::kOutputLevel, uint8_t(s.output_level));
  book.SetU8(hdr::kPageBreakChar, page_break_char);
  book.SetU8(hdr::kBackdropOn, m.backdrop.empty() ? 0 : 1);
  book.SetU8(hdr::kBackdropLineCount, uint8_t(m.backdrop.size()));
  book.SetU16(hdr::kMarkLimit, uint16_t(s.mark_limit));
  book.SetU16(hdr::kReserved36958, 0);
}

// The coded lines one after the other in one buffer, with where each ends:
// a few bytes a line beside the stored bytes themselves, however many lines
// there are.
class StoredLines {
 public:
  void Add(std::string_view line) {
    bytes_ += line;
    ends_.push_back(uint32_t(bytes_.size()));
  }
  size_t size() const { return ends_.size(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;
};

struct Placement {
  ImageLayout layout = ImageLayout::kClassic;
  Book book;
  BookFit fit;
  std::string error;  // the lines do not fit: why
};

// The classic layout: the first block as far as it goes, then the second; a
// line never straddles blocks. Sets error when the lines do not fit.
Placement PlaceClassic(const std::vector<const ManuscriptLine*>& all, const StoredLines& stored,
                       const Manuscript& m, uint8_t page_break) {
  Placement p;
  p.layout = ImageLayout::kClassic;
  Book& book = p.book;
  std::fill_n(book.MutableBlock(1), 2 * kTextBlockSize, uint8_t(' '));
  std::vector<uint16_t> index(all.size());
  int split_line = 0;
  size_t offset = 0;
  int block = 1;
  long needed_in_second = 0, total = 0;
  int first_unfit = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string_view line = stored[i];
    size_t size = line.size() + 1;
    total += long(size);
    if (block == 1 && offset + size > kTextBlockSize) {
      block = 2;
      offset = 0;
    }
    if (block == 2) needed_in_second += long(size);
    if (block == 1) split_line = int(i + 1);
    if (block == 2 && offset + size > kTextBlockSize && first_unfit < 0) first_unfit = int(i);
    if (offset + size <= kTextBlockSize) {
      uint8_t* b = book.MutableBlock(block);
      std::copy(line.begin(), line.end(), b + offset);
      b[offset + line.size()] = kLineEnd;
    }
    index[i] = uint16_t(offset);
    offset += size;
  }
  p.fit.known = true;
  p.fit.stored_bytes = total;
  p.fit.bytes_left = long(kTextBlockSize) - (block == 2 ? needed_in_second : long(offset) - long(kTextBlockSize));
  if (first_unfit >= 0 || all.size() > size_t(kMaxStoredLines)) {
    if (first_unfit >= 0) p.fit.first_unfit_source_line = all[size_t(first_unfit)]->source_line;
    p.error = "the book does not fit from here on: its lines take " + WithThousands(total) +
              " stored bytes and the two text blocks hold " + WithThousands(long(2 * kTextBlockSize)) + " (" +
              WithThousands(long(kTextBlockSize)) + " each); " +
              Excess(needed_in_second, long(kTextBlockSize), "byte") + " (--layout large holds it)";
    return p;
  }
  if (split_line == 0) split_line = 1;  // cannot happen with lines of at most 256 bytes
  FillHeader(book, m, page_break, split_line, all.size(), index);
  return p;
}

// The large layout: the index of 32-bit offsets, then the lines one after
// the other in one text area.
Placement PlaceLarge(const std::vector<const ManuscriptLine*>& all, const StoredLines& stored,
                     const Manuscript& m, uint8_t page_break) {
  Placement p;
  p.layout = ImageLayout::kLarge;
  long total = 0;
  size_t first_unfit = all.size();
  for (size_t i = 0; i < all.size(); ++i) {
    total += long(stored[i].size() + 1);
    if (first_unfit == all.size() && size_t(total) > kMaxLargeTextBytes) first_unfit = i;
  }
  p.fit.known = true;
  p.fit.stored_bytes = total;
  p.fit.bytes_left = long(kMaxLargeTextBytes) - total;
  if (first_unfit < all.size()) {
    p.fit.first_unfit_source_line = all[first_unfit]->source_line;
    p.error = "the book does not fit from here on: its lines take " + WithThousands(total) +
              " stored bytes and a large book holds " + WithThousands(long(kMaxLargeTextBytes)) + "; " +
              Excess(total, long(kMaxLargeTextBytes), "byte");
    return p;
  }
  const size_t text_at = kLargeIndexBase + 4 * (all.size() + 1);
  std::vector<uint8_t> payload(text_at + size_t(total), 0);
  uint32_t offset = 0;
  auto put_entry = [&](size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k) payload[kLargeIndexBase + 4 * i + size_t(k)] = uint8_t(v >> (8 * k));
  };
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string_view line = stored[i];
    put_entry(i, offset);
    std::copy(line.begin(), line.end(), payload.begin() + std::ptrdiff_t(text_at + offset));
    payload[text_at + offset + line.size()] = kLineEnd;
    offset += uint32_t(line.size() + 1);
  }
  put_entry(all.size(), offset);
  // The book learns the size of its index from the header's line count when
  // it is made; FillHeader writes the same count again.
  payload[hdr::kStoredLineCount] = uint8_t(all.size());
  payload[hdr::kStoredLineCount + 1] = uint8_t(all.size() >> 8);
  p.book = Book(std::move(payload), ImageLayout::kLarge);
  FillHeader(p.book, m, page_break, 0, all.size(), {});
  return p;
}

// Places the coded lines in the layout asked for, or without a choice in the
// classic one when they fit it and the large one otherwise; the header and
// the dictionary are filled in too.
Placement PlaceLines(const std::vector<const ManuscriptLine*>& all, const StoredLines& stored,
                     std::optional<ImageLayout> layout, const Manuscript& m, uint8_t page_break,
                     const std::vector<std::string>& entries) {
  Placement p;
  if (layout != ImageLayout::kLarge) {
    p = PlaceClassic(all, stored, m, page_break);
    if (!p.error.empty() && !layout) p = PlaceLarge(all, stored, m, page_break);
  } else {
    p = PlaceLarge(all, stored, m, page_break);
  }
  if (p.error.empty())
    for (size_t k = 0; k < kDictionaryEntries; ++k) p.book.SetDictionaryEntry(int(k), entries[k]);
  return p;
}

}  // namespace

uint8_t ChoosePageBreakChar(const std::vector<const ManuscriptLine*>& lines) {
  std::array<bool, 256> used{};
  // A picture's characters count too: the printer breaks the page at the
  // character wherever it stands.
  for (const ManuscriptLine* l : lines)
    if (l->kind == ManuscriptLine::Kind::kText)
      for (char c : l->text) used[uint8_t(c)] = true;
    else
      for (const RunCell& cell : l->run) used[cell.ch] = true;
  // Bytes that show a glyph nobody types in running text come after '~';
  // every one of them means nothing else in a stored line.
  static constexpr uint8_t kCandidates[] = {0x7E, 0x1F, 0x1E, 0x1D, 0x1C, 0x1A, 0x19, 0x18, 0x17, 0x16,
                                            0x13, 0x12, 0x0F, 0x0E, 0x0B, 0x08, 0x02, 0x60, 0x5E, 0x7C,
                                            0x14, 0x15, 0x07};
  for (uint8_t c : kCandidates)
    if (!used[c]) return c;
  return 0;
}

// Only the sample is ever held divided.
std::vector<std::string> ChooseBookDictionary(const std::vector<const ManuscriptLine*>& all, uint8_t page_break) {
  std::vector<uint32_t> sizes(all.size(), 0);
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i]->kind == ManuscriptLine::Kind::kText) sizes[i] = uint32_t(all[i]->text.size());
  std::vector<PlainLineParts> sample;
  for (uint32_t i : DictionarySample(sizes)) {
    PlainLineParts parts;
    std::string error;
    if (DividePlainLine(*all[i], page_break, parts, error)) sample.push_back(std::move(parts));
  }
  return ChooseDictionary(sample, page_break).entries;
}

bool WriteImage(const Manuscript& m, const std::string& file, ImageResult& out, std::vector<Diagnostic>& diags,
                std::optional<ImageLayout> layout) {
  size_t errors_before = diags.size();
  auto failed = [&] { return std::any_of(diags.begin() + long(errors_before), diags.end(),
                                         [](const Diagnostic& d) { return !d.warning; }); };
  CheckSettings(m, file, kClassicCapacities, diags);
  CheckSections(m, file, kClassicCapacities, diags);
  if (m.lines.empty()) AddError(diags, file, 0, "the manuscript holds no text to bind");
  const long stored_count = long(m.lines.size() + m.backdrop.size());
  // Without a choice, a book of more lines than the classic layout numbers
  // takes the large one at once.
  const int max_lines = layout == ImageLayout::kClassic || (!layout && stored_count <= kMaxStoredLines)
                            ? kMaxStoredLines
                            : kMaxLargeStoredLines;
  if (!layout && stored_count > kMaxStoredLines) layout = ImageLayout::kLarge;
  out.layout = layout.value_or(ImageLayout::kClassic);
  // The message stands at the first line of text past the room the backdrop leaves.
  if (stored_count > max_lines)
    AddError(diags, file, SourceLineOf(m, size_t(max_lines) - std::min(m.backdrop.size(), size_t(max_lines))),
          "the book has " + WithThousands(stored_count) + " lines (" + WithThousands(long(m.lines.size())) +
              " of text, " + WithThousands(long(m.backdrop.size())) + " of backdrop); it holds at most " +
              WithThousands(max_lines) + ": " + Excess(stored_count, max_lines, "line"));
  if (m.backdrop.size() > 255)
    AddError(diags, file, 0,
          "the backdrop has " + std::to_string(m.backdrop.size()) + " lines; it holds at most 255: " +
              Excess(long(m.backdrop.size()), 255, "line"));

  std::vector<const ManuscriptLine*> all;
  for (const ManuscriptLine& l : m.lines) all.push_back(&l);
  for (const ManuscriptLine& l : m.backdrop) all.push_back(&l);

  uint8_t page_break = 0;
  if (m.settings.page_break_char) {
    page_break = *m.settings.page_break_char;
    if (!PageBreakCharAllowed(page_break))
      AddError(diags, file, 0, "the page-break character " + std::to_string(page_break) + " has another meaning in a line");
  } else {
    page_break = ChoosePageBreakChar(all);
    if (page_break == 0)
      AddError(diags, file, 0, "the text uses every character that could mark a page break ('~' and the others)");
  }

  // Check every line before the dictionary search spends time.
  for (const ManuscriptLine* line : all) {
    const ManuscriptLine& l = *line;
    int expanded = ExpandedLength(l);
    if (expanded > kMaxLineLength)
      AddError(diags, file, l.source_line,
            "a line expands to " + std::to_string(expanded) + " characters; a line holds at most " +
                std::to_string(kMaxLineLength) + ": " + Excess(expanded, kMaxLineLength, "character"));
    if (l.kind == ManuscriptLine::Kind::kText && HasUnclosedProgramMarker(l.text))
      AddError(diags, file, l.source_line, kUnclosedProgramMessage);
  }
  if (failed()) return false;

  std::vector<std::string> entries;
  if (m.settings.dictionary_on) {
    entries = ChooseBookDictionary(all, page_break);
  } else {
    for (size_t k = 0; k < kDictionaryEntries; ++k) entries.push_back(std::string(1, 'a' + char(k % 26)));
  }
  DictionaryIndex dictionary(entries);

  // Each line is divided and coded in turn into the one buffer.
  StoredLines stored;
  PlainLineParts parts;
  std::string coded, error;
  for (const ManuscriptLine* line : all) {
    const ManuscriptLine& l = *line;
    if (l.kind != ManuscriptLine::Kind::kText) {
      stored.Add(EncodeRunLine(l));
      continue;
    }
    coded.clear();
    if (!DividePlainLine(l, page_break, parts, error) ||
        !EncodePlainLine(parts, dictionary, m.settings.dictionary_on, coded, error))
      AddError(diags, file, l.source_line, error);
    stored.Add(coded);
  }
  if (failed()) return false;

  Placement placement = PlaceLines(all, stored, layout, m, page_break, entries);
  out.layout = placement.layout;
  out.fit = placement.fit;
  if (!placement.error.empty()) {
    AddError(diags, file, out.fit.first_unfit_source_line, placement.error);
    return false;
  }
  out.stats = MeasureBook(placement.book);
  out.page_break_char = page_break;
  out.payload = std::move(placement.book.MutablePayload());
  return true;
}

}  // namespace bindery
