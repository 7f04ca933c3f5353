/*
 * Draws on a console over a headless back end and reads the cells back. ScreenFixture gives each
 * of its tests a fresh 25-row screen; many first fill it with a known character, so that a stray
 * write shows up as a changed cell. Chars turns part of a row into code page 437 bytes, which lets
 * frames be compared with plain byte numbers. The edge cases count on a console 80 columns wide.
 */
#include "screen/primitives.h"

#include <gtest/gtest.h>

#include "unicode/cp437.h"

#include <memory>
#include <string>

#include "tests/headless_backend.h"

namespace bindery {
namespace {

struct ScreenFixture : ::testing::Test {
  // The default argument lets the test framework build the fixture without passing anything.
  explicit ScreenFixture(bool colour = true)
      : console(std::make_unique<HeadlessBackend>(25, colour)), s(console) {}
  // Characters of columns from..to of one row.
  std::string Chars(int row, int from = 1, int to = kScreenColumns) {
    // Gets one byte per cell, so its length equals the number of columns read; a character outside
    // code page 437 shows as '?'.
    std::string out;
    // As code page 437 bytes, the form the frames are named in here.
    for (int c = from; c <= to; ++c) out.push_back(char(UnicodeToCp437(console.At(c, row).ch).value_or('?')));
    return out;
  }
  void FillScreen(uint8_t ch, uint8_t attr) {
    // The loop has no count of its own: it ends when Linear returns null past the last cell.
    for (int i = 0; Cell* cell = console.Linear(i); ++i) *cell = Cell{ch, attr};
  }
  // Must stay declared before s, which is constructed from it; members are built in this order and
  // destroyed in reverse.
  Console console;
  Screen s;
};

using PrimitivesTest = ScreenFixture;

TEST(IsColourTest, FollowsTheBackEnd) {
  Console colour(std::make_unique<HeadlessBackend>(25, true));
  Console mono(std::make_unique<HeadlessBackend>(25, false));
  // Built by hand, since the test needs a colour and a monochrome display side by side.
  Screen sc(colour), sm(mono);
  EXPECT_TRUE(IsColour(sc));
  EXPECT_FALSE(IsColour(sm));
}

TEST_F(PrimitivesTest, WriteAtRunsOnToTheNextRow) {
  // Columns 78 to 80 take "abc", and "de" goes on in columns 1 and 2 of row 4. Column 3 there must
  // keep its old attribute.
  WriteAt(s, 78, 3, 0x1E, "abcde");
  EXPECT_EQ(Chars(3, 78, 80), "abc");
  EXPECT_EQ(Chars(4, 1, 3), "de ");
  EXPECT_EQ(console.At(2, 4).attr, 0x1E);
  EXPECT_EQ(console.At(3, 4).attr, 0x07);
}

TEST_F(PrimitivesTest, WriteAtStopsAtTheEndOfTheBuffer) {
  FillScreen('.', 0x07);
  // A copy, not a reference, so the later write cannot change what it is compared with.
  const Cell before_first = console.At(1, 1);
  WriteAt(s, 79, 25, 0x70, "abcdef");
  EXPECT_EQ(Chars(25, 79, 80), "ab");
  EXPECT_EQ(console.At(1, 1), before_first);  // nothing wrapped round to the top
  WriteAt(s, 1, 0, 0x70, "zz");               // above the screen: dropped
  EXPECT_EQ(Chars(1, 1, 2), "..");
}

TEST_F(PrimitivesTest, CharsAndAttributesAreWrittenSeparately) {
  FillScreen('.', 0x12);
  WriteCharsAt(s, 5, 2, "hi");
  EXPECT_EQ(console.At(5, 2), (Cell{'h', 0x12}));
  // Three cells from column 80: the last of row 2, then columns 1 and 2 of row 3. Column 3 is the
  // first left alone.
  SetAttrAt(s, 80, 2, 0x4F, 3);  // runs on like WriteAt
  EXPECT_EQ(console.At(80, 2), (Cell{'.', 0x4F}));
  EXPECT_EQ(console.At(2, 3), (Cell{'.', 0x4F}));
  EXPECT_EQ(console.At(3, 3), (Cell{'.', 0x12}));
}

TEST(ReplicateTest, Limits) {
  // 81 is there to show that the limit is kMaxScreenColumns and not 80; one more than that limit
  // falls back to a single character.
  struct Case { int count; size_t length; } cases[] = {{0, 0}, {-4, 0}, {1, 1}, {80, 80}, {81, 81}, {kMaxScreenColumns, size_t(kMaxScreenColumns)}, {kMaxScreenColumns + 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string r = Replicate('x', c.count);
    EXPECT_EQ(r, std::string(c.length, 'x'));
  }
}

TEST_F(PrimitivesTest, ClearRectStopsAtColumnEighty) {
  FillScreen('x', 0x07);
  // Columns 70 to 90 are cut to 70 to 80, which makes 11 blanks after the untouched 'x' in column
  // 69.
  ClearRect(s, 70, 2, 90, 3, 15, 1);
  for (int row : {2, 3}) {
    EXPECT_EQ(Chars(row, 69, 80), "x" + std::string(11, ' '));
    EXPECT_EQ(console.At(80, row).attr, 0x1F);
  }
  // Column 1 of row 3 is where the clearing of row 2 would have run on; row 4 is checked for row 3
  // in the same way.
  EXPECT_EQ(Chars(3, 1, 1), "x");  // nothing spilled onto the next row
  EXPECT_EQ(Chars(4, 1, 1), "x");
  EXPECT_EQ(console.At(1, 4).attr, 0x07);
}

TEST_F(PrimitivesTest, BoxStyles) {
  struct Case { int style; uint8_t tl, tr, bl, br, h, v; } cases[] = {
      {0, ' ', ' ', ' ', ' ', ' ', ' '}, {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186}, {3, 214, 183, 211, 189, 196, 186},
      {4, 213, 184, 212, 190, 205, 179}, {65, 'A', 'A', 'A', 'A', 'A', 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    FillScreen('.', 0x07);
    // Columns 5 to 15 and rows 3 to 8 leave 9 cells between the corners and rows 4 to 7 for the
    // sides.
    DrawBox(s, 5, 3, 15, 8, 14, 4, c.style);
    EXPECT_EQ(console.At(5, 3).ch, Cp437ToUnicode(c.tl));
    EXPECT_EQ(console.At(15, 3).ch, Cp437ToUnicode(c.tr));
    EXPECT_EQ(console.At(5, 8).ch, Cp437ToUnicode(c.bl));
    EXPECT_EQ(console.At(15, 8).ch, Cp437ToUnicode(c.br));
    EXPECT_EQ(Chars(3, 6, 14), std::string(9, char(c.h)));
    EXPECT_EQ(Chars(8, 6, 14), std::string(9, char(c.h)));
    for (int row = 4; row <= 7; ++row) {
      EXPECT_EQ(console.At(5, row).ch, Cp437ToUnicode(c.v));
      EXPECT_EQ(console.At(15, row).ch, Cp437ToUnicode(c.v));
    }
    EXPECT_EQ(console.At(15, 8).attr, 0x4E);
    EXPECT_EQ(Chars(5, 6, 14), std::string(9, '.'));  // the inside is left alone
    // The cells just outside the top corners still hold the fill.
    EXPECT_EQ(Chars(3, 4, 4) + Chars(3, 16, 16), "..");
  }
}

TEST_F(PrimitivesTest, FramedBoxKeepsAMarginColumn) {
  FillScreen('.', 0x07);
  // Clears columns 10 to 30 but puts the frame in 11 and 29, so 10 and 30 stay blank in the box's
  // colours.
  DrawFramedBox(s, 10, 4, 30, 9, 15, 1, 2);
  EXPECT_EQ(console.At(10, 4), (Cell{' ', 0x1F}));
  EXPECT_EQ(console.At(11, 4).ch, Cp437ToUnicode(201));
  EXPECT_EQ(console.At(29, 9).ch, Cp437ToUnicode(188));
  EXPECT_EQ(console.At(30, 6), (Cell{' ', 0x1F}));
  EXPECT_EQ(console.At(31, 6).ch, '.');
}

TEST_F(PrimitivesTest, WriteCentredClipped) {
  struct Case { int left, right; std::string text; int start; } cases[] = {
      {10, 70, "abcd", 38},
      {10, 13, "abcd", 10},     // exactly as wide: starts at left
      {10, 12, "abcdef", 10},   // wider: starts at left, not before it
      {1, 80, "abc", 39},       // odd slack rounds down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.left));
    FillScreen('.', 0x07);
    WriteCentredClipped(s, c.left, c.right, 5, 0, 7, c.text);
    EXPECT_EQ(Chars(5, c.start, c.start + int(c.text.size()) - 1), c.text);
    // Only the text is written: the cell before it keeps the fill, with no padding from left.
    EXPECT_EQ(console.At(c.start - 1, 5).ch, '.');
    EXPECT_EQ(console.At(c.start, 5).attr, 0x70);
  }
  FillScreen('.', 0x07);
  // Cut to 80 first, the text is exactly as wide as the span and so starts at column 1.
  WriteCentredClipped(s, 1, 80, 5, 0, 7, std::string(90, 'w'));
  EXPECT_EQ(Chars(5), std::string(80, 'w'));
  EXPECT_EQ(Chars(6, 1, 1), ".");  // cut at 80, nothing on the next row
}

}  // namespace
}  // namespace bindery
