/*
 * Builds manuscripts in memory, turns them into payloads with WriteImage and reads the payloads
 * back through Book and DecodedCp437, so the writer is checked against the reader as well as
 * against raw stored bytes. Tests that expect a classic book go through Bind, which fails unless
 * the build succeeds with the classic payload size. Tests of refusals and of the large layout call
 * WriteImage themselves, so they can force a layout and look at the diagnostics. Exact byte counts
 * come from Incompressible, whose lines take a stored size that does not depend on the dictionary
 * chosen. Line numbers are 1-based in Book but 0-based in the manuscript's vectors and section
 * starts.
 */
#include "builder/image/image_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "book/book_image.h"
#include "book/decoder.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

// Leaves the line's kind at its default; the run lines are built by hand in the tests that need
// them.
ManuscriptLine Text(std::string s, bool page_break = false) {
  ManuscriptLine l;
  l.text = std::move(s);
  l.page_break = page_break;
  return l;
}

// The phrases repeat while the number at the end keeps each line different, so a line that decodes
// to its neighbour's text is noticed.
Manuscript Sample(int lines = 40) {
  Manuscript m;
  m.settings.title = "Sample";
  const char* words[] = {"the quick brown fox", "jumps over the lazy dog", "and the dog sleeps on"};
  for (int i = 0; i < lines; ++i) m.lines.push_back(Text(std::string(words[i % 3]) + " " + std::to_string(i)));
  return m;
}

// Forces no layout, so the size check also proves that the classic one was picked; Book is then
// opened without naming a layout. The checks are EXPECT because the ASSERT macros return without a
// value and cannot be used in a function that returns a Book.
Book Bind(const Manuscript& m, ImageResult* result = nullptr) {
  ImageResult r;
  std::vector<Diagnostic> diags;
  EXPECT_TRUE(WriteImage(m, "book.txt", r, diags)) << (diags.empty() ? "" : diags[0].Format());
  EXPECT_EQ(r.payload.size(), kPayloadSize);
  if (result) *result = r;
  return Book(r.payload);
}

// Lines that no dictionary can shorten: a leading byte 1 forces the verbatim
// marker, so a line of n characters is stored in exactly n + 2 bytes.
ManuscriptLine Incompressible(size_t stored_with_cr) {
  // The 3 bytes taken off are the verbatim marker, the leading \x01 and the carriage return. For
  // 256 that leaves 253 x's: 254 characters of text, 256 bytes stored. The argument must be at
  // least 3, or the unsigned subtraction wraps round. 257 gives 255 characters, the longest line
  // the format takes.
  return Text("\x01" + std::string(stored_with_cr - 3, 'x'));
}

TEST(ImageWriter, EveryLineDecodesToItsText) {
  Manuscript m = Sample(200);
  m.lines.push_back(Text("caf\x82 au lait"));               // accented: verbatim or entry
  m.lines.push_back(Text("-C-screen only"));
  m.lines.push_back(Text("[Xprog -P]run the program"));
  // The literal is split after \x06 because a hex escape takes in every hex digit that follows:
  // unsplit, the b of "bold" would join it and give the single character 0x6B.
  m.lines.push_back(Text("\x06" "bold\x05 and \x10italic\x11"));
  m.lines.push_back(Text("\ttabbed"));
  m.lines.push_back(Text(""));
  Book book = Bind(m);
  ASSERT_EQ(book.LineCount(), m.lines.size());
  // The tabbed line is the one exception to getting the same text back: its leading tab comes back
  // as eight spaces.
  for (size_t i = 0; i < m.lines.size(); ++i)
    EXPECT_EQ(testing::DecodedCp437(book, int(i + 1), true), m.lines[i].text == "\ttabbed" ? "        tabbed" : m.lines[i].text)
        << "line " << i + 1;
  // The markers are stored as plain bytes at the start.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(book.Line(202).begin), 3), "-C-");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(book.Line(203).begin), 10), "[Xprog -P]");
}

TEST(ImageWriter, HeaderDefaultsAndFiller) {
  Manuscript m = Sample();
  m.sections = {{"One", 0}, {"Two", 10}};
  Book book = Bind(m);
  // These fields are single bytes, read with U8; wider or structured fields have their own checks
  // below.
  struct Field { size_t offset; int value; };
  for (Field f : {Field{hdr::kReserved0, 2}, Field{hdr::kLeftMargin, 8}, Field{hdr::kSchemeNumber, 0},
                  Field{hdr::kCustomBar, 0x80}, Field{hdr::kCustomNormal, 0x07}, Field{hdr::kCustomEmphasis1, 0x0C},
                  Field{hdr::kCustomEmphasis2, 0x0A}, Field{hdr::kCustomEmphasis3, 0x0E}, Field{hdr::kMenuArea, 0x1F},
                  Field{hdr::kMenuBar, 0x30}, Field{hdr::kMenuStyle, 2}, Field{hdr::kDictionaryOn, 1},
                  Field{hdr::kOutputLevel, 2}, Field{hdr::kPageBreakChar, '~'}, Field{hdr::kBackdropOn, 0},
                  Field{hdr::kBannerLineCount, 0}, Field{hdr::kInfoLineCount, 0}})
    EXPECT_EQ(book.U8(f.offset), f.value) << "offset " << f.offset;
  EXPECT_EQ(book.MarkLimit(), 15);
  EXPECT_EQ(book.BookTitle(), "Sample");
  EXPECT_EQ(book.SectionCount(), 2);
  EXPECT_EQ(book.SectionStartCount(), 2);
  EXPECT_EQ(book.SectionStart(1), 1);
  EXPECT_EQ(book.SectionStart(2), 11);
  EXPECT_EQ(book.SectionName(2), "Two");
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(book.U8(hdr::kReserved2467 + k), 0);
  EXPECT_EQ(book.U16(hdr::kReserved36958), 0);
  // The 1 steps over the byte ahead of the title's characters and the 6 over "Sample", which lands
  // on the first byte the title leaves unused. A title of another length needs another offset.
  EXPECT_EQ(book.U8(hdr::kBookTitle + 1 + 6), kHeaderFiller);  // past the title's characters
  // The entry of line n is a 16-bit value at kLineIndexBase + 2 * n. The sample has 40 lines, so
  // entry 41 is the first one not in use, and it holds zero rather than the filler.
  EXPECT_EQ(book.U16(hdr::kLineIndexBase + 2 * 41), 0);         // past the last line
  // Unused block bytes are spaces.
  EXPECT_EQ(book.Block(1)[kTextBlockSize - 1], ' ');
  // Forty short lines all fit in the first block, so the second is blank from its first byte.
  EXPECT_EQ(book.Block(2)[0], ' ');
  // 128 entries, longest first, each 1 to 6 characters.
  for (int k = 0; k < 128; ++k) {
    ASSERT_GE(book.DictionaryEntry(k).size(), 1u);
    ASSERT_LE(book.DictionaryEntry(k).size(), 6u);
    if (k > 0) {
      EXPECT_LE(book.DictionaryEntry(k).size(), book.DictionaryEntry(k - 1).size());
    }
  }
}

// split_line is the last line in the first block, which is the last line of the book when nothing
// spills over.
struct LayoutCase {
  const char* name;
  std::vector<size_t> sizes;  // stored bytes of each line, carriage return included
  int split_line;
  long second_block_used;
};

class BlockLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each size is an exact stored size, so the expected offsets are plain running sums of the sizes.
TEST_P(BlockLayoutTest, FillsFirstBlockAsFarAsItGoes) {
  const LayoutCase& c = GetParam();
  Manuscript m;
  m.settings.title = "T";
  for (size_t s : c.sizes) m.lines.push_back(Incompressible(s));
  ImageResult r;
  Book book = Bind(m, &r);
  EXPECT_EQ(book.SplitLine(), c.split_line);
  EXPECT_EQ(r.stats.block_used[1], c.second_block_used);
  // The index runs on within a block and starts again at 0 after the split.
  size_t expected = 0;
  for (size_t n = 1; n <= c.sizes.size(); ++n) {
    if (int(n) == c.split_line + 1) expected = 0;
    EXPECT_EQ(book.LineIndex(int(n)), expected) << "line " << n;
    expected += c.sizes[n - 1];
  }
  EXPECT_EQ(testing::DecodedCp437(book, c.split_line + 1 <= int(c.sizes.size()) ? c.split_line + 1 : c.split_line, true)[0],
            '\x01');
}

std::vector<size_t> Repeat(size_t size, size_t n, std::vector<size_t> tail = {}) {
  std::vector<size_t> v(n, size);
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

// A block holds 64,512 bytes, which is 252 * 256, so the 252nd line fills it to the last byte and
// the 253rd opens the second block. In no_straddling the second block holds 257 + 10 = 267 bytes;
// the line of 10 stays behind the longer one although it would fit in the first block's gap, since
// lines keep their order. The names become parts of test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockLayoutTest,
    ::testing::Values(
        LayoutCase{"all_in_first", Repeat(256, 10), 10, 0},
        LayoutCase{"first_exactly_full", Repeat(256, 252), 252, 0},
        LayoutCase{"one_more_goes_second", Repeat(256, 253), 252, 256},
        // 251 lines leave 256 bytes: a line of 257 does not fit, later ones go on in the second block
        LayoutCase{"no_straddling", Repeat(256, 251, {257, 10}), 251, 267}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ImageWriter, BackdropFollowsTheBook) {
  Manuscript m = Sample(5);
  ManuscriptLine art;
  art.kind = ManuscriptLine::Kind::kAttributedRun;
  art.run = {{0x1F, 0xB0, 80}};
  m.backdrop = {art, art, Text("plain backdrop")};
  Book book = Bind(m);
  // Backdrop lines are numbered on from the text, 6 to 8 here, and count in StoredLineCount but
  // not in LineCount.
  EXPECT_EQ(book.LineCount(), 5);
  EXPECT_EQ(book.StoredLineCount(), 8);
  EXPECT_EQ(book.BackdropLineCount(), 3);
  EXPECT_TRUE(book.BackdropOn());
  LineBytes l = book.Line(6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.begin), 5), "\x1B\x1F\xB0\x50\x0D");
  EXPECT_EQ(testing::DecodedCp437(book, 6, true), "");  // backdrop lines are not book text
}

// A text that starts with "<art>" stands for a run line made of the characters after that prefix;
// the others are plain lines.
struct PageBreakCase {
  const char* name;
  std::vector<std::string> texts;
  uint8_t expected;
};

class PageBreakCharTest : public ::testing::TestWithParam<PageBreakCase> {};

TEST_P(PageBreakCharTest, ChoosesOneTheTextNeverUses) {
  const PageBreakCase& c = GetParam();
  Manuscript m;
  m.settings.title = "T";
  for (const std::string& t : c.texts) {
    if (!t.starts_with("<art>")) {
      m.lines.push_back(Text(t));
      continue;
    }
    ManuscriptLine art;  // a run line of the characters after "<art>"
    art.kind = ManuscriptLine::Kind::kUnattributedRun;
    for (char ch : t.substr(5)) art.run.push_back({0x07, uint8_t(ch), 1});
    m.lines.push_back(art);
  }
  // The page break comes last, so that decoding the final line shows the chosen character in front
  // of its text.
  m.lines.push_back(Text("next page", true));
  Book book = Bind(m);
  EXPECT_EQ(book.PageBreakChar(), c.expected);
  EXPECT_EQ(testing::DecodedCp437(book, book.LineCount(), true), std::string(1, char(c.expected)) + "next page");
}

// The cases take the candidates away one by one: '~', then 0x1F, then 0x1E. The picture case shows
// that characters inside run lines count as used too, not only those of plain text.
INSTANTIATE_TEST_SUITE_P(Cases, PageBreakCharTest,
                         ::testing::Values(PageBreakCase{"tilde", {"plain text"}, '~'},
                                           PageBreakCase{"text_has_tilde", {"a ~ b"}, 0x1F},
                                           PageBreakCase{"has_both", {"a ~ b \x1F"}, 0x1E},
                                           PageBreakCase{"picture_has_tilde", {"<art>~"}, 0x1F}),
                         [](const auto& p) { return std::string(p.param.name); });

// The change is applied to the 40-line sample, which binds without it, so the refusal comes from
// the change alone.
struct RefusalCase {
  const char* name;
  std::function<void(Manuscript&)> change;
  std::string message;  // a part of the diagnostic
};

class CapacityTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CapacityTest, RefusesWithLimitAndExcess) {
  const RefusalCase& c = GetParam();
  Manuscript m = Sample();
  c.change(m);
  ImageResult r;
  std::vector<Diagnostic> diags;
  // The classic layout's limits (without a choice, the large one takes more).
  EXPECT_FALSE(WriteImage(m, "book.txt", r, diags, ImageLayout::kClassic));
  EXPECT_TRUE(r.payload.empty());
  ASSERT_FALSE(diags.empty());
  std::string all;
  // The writer reports every error it finds, so the expected text is looked for in all the
  // diagnostics joined, not just in the first.
  for (const Diagnostic& d : diags) all += d.Format() + "\n";
  EXPECT_NE(all.find(c.message), std::string::npos) << all;
}

// Most cases go just past a limit so that the excess in the message can be checked: 16,790 + 11
// lines is one over 16,800, and 32 tabs of eight columns make 256 characters, one over 255. The
// last case gives two sections the same start, which shows that starts must strictly increase.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapacityTest,
    ::testing::Values(
        RefusalCase{"lines", [](Manuscript& m) { m.lines.resize(16790, Text("x")); m.backdrop.resize(11, Text("b")); },
                    "16,801 lines (16,790 of text, 11 of backdrop); it holds at most 16,800: 1 line too many"},
        RefusalCase{"blocks",
                    [](Manuscript& m) {
                      // Without the sample's lines the total is exactly 510 * 256 = 130,560 bytes,
                      // and 130,560 - 129,024 gives the 1,536 in the message.
                      m.lines.clear();
                      for (int i = 0; i < 510; ++i) m.lines.push_back(Incompressible(256));
                    },
                    "its lines take 130,560 stored bytes and the two text blocks hold 129,024 (64,512 each); "
                    "1,536 bytes too many"},
        RefusalCase{"sections",
                    [](Manuscript& m) {
                      // Sixty lines let each of the 57 sections start on a line of its own that
                      // exists, so only their number is wrong.
                      m.lines.resize(60, Text("y"));
                      for (int i = 0; i < 57; ++i) m.sections.push_back({"S" + std::to_string(i), i});
                    },
                    "57 sections; it holds at most 56 section names: 1 section too many"},
        RefusalCase{"long_line", [](Manuscript& m) { m.lines[3] = Text(std::string(32, '\t')); },
                    "expands to 256 characters; a line holds at most 255: 1 character too many"},
        RefusalCase{"long_run_line",
                    [](Manuscript& m) {
                      ManuscriptLine run;
                      run.kind = ManuscriptLine::Kind::kUnattributedRun;
                      // The length that counts is the expanded one, 200 + 60 = 260, not the two
                      // runs it is stored as.
                      run.run = {{7, '=', 200}, {7, '-', 60}};
                      m.lines.push_back(run);
                    },
                    "expands to 260 characters; a line holds at most 255: 5 characters too many"},
        RefusalCase{"title", [](Manuscript& m) { m.settings.title = std::string(33, 'T'); },
                    "33 characters long; it holds at most 30: 3 characters too many"},
        RefusalCase{"section_name", [](Manuscript& m) { m.sections = {{std::string(41, 'n'), 0}}; },
                    "it holds at most 40: 1 character too many"},
        RefusalCase{"info_lines", [](Manuscript& m) { m.settings.info_lines.resize(11, "i"); },
                    "11 information lines; it holds at most 10: 1 line too many"},
        RefusalCase{"info_line_length", [](Manuscript& m) { m.settings.info_lines = {std::string(60, 'i')}; },
                    "information line 1 is 60 characters long; it holds at most 58: 2 characters too many"},
        RefusalCase{"banner_lines", [](Manuscript& m) { m.settings.banner_lines.resize(4, "b"); },
                    "4 banner lines; it holds at most 3: 1 line too many"},
        RefusalCase{"empty", [](Manuscript& m) { m.lines.clear(); }, "holds no text"},
        RefusalCase{"unclosed_program", [](Manuscript& m) { m.lines[0] = Text("[Xprogram"); },
                    "needs its closing \"]\""},
        RefusalCase{"sections_out_of_order", [](Manuscript& m) { m.sections = {{"A", 5}, {"B", 5}}; },
                    "starts on the same line as the section before it"}),
    [](const auto& p) { return std::string(p.param.name); });

// How much room is left, or from which manuscript line on the lines run over.
TEST(ImageWriter, FitTellsTheRoomLeftOrWhereTheBookRunsOver) {
  struct Case {
    int lines;          // lines of 256 stored bytes, the n-th from manuscript line 10 + n
    long bytes_left;
    int first_unfit_source_line;
  } cases[] = {
      {1, 2 * 64512 - 256, 0},
      {252, 64512, 0},                  // the first block takes 252 (64,512 bytes)
      {253, 64512 - 256, 0},
      {504, 0, 0},                      // both blocks full
      {510, -6 * 256, 10 + 504},        // the 505th line is the first that does not fit
  };
  for (const Case& c : cases) {
    Manuscript m;
    m.settings.title = "T";
    for (int i = 0; i < c.lines; ++i) {
      m.lines.push_back(Incompressible(256));
      m.lines.back().source_line = 10 + i;
    }
    ImageResult r;
    std::vector<Diagnostic> diags;
    EXPECT_EQ(WriteImage(m, "book.txt", r, diags, ImageLayout::kClassic), c.first_unfit_source_line == 0) << c.lines;
    // The fit is filled in for a refused book as well, so a caller can tell how far over it is.
    EXPECT_TRUE(r.fit.known);
    EXPECT_EQ(r.fit.stored_bytes, 256L * c.lines);
    EXPECT_EQ(r.fit.bytes_left, c.bytes_left) << c.lines;
    EXPECT_EQ(r.fit.first_unfit_source_line, c.first_unfit_source_line);
    if (c.first_unfit_source_line != 0) {
      // One diagnostic covers the whole overrun and is placed at the first line that does not fit;
      // the lines after it get none of their own.
      ASSERT_EQ(diags.size(), 1u);
      EXPECT_EQ(diags[0].line, c.first_unfit_source_line);
      EXPECT_NE(diags[0].message.find("does not fit from here on"), std::string::npos) << diags[0].message;
    }
  }
}

TEST(ImageWriter, StatisticsCountTextAndStoredBytes) {
  Manuscript m;
  m.settings.title = "T";
  // The empty line adds just its line end to both totals and is not counted as verbatim.
  m.lines = {Incompressible(10), Text("")};
  ImageResult r;
  Bind(m, &r);
  // "\x01" + 7 x's: 8 text bytes + line end; stored with the verbatim marker: 10.
  EXPECT_EQ(r.stats.text_bytes, 9 + 1);
  EXPECT_EQ(r.stats.stored_bytes, 10 + 1);
  EXPECT_EQ(r.stats.verbatim_lines, 1);
}

// The large layout holds the same lines and header fields as the classic
// one: only where the lines are differs.
TEST(LargeLayout, SameLinesAndFieldsAsTheClassicBook) {
  Manuscript m = Sample(300);
  m.settings.banner_lines = {"Banner"};
  m.settings.info_lines = {"Info"};
  m.sections = {{"First", 0}, {"Second", 150}};
  m.lines.push_back(Text("-C-screen only"));
  m.lines.push_back(Text("[Xprog -P]run the program"));
  m.lines.push_back(Text("\x06" "bold\x05 and \x10italic\x11", true));
  ManuscriptLine art;
  art.kind = ManuscriptLine::Kind::kUnattributedRun;
  art.run = {{0x07, uint8_t('='), 30}};
  m.lines.push_back(art);
  m.backdrop = {Text("backdrop")};
  ImageResult classic_result, large_result;
  std::vector<Diagnostic> diags;
  ASSERT_TRUE(WriteImage(m, "book.txt", classic_result, diags, ImageLayout::kClassic));
  // Both layouts are forced on the same manuscript, since without a choice this book would come
  // out classic both times.
  ASSERT_TRUE(WriteImage(m, "book.txt", large_result, diags, ImageLayout::kLarge));
  EXPECT_EQ(large_result.layout, ImageLayout::kLarge);
  const Book classic(classic_result.payload);
  const Book large(large_result.payload, ImageLayout::kLarge);
  ASSERT_EQ(large.StoredLineCount(), classic.StoredLineCount());
  for (int n = 1; n <= classic.StoredLineCount(); ++n) {
    const LineBytes a = classic.Line(n), b = large.Line(n);
    // The classic range is cut at its first line end before comparing, while the large range must
    // end exactly after its carriage return.
    const std::string stored_a(a.begin, std::find(a.begin, a.limit, kLineEnd));
    EXPECT_EQ(std::string(b.begin, b.limit), stored_a + "\r") << n;
  }
  // Every header field but the classic line index and split line.
  for (size_t off = 0; off < kHeaderSize; ++off) {
    const bool classic_only = off == hdr::kSplitLine || off == hdr::kSplitLine + 1 ||
                              (off >= hdr::kLineIndexBase + 2 && off < hdr::kLineIndexBase + 2 + 2 * size_t(kMaxStoredLines));
    if (classic_only)
      EXPECT_EQ(large.U8(off), 0) << off;
    else
      EXPECT_EQ(large.U8(off), classic.U8(off)) << off;
  }
  for (int k = 0; k < int(kDictionaryEntries); ++k) EXPECT_EQ(large.DictionaryEntry(k), classic.DictionaryEntry(k));
  EXPECT_EQ(large_result.stats.stored_bytes, classic_result.stats.stored_bytes);
  EXPECT_EQ(large_result.stats.text_bytes, classic_result.stats.text_bytes);
}

// Without a choice, the classic layout as long as the book fits it.
TEST(LargeLayout, ChosenOnlyWhenTheClassicOneCannotHoldTheBook) {
  // 504 lines of 256 bytes fill both blocks exactly, and one more no longer fits. 16,801 lines of
  // 4 bytes take only 67,204 bytes, so there it is the line count alone that rules out the classic
  // layout. 65,535 is the most lines the large one takes.
  struct Case {
    const char* name;
    int lines;
    size_t stored;  // bytes of each line with its end
    ImageLayout expected;
  } cases[] = {
      {"fits", 504, 256, ImageLayout::kClassic},
      {"too many bytes", 505, 256, ImageLayout::kLarge},
      {"too many lines", 16801, 4, ImageLayout::kLarge},
      {"the most lines", 65535, 4, ImageLayout::kLarge},
  };
  for (const Case& c : cases) {
    Manuscript m;
    m.settings.title = "T";
    for (int i = 0; i < c.lines; ++i) m.lines.push_back(Incompressible(c.stored));
    ImageResult r;
    std::vector<Diagnostic> diags;
    // The streamed message is evaluated only when the assertion fails, so diags.at(0) is not
    // reached after a successful build with no diagnostics.
    ASSERT_TRUE(WriteImage(m, "book.txt", r, diags)) << c.name << ": " << diags.at(0).Format();
    EXPECT_EQ(r.layout, c.expected) << c.name;
    const Book book(r.payload, r.layout);
    EXPECT_EQ(book.LineCount(), c.lines) << c.name;
    // The last line is the one with the highest number and the farthest position, so it shows
    // whether the index reaches the end of the book.
    EXPECT_EQ(testing::DecodedCp437(book, c.lines, false), "\x01" + std::string(c.stored - 3, 'x')) << c.name;
    EXPECT_EQ(r.stats.stored_bytes, long(c.stored) * c.lines) << c.name;
  }
}

TEST(LargeLayout, RefusesMoreLinesThanItNumbers) {
  Manuscript m;
  m.settings.title = "T";
  for (int i = 0; i < 65536; ++i) {
    m.lines.push_back(Text("x"));
    m.lines.back().source_line = i + 1;
  }
  ImageResult r;
  std::vector<Diagnostic> diags;
  EXPECT_FALSE(WriteImage(m, "book.txt", r, diags));
  // No layout is forced, yet a single error comes back: it quotes the large layout's limit, and
  // nothing is reported about the classic limits that this book also exceeds.
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].Format(),
            "book.txt:65536: error: the book has 65,536 lines (65,536 of text, 0 of backdrop); it holds at most "
            "65,535: 1 line too many");
  EXPECT_TRUE(r.payload.empty());
}

}  // namespace
}  // namespace bindery
