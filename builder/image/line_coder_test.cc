/*
 * Compares the stored bytes of plain and run lines with exact expected strings. For plain lines,
 * Encode runs the divide and encode steps with the dictionary on, and Expand undoes the coding
 * with its own small decoder, so a case can show both which bytes are stored and that the text
 * comes back. The entry numbers in the expected strings are positions in the case's own entry
 * list.
 */
#include "builder/image/line_coder.h"

#include <gtest/gtest.h>

#include "book/book_image.h"

namespace bindery {
namespace {

// What a reader makes of stored plain-line bytes: dictionary bytes expanded
// unless the line starts with the verbatim marker.
std::string Expand(const std::string& stored, const std::vector<std::string>& entries) {
  std::string out;
  bool dictionary = true;
  size_t i = 0;
  // The marker is not part of the text, so decoding starts after it; in any later place the same
  // byte is plain text.
  if (!stored.empty() && uint8_t(stored[0]) == kVerbatimMarker) dictionary = false, i = 1;
  for (; i < stored.size(); ++i) {
    uint8_t b = uint8_t(stored[i]);
    // The call to at throws for a byte beyond the entry list, so a stray high byte fails the test.
    if (dictionary && IsHighByte(b))
      out += entries.at(b - kFirstDictionaryByte);
    else
      out.push_back(char(b));
  }
  return out;
}

// Byte(0) is 127, the byte that stands for the first entry.
std::string Byte(int k) { return std::string(1, char(kFirstDictionaryByte + k)); }

ManuscriptLine Text(std::string s, bool page_break = false) {
  ManuscriptLine l;
  l.text = std::move(s);
  l.page_break = page_break;
  return l;
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value; after a
// failed step the returned bytes mean nothing.
std::string Encode(const ManuscriptLine& line, const std::vector<std::string>& entries, uint8_t page_break = '~') {
  PlainLineParts parts;
  std::string error, out;
  EXPECT_TRUE(DividePlainLine(line, page_break, parts, error)) << error;
  EXPECT_TRUE(EncodePlainLine(parts, DictionaryIndex(entries), true, out, error)) << error;
  return out;
}

struct ParseCase {
  const char* name;
  std::vector<std::string> entries;
  std::string body;
  std::string expected;  // the fewest bytes
};

class OptimalParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OptimalParseTest, CodesWithFewestBytesAndDecodesBack) {
  const ParseCase& c = GetParam();
  std::optional<std::string> coded = CodeBody(c.body, DictionaryIndex(c.entries));
  // Has to end the test on nullopt, as the lines below dereference coded.
  ASSERT_TRUE(coded);
  // Compares the bytes and not just their number, so a new case with several shortest codings must
  // expect the one that CodeBody's tie rule picks.
  EXPECT_EQ(*coded, c.expected);
  EXPECT_EQ(Expand(*coded, c.entries), c.body);
}

// Each case is one where taking the longest match first costs bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptimalParseTest,
    ::testing::Values(
        // greedy: "abcd" "e" "f" = 3 bytes
        ParseCase{"longest_first_loses", {"abcd", "cdef", "ab"}, "abcdef", Byte(2) + Byte(1)},
        // greedy: "the " "r" "e" "st" = 4
        ParseCase{"split_word", {"the ", "the", " rest", "st"}, "the rest", Byte(1) + Byte(2)},
        ParseCase{"no_entry_matches", {"xyz"}, "abc", "abc"},
        // greedy: "in t" "h" "e" " end" = 4
        ParseCase{"short_entry_first", {"in t", "n the", " end"}, "in the end", "i" + Byte(1) + Byte(2)},
        ParseCase{"repeats", {"ab"}, "ababab", Byte(0) + Byte(0) + Byte(0)}),
    [](const auto& p) { return std::string(p.param.name); });

struct VerbatimCase {
  const char* name;
  std::vector<std::string> entries;
  std::string text;
  std::string expected;
};

class VerbatimTest : public ::testing::TestWithParam<VerbatimCase> {};

// Goes through Encode because the verbatim marker is added by EncodePlainLine, not by CodeBody.
TEST_P(VerbatimTest, StoresHighBytesSafely) {
  const VerbatimCase& c = GetParam();
  std::string stored = Encode(Text(c.text), c.entries);
  EXPECT_EQ(stored, c.expected);
  EXPECT_EQ(Expand(stored, c.entries), c.text);
}

// Literals such as "\x01" "ab" are split because the hex escape would otherwise take a and b as
// further digits. In accent_without_entry even "caf" stays uncoded, since the marker holds for the
// whole line. Byte 255 lies just past the high bytes, which end at 254, so it needs no marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerbatimTest,
    ::testing::Values(
        // 0x82 is e-acute; 0xC4 a box line
        VerbatimCase{"accent_without_entry", {"caf"}, "caf\x82", "\x01" "caf\x82"},
        VerbatimCase{"accent_with_entry", {"caf", "\x82"}, "caf\x82", Byte(0) + Byte(1)},
        VerbatimCase{"box_line", {"ab"}, "\xC4\xC4\xC4", "\x01\xC4\xC4\xC4"},
        VerbatimCase{"byte_255_is_literal", {"ab"}, "ab\xFF", Byte(0) + "\xFF"},
        // A first byte that would read as the verbatim marker or a run line
        VerbatimCase{"starts_with_marker_byte", {"ab"}, "\x01" "ab", "\x01\x01" "ab"},
        VerbatimCase{"starts_with_escape_byte", {"ab"}, "\x1B" "ab", "\x01\x1B" "ab"},
        VerbatimCase{"marker_byte_later_is_plain", {"ab"}, "ab\x01", Byte(0) + "\x01"}),
    [](const auto& p) { return std::string(p.param.name); });

// The entries overlap the markers: if the prefix went through CodeBody, "-C-" would come out as
// the single byte 127.
TEST(LineMarkers, StayLiteralEvenWhenEntriesCouldCodeThem) {
  std::vector<std::string> entries = {"-C-", "[X", "]t", "the", "~t"};
  EXPECT_EQ(Encode(Text("-C-the"), entries), "-C-" + Byte(3));
  // The whole program reference stays literal: the screen skips it byte by byte.
  EXPECT_EQ(Encode(Text("[Xprog -P]the"), entries), "[Xprog -P]" + Byte(3));
  // Without a marker at the start, the same text codes freely.
  EXPECT_EQ(Encode(Text("x-C-"), entries), "x" + Byte(0));
  // The page break goes after the marker, which must stay first.
  EXPECT_EQ(Encode(Text("[Xa]the", true), entries), "[Xa]~" + Byte(3));
  // The entry "~t" cannot take the page break, which sits in the prefix, while CodeBody sees only
  // "the".
  EXPECT_EQ(Encode(Text("the", true), entries), "~" + Byte(3));
  // Colour codes are never swallowed by an entry.
  EXPECT_EQ(Encode(Text("\x06the\x05"), entries), "\x06" + Byte(3) + "\x05");
}

TEST(LineMarkers, ProgramEntryNeedsItsClosingBracket) {
  PlainLineParts parts;
  std::string error;
  EXPECT_FALSE(DividePlainLine(Text("[Xprog without end"), '~', parts, error));
  // Looks only for the quoted bracket, so the rest of the message can be reworded without breaking
  // the test.
  EXPECT_NE(error.find("\"]\""), std::string::npos) << error;
}

// Byte 0x82 has an entry here, but a prefix is stored uncoded. Read as a dictionary byte, 0x82
// would mean entry 130 - 127 = 3, which this list of two lacks, so the whole line goes behind the
// marker and "the" stays uncoded with it.
TEST(LineMarkers, HighByteInsideProgramReferenceForcesVerbatim) {
  std::vector<std::string> entries = {"\x82", "the"};
  std::string stored = Encode(Text("[Xcaf\x82]the"), entries);
  EXPECT_EQ(stored, "\x01[Xcaf\x82]the");
}

struct RunCase {
  const char* name;
  ManuscriptLine::Kind kind;
  // A cell is given as attribute, character and count, in that order.
  std::vector<RunCell> cells;
  std::string expected;
};

class RunLineTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunLineTest, WritesElementsWithEscapes) {
  const RunCase& c = GetParam();
  ManuscriptLine line;
  line.kind = c.kind;
  line.run = c.cells;
  EXPECT_EQ(EncodeRunLine(line), c.expected);
}

using K = ManuscriptLine::Kind;
using namespace std::string_literals;
// The s suffix keeps the zero bytes, at which a string made from a plain char pointer would end.
// Escape digits are spelled \x31 and so on, because \0 followed by a digit would read as one octal
// escape. In escaped_values the count 10 is escaped like the other values, as 0, 0, '2'. The 600
// hyphens give counts of 255, 255 and 90, which is 0x5A.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLineTest,
    ::testing::Values(
        RunCase{"unattributed", K::kUnattributedRun, {{0x07, '*', 5}}, "\0*\x05"s},
        RunCase{"attributed", K::kAttributedRun, {{0x1F, ' ', 3}}, "\x1B\x1F \x03"s},
        RunCase{"escaped_values", K::kAttributedRun, {{9, 13, 10}, {26, 27, 1}},
                "\x1B\0\0\x31\0\0\x33\0\0\x32\0\0\x34\0\0\x35\x01"s},
        RunCase{"zero_is_escaped", K::kAttributedRun, {{0, 'a', 1}}, "\x1B\0\0\x30" "a\x01"s},
        RunCase{"long_count_splits", K::kUnattributedRun, {{7, '-', 600}}, "\0-\xFF-\xFF-\x5A"s},
        RunCase{"neighbours_merge", K::kUnattributedRun, {{7, '=', 2}, {0x1F, '=', 3}, {7, 'x', 1}}, "\0=\x05x\x01"s},
        RunCase{"colours_keep_apart", K::kAttributedRun, {{7, '=', 2}, {0x1F, '=', 3}},
                "\x1B\x07=\x02\x1F=\x03"s},
        RunCase{"empty_cells_dropped", K::kUnattributedRun, {{7, 'a', 0}, {7, 'b', 2}}, "\0b\x02"s}),
    [](const auto& p) { return std::string(p.param.name); });

// The sums are 1 + 8 + 1 = 10 for the tab, 2 + 1 = 3 with the page break, and 200 + 100 = 300 for
// the run.
TEST(ExpandedLength, CountsTabsAsEightAndRunsByCount) {
  EXPECT_EQ(ExpandedLength(Text("a\tb")), 10);
  EXPECT_EQ(ExpandedLength(Text("ab", true)), 3);
  ManuscriptLine run;
  run.kind = K::kAttributedRun;
  run.run = {{7, 'x', 200}, {7, 'y', 100}};
  EXPECT_EQ(ExpandedLength(run), 300);
}

}  // namespace
}  // namespace bindery
