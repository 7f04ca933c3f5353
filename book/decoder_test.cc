#include "book/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"
#include "unicode/cp437.h"

namespace bindery {
namespace {

using testing::RawBook;

// Takes numbers so that zero bytes and bytes above 127 can stand anywhere in a line; a string made
// from a C literal would end at its first zero.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(char(c));
  return s;
}

// What a code page 437 text decodes to: UTF-8 glyphs, with the colour codes
// and the form feed kept as they are and the book's page-break character
// (0x7E in these books) as kDecodedPageBreak.
std::string AsDecoded(const std::string& cp437) {
  std::string out;
  for (char b : cp437) {
    const uint8_t c = uint8_t(b);
    if (IsColourCode(c) || c == kFormFeed)
      out.push_back(b);
    else if (c == 0x7E)
      out.push_back(char(kDecodedPageBreak));
    else
      out += Cp437Utf8(c);
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Dictionary entry 69 (byte 0xC4) is "ab" in every book of these tests.
RawBook BookWith(std::vector<std::string> lines, bool dictionary_on = true) {
  RawBook raw;
  raw.lines = std::move(lines);
  raw.dictionary_on = dictionary_on;
  // Entries that no test sets read "?", so a byte looked up in the wrong slot shows in the decoded
  // text. The slot is the byte minus 127: 0xC4 is 196, which gives 69.
  raw.dictionary.assign(kDictionaryEntries, "?");
  raw.dictionary[0] = "the";     // byte 127
  raw.dictionary[69] = "ab";     // byte 0xC4
  raw.dictionary[127] = "sixsix";  // byte 254
  return raw;
}

struct DecodeCase {
  const char* name;
  // The line's bytes without the closing carriage return.
  std::string stored;
  bool dictionary_on;
  // Whether the colour control bytes 3 to 6, 16 and 17 stay in the decoded text.
  bool keep_codes;
  std::string text;
  LineKind kind;
};

class DecodeLineTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeLineTest, DecodesStoredBytes) {
  const DecodeCase& c = GetParam();
  Book book = BookWith({"before", c.stored, "after"}, c.dictionary_on).Build();
  LineKind kind = LineKind::kPlain;
  std::string text = DecodeLine(book, 2, c.keep_codes, &kind);
  EXPECT_EQ(text, IsRunLine(c.kind) ? Cp437ToUtf8(c.text) : AsDecoded(c.text));
  EXPECT_EQ(kind, c.kind);
}

// The first stored byte chooses the kind: 0x00 starts character and count pairs, 0x1B starts
// attribute, character and count triples. Within a run, two zeros and a digit stand for one value.
// In RunEscapeValues '1' gives 9, '4' gives 26 and '5' gives 27, while the unknown 'z' gives a
// count of 0, so no 'd' appears. Text is cut at 255 characters: 200 '#' leave room for 55 of the
// 200 '='. The last argument turns each case's name into the test's name, so names must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLineTest,
    ::testing::Values(
        DecodeCase{"Empty", "", true, true, "", LineKind::kPlain},
        DecodeCase{"PlainText", "Hello, world", true, false, "Hello, world", LineKind::kPlain},
        DecodeCase{"ColourCodesKept", Bytes({'A', 3, 'B', 4, 'C', 6, 'D', 5, 'E', 16, 'F', 17, 'G'}), true, true,
                   Bytes({'A', 3, 'B', 4, 'C', 6, 'D', 5, 'E', 16, 'F', 17, 'G'}), LineKind::kPlain},
        DecodeCase{"ColourCodesDropped", Bytes({'A', 3, 'B', 4, 'C', 6, 'D', 5, 'E', 16, 'F', 17, 'G'}), true,
                   false, "ABCDEFG", LineKind::kPlain},
        DecodeCase{"OtherControlBytesStay", Bytes({'a', 1, 2, 7, 0x0C, 0x7E, 'b'}), true, false,
                   Bytes({'a', 1, 2, 7, 0x0C, 0x7E, 'b'}), LineKind::kPlain},
        DecodeCase{"TabIsEightSpaces", "a\tb", true, false, "a        b", LineKind::kPlain},
        DecodeCase{"DictionaryBytes", Bytes({0xC4, 0xC4, ' ', 127, 254}), true, false, "abab thesixsix",
                   LineKind::kPlain},
        DecodeCase{"VerbatimMarkerKeepsHighBytes", Bytes({1, 0xC4, 0xC4}), true, false, Bytes({0xC4, 0xC4}),
                   LineKind::kPlain},
        DecodeCase{"VerbatimMarkerOnlyAtStart", Bytes({'x', 1, 0xC4}), true, true, Bytes({'x', 1, 'a', 'b'}),
                   LineKind::kPlain},
        DecodeCase{"NoDictionaryMakesOneOrdinary", Bytes({1, 0xC4, 0xC4}), false, false, Bytes({1, 0xC4, 0xC4}),
                   LineKind::kPlain},
        DecodeCase{"Byte255IsLiteral", Bytes({'a', 255, 'b'}), true, false, Bytes({'a', 255, 'b'}),
                   LineKind::kPlain},
        DecodeCase{"MarkersStayInText", "-C-[Xprog]text", true, false, "-C-[Xprog]text", LineKind::kPlain},
        DecodeCase{"UnattributedRun", Bytes({0x00, 0x2A, 0x05}), true, false, "*****",
                   LineKind::kUnattributedRun},
        DecodeCase{"AttributedRunControlCharIsBlank", Bytes({0x1B, 0x1F, 0x01, 0x03}), true, false, "   ",
                   LineKind::kAttributedRun},
        DecodeCase{"RunCountEscapeTen", Bytes({0x00, 'A', 0x00, 0x00, 0x32}), true, false, std::string(10, 'A'),
                   LineKind::kUnattributedRun},
        // The escaped 13 is a value, not the end of the line.
        DecodeCase{"RunEscapedCarriageReturn", Bytes({0x00, 0x00, 0x00, '3', 2, 'B', 1}), true, false, "  B",
                   LineKind::kUnattributedRun},
        DecodeCase{"RunEscapeValues", Bytes({0x00, 'a', 0x00, 0x00, '1', 'b', 0x00, 0x00, '4', 'c', 0x00, 0x00, '5',
                                             'd', 0x00, 0x00, 'z', 'e', 1}),
                   true, false, std::string(9, 'a') + std::string(26, 'b') + std::string(27, 'c') + "e",
                   LineKind::kUnattributedRun},
        // A lone 0x00 is the value 0: here a character 0 (a blank) three times.
        DecodeCase{"RunSingleZeroIsZero", Bytes({0x00, 0x00, 0x03, 'x', 2}), true, false, "   xx",
                   LineKind::kUnattributedRun},
        DecodeCase{"AttributedRunEscapedAttribute", Bytes({0x1B, 0x00, 0x00, '5', '=', 4, 0x70, '-', 2}), true,
                   false, "====--", LineKind::kAttributedRun},
        DecodeCase{"RunLineIgnoresDictionary", Bytes({0x00, 0xC4, 2}), true, false, Bytes({0xC4, 0xC4}),
                   LineKind::kUnattributedRun},
        // Half an element before the carriage return is dropped, and the next
        // line is not read into this one.
        DecodeCase{"RunIncompleteElement", Bytes({0x00, 'x', 2, 'y'}), true, false, "xx",
                   LineKind::kUnattributedRun},
        DecodeCase{"LongPlainLineIsCut", std::string(300, 'x'), true, false, std::string(255, 'x'),
                   LineKind::kPlain},
        DecodeCase{"LongDictionaryLineIsCut", std::string(50, char(254)), true, false,
                   Repeat("sixsix", 50).substr(0, 255), LineKind::kPlain},
        DecodeCase{"LongRunLineIsCut", Bytes({0x00, '#', 200, '=', 200}), true, false,
                   std::string(200, '#') + std::string(55, '='), LineKind::kUnattributedRun}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

TEST(DecodeLine, LinesOutsideTheBookAreEmpty) {
  RawBook raw = BookWith({"one", "two"});
  // The backdrop is stored after the two book lines, yet number 3 must still decode as empty.
  raw.backdrop = {"backdrop"};
  Book book = raw.Build();
  for (int n : {0, 3, 4, 16801, 60000}) {
    // Starts as a run kind, so kPlain afterwards proves that the call wrote the kind even for a
    // line it could not find.
    LineKind kind = LineKind::kAttributedRun;
    EXPECT_EQ(DecodeLine(book, n, true, &kind), "") << n;
    EXPECT_EQ(kind, LineKind::kPlain) << n;
  }
}

TEST(DecodeLine, SplitLineChoosesTheBlock) {
  RawBook raw = BookWith({"first", "second", "third", "fourth"});
  raw.split_line = 2;
  raw.backdrop = {"drop"};
  Book book = raw.Build();
  ASSERT_EQ(book.SplitLine(), 2);
  // "first" and its carriage return take 6 bytes.
  EXPECT_EQ(book.Line(2).begin, book.Block(1) + 6);
  EXPECT_EQ(book.Line(3).begin, book.Block(2));
  EXPECT_EQ(DecodeLine(book, 2, false), "second");
  EXPECT_EQ(DecodeLine(book, 3, false), "third");
  EXPECT_EQ(DecodeLine(book, 4, false), "fourth");
  // The backdrop line follows the book proper in the second block.
  LineBytes drop = book.Line(5);
  // "third" and "fourth" with their carriage returns take 6 + 7 = 13 bytes.
  EXPECT_EQ(drop.begin, book.Block(2) + 13);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(drop.begin), 4), "drop");
}

TEST(DecodeLine, StopsAtTheBlockEndOfADamagedLine) {
  // The last line of the second block has lost its carriage return; the
  // bytes after the block are the header, which must not be read as text.
  Book book = BookWith({"a", "b"}).Build();
  book.SetU16(hdr::kSplitLine, 1);
  uint8_t* block = book.MutableBlock(2);
  std::fill(block, block + kTextBlockSize, uint8_t('z'));
  book.SetU16(hdr::kLineIndexBase + 2 * 2, uint16_t(kTextBlockSize - 3));
  EXPECT_EQ(DecodeLine(book, 2, true), "zzz");

  // An unattributed run line whose escape is cut by the block's end.
  block[kTextBlockSize - 4] = 0x00;
  // The count of 'q' starts as an escape, but its digit would lie outside the block. The element
  // is incomplete and yields no text.
  block[kTextBlockSize - 3] = 'q';
  block[kTextBlockSize - 2] = 0x00;
  block[kTextBlockSize - 1] = 0x00;
  book.SetU16(hdr::kLineIndexBase + 2 * 2, uint16_t(kTextBlockSize - 4));
  EXPECT_EQ(DecodeLine(book, 2, true), "");

  // An offset beyond the block reads nothing at all.
  book.SetU16(hdr::kLineIndexBase + 2 * 2, 0xFFFF);
  EXPECT_EQ(DecodeLine(book, 2, true), "");
}

TEST(DecodeLine, ReusesTheCallersBuffer) {
  Book book = BookWith({std::string(200, 'x'), "short"}).Build();
  std::string text;
  // 255 is the longest text a line decodes to, so neither call below has a reason to grow the
  // buffer.
  text.reserve(255);
  const char* data = text.data();
  size_t capacity = text.capacity();
  EXPECT_EQ(DecodeLine(book, 1, false, text), LineKind::kPlain);
  EXPECT_EQ(text.size(), 200u);
  EXPECT_EQ(DecodeLine(book, 2, false, text), LineKind::kPlain);
  EXPECT_EQ(text, "short");
  // The same address and capacity show that the shorter line replaced the longer one without a new
  // allocation.
  EXPECT_EQ(text.data(), data);
  EXPECT_EQ(text.capacity(), capacity);
}

struct ElementCase {
  std::string body;  // bytes at p, then a carriage return
  bool attributed;
  // A byte count of 0 stands for an incomplete element.
  RunElement want;   // attr, ch, count, bytes
};

TEST(ReadRunElement, ReadsOneElementAndAdvances) {
  // Each value takes one byte, or three when escaped, so three escaped values make 9 bytes. A
  // single zero followed by something else is the value 0 and takes one byte, as in the fifth
  // case.
  const std::vector<ElementCase> cases = {
      {Bytes({'*', 5}), false, {0x07, '*', 5, 2}},
      {Bytes({0x1F, 1, 3}), true, {0x1F, 1, 3, 3}},
      {Bytes({0x00, 0x00, '5', 0x00, 0x00, '3', 0x00, 0x00, '2'}), true, {27, 13, 10, 9}},
      {Bytes({0x00, 0x00, '1', 0x00, 0x00, '4'}), false, {0x07, 9, 26, 6}},
      {Bytes({0x00, 'x', 0x00, 4}), true, {0, 'x', 0, 3}},
      {"", false, {0, 0, 0, 0}},
      {Bytes({'x'}), false, {0, 0, 0, 0}},
      {Bytes({0x70, 'x'}), true, {0, 0, 0, 0}},
  };
  for (const ElementCase& c : cases) {
    // The carriage return inside the limit is what ends the short bodies: {'x'} has no count, so
    // nothing is consumed.
    std::string stored = c.body + "\r";
    const uint8_t* start = reinterpret_cast<const uint8_t*>(stored.data());
    const uint8_t* p = start;
    // 0x07 is the attribute handed in for elements that carry none of their own; the attributed
    // cases must not return it.
    RunElement e = ReadRunElement(p, start + stored.size(), c.attributed, 0x07);
    SCOPED_TRACE(::testing::PrintToString(c.body));
    EXPECT_EQ(e.bytes, c.want.bytes);
    // The pointer moves by exactly the bytes reported, and stays put for an incomplete element.
    EXPECT_EQ(p - start, c.want.bytes);
    if (c.want.bytes == 0) continue;
    EXPECT_EQ(e.attr, c.want.attr);
    EXPECT_EQ(e.ch, c.want.ch);
    EXPECT_EQ(e.count, c.want.count);
  }
}

TEST(ReadRunElement, NeverReadsPastTheLimit) {
  // The escape's third byte lies beyond the limit: the element is incomplete.
  const uint8_t bytes[] = {'x', 0x00, 0x00, '2'};
  const uint8_t* p = bytes;
  // Three bytes allow 'x' and two zeros, but not the digit. With the fourth byte allowed, below,
  // '2' makes the count 10.
  RunElement e = ReadRunElement(p, bytes + 3, false, 0x07);
  EXPECT_EQ(e.bytes, 0);
  EXPECT_EQ(p, bytes);
  p = bytes;
  e = ReadRunElement(p, bytes + 4, false, 0x07);
  EXPECT_EQ(e.count, 10);
  EXPECT_EQ(p, bytes + 4);
}

// The pieces each kind of stored byte becomes, with their columns and
// whether more of the line follows them.
TEST(LineWalker, GivesEachStoredByteItsPiece) {
  RawBook raw = BookWith({Bytes({'A', 'B', 0x09, 0x06, 0x7E, 0x0C, 0xC4, 255}), Bytes({1, 0xC4, 0x05}),
                          Bytes({0x1B, 0x1F, 'x', 3, 0x70, 0xC4, 2}), Bytes({0x00, '*', 4})});
  raw.page_break = 0x7E;
  Book book = raw.Build();
  struct Piece {
    LinePiece::Kind kind;
    std::string what;  // the text, or the one character
    int columns;
    bool more;
  };
  auto walk = [&](int n, LineKind want_kind) {
    LineWalker walker(book, n);
    EXPECT_EQ(walker.kind(), want_kind) << n;
    std::vector<Piece> got;
    for (LinePiece p; walker.Next(p);)
      got.push_back({p.kind, p.kind == LinePiece::kText ? std::string(p.text) : std::string(1, char(p.ch)),
                     p.Columns(), p.more});
    return got;
  };
  auto same = [](const std::vector<Piece>& got, const std::vector<Piece>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].kind, want[i].kind);
      EXPECT_EQ(got[i].what, want[i].what);
      EXPECT_EQ(got[i].columns, want[i].columns);
      EXPECT_EQ(got[i].more, want[i].more);
    }
  };
  using P = LinePiece;
  same(walk(1, LineKind::kPlain), {{P::kText, "AB", 2, true},
                                    {P::kTabulation, "\t", 8, true},
                                    {P::kColour, "\x06", 0, true},
                                    {P::kPageBreak, "~", 0, true},
                                    {P::kText, "\x0C", 1, true},
                                    {P::kText, "ab", 2, true},  // the dictionary word
                                    {P::kText, "\xFF", 1, false}});
  // After the verbatim marker a dictionary byte is the character itself.
  same(walk(2, LineKind::kPlain), {{P::kText, "\xC4", 1, true}, {P::kColour, "\x05", 0, false}});
  same(walk(3, LineKind::kAttributedRun), {{P::kRun, "x", 3, true}, {P::kRun, "\xC4", 2, false}});
  same(walk(4, LineKind::kUnattributedRun), {{P::kRun, "*", 4, false}});
  LineWalker verbatim(book, 2);
  EXPECT_TRUE(verbatim.verbatim());
  EXPECT_EQ(verbatim.StoredSize(), 3u);
}

// The first byte alone makes a run line: after the verbatim marker, 0x1B is
// a character, and the text and the screen read such a line alike.
TEST(LineWalker, TheVerbatimMarkerNeverStartsARunLine) {
  Book book = BookWith({Bytes({1, 0x1B, 'x', 'y'})}).Build();
  LineWalker walker(book, 1);
  EXPECT_EQ(walker.kind(), LineKind::kPlain);
  EXPECT_EQ(DecodeLine(book, 1, false), "\u2190xy");
}

TEST(LineWalker, SkipsWhatOnlyTheMenusRead) {
  Book book = BookWith({"-C-text", "[Xprog]text", "[Xunclosed", "x[Xprog]"}).Build();
  for (auto [n, want] : {std::pair{1, "text"}, std::pair{2, "text"}, std::pair{3, ""}, std::pair{4, "x[Xprog]"}}) {
    LineWalker walker(book, n);
    walker.SkipHiddenPrefix();
    std::string shown;
    for (LinePiece p; walker.Next(p);) shown += p.text;
    EXPECT_EQ(shown, want) << n;
  }
}

}  // namespace
}  // namespace bindery
