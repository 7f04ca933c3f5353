/*
 * Checks that windows give back what they covered, against a real Console on a headless back end
 * of 25 rows. The fixture fills the screen with a known pattern; a test takes a Snapshot, opens
 * and closes windows, and compares the whole screen with it, so a stray write anywhere shows up.
 * The remaining tests look at single cells for the shadow, the fill and the cursor shape.
 */
#include "screen/windows.h"

#include <gtest/gtest.h>

#include "unicode/cp437.h"

#include <memory>
#include <vector>

#include "screen/primitives.h"
#include "tests/headless_backend.h"

namespace bindery {
namespace {

struct WindowsTest : ::testing::Test {
  // The character repeats every 90 cells and the attribute every 251, so a pair recurs only after
  // 90 * 251 = 22590 cells, far more than the 2000 on this screen.
  WindowsTest() : console(std::make_unique<HeadlessBackend>(25, true)), s(console) {
    // Every cell distinct, so that a cell restored to the wrong place shows.
    for (int i = 0; Cell* cell = console.Linear(i); ++i) *cell = Cell{uint8_t('!' + i % 90), uint8_t(i % 251)};
  }
  std::vector<Cell> Snapshot() {
    std::vector<Cell> all;
    for (int i = 0; const Cell* cell = console.Linear(i); ++i) all.push_back(*cell);
    return all;
  }
  Console console;
  Screen s;
};

TEST_F(WindowsTest, WindowRestoresCellsAndCursorExactly) {
  MoveCursor(s, 3, 4);
  CursorOff(s);
  const std::vector<Cell> before = Snapshot();

  OpenWindow(s, 8, 6, 72, 20, 15, 1, 1);
  ASSERT_EQ(s.windows.size(), 1u);
  // This refers into the vector, so it must not be read after the next OpenWindow, whose push_back
  // may move the records.
  const SavedWindow& w = s.windows.back();
  EXPECT_EQ(w.left, 8);
  EXPECT_EQ(w.right, 72);
  EXPECT_EQ(w.bottom, 20);
  // The frame stands one column inside the area: with left 8 the corner is in column 9, and column
  // 8 is a blank in the box's colours, 15 on 1 making 0x1F.
  EXPECT_EQ(console.At(9, 6).ch, Cp437ToUnicode(218));
  EXPECT_EQ(console.At(71, 20).ch, Cp437ToUnicode(217));
  EXPECT_EQ(console.At(8, 6), (Cell{' ', 0x1F}));
  EXPECT_EQ(console.At(7, 6), before[5 * 80 + 6]);  // outside is untouched

  // A second window inside the first, with the cursor moved meanwhile.
  MoveCursor(s, 20, 10);
  // The cursor is visible when the second window opens but was hidden when the first did, so each
  // close has a different state to bring back.
  CursorOn(s);
  const std::vector<Cell> with_one = Snapshot();
  OpenWindow(s, 20, 8, 40, 12, 0, 7, 2);
  CloseWindow(s);
  EXPECT_EQ(Snapshot(), with_one);
  EXPECT_EQ(GetCursor(s).col, 20);
  EXPECT_TRUE(console.CursorVisible());

  CloseWindow(s);
  EXPECT_EQ(Snapshot(), before);
  const CursorState c = GetCursor(s);
  EXPECT_EQ(c.col, 3);
  EXPECT_EQ(c.row, 4);
  EXPECT_FALSE(console.CursorVisible());  // hidden before, hidden again
  EXPECT_TRUE(s.windows.empty());

  CloseWindow(s);  // nothing open: nothing changes
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, ShadowFallsLeftAndBelow) {
  const std::vector<Cell> before = Snapshot();
  auto old = [&](int col, int row) { return before[size_t((row - 1) * 80 + col - 1)]; };
  OpenWindow(s, 10, 5, 30, 12, 15, 1, 6);
  const SavedWindow& w = s.windows.back();
  EXPECT_EQ(w.left, 9);
  EXPECT_EQ(w.top, 5);
  EXPECT_EQ(w.right, 30);
  EXPECT_EQ(w.bottom, 13);

  EXPECT_EQ(console.At(11, 5).ch, Cp437ToUnicode(218));  // style 6 draws the single frame
  // The shadow starts one row below the top, and its bottom row ends one column short of the right
  // edge, so these two corners of the saved area keep their old look.
  EXPECT_EQ(console.At(9, 5), old(9, 5));
  for (int row = 6; row <= 13; ++row)
    EXPECT_EQ(console.At(9, row), (Cell{old(9, row).ch, 0x03})) << row;
  for (int col = 10; col <= 29; ++col)
    EXPECT_EQ(console.At(col, 13), (Cell{old(col, 13).ch, 0x03})) << col;
  EXPECT_EQ(console.At(30, 13), old(30, 13));

  CloseWindow(s);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, NoShadowAtTheLeftEdge) {
  const std::vector<Cell> before = Snapshot();
  OpenWindow(s, 1, 5, 30, 12, 15, 1, 6);
  const SavedWindow& w = s.windows.back();
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.bottom, 12);
  EXPECT_EQ(console.At(2, 5).ch, Cp437ToUnicode(6));  // the frame is character 6 throughout
  EXPECT_EQ(console.At(16, 12).ch, Cp437ToUnicode(6));
  EXPECT_EQ(console.At(5, 13), before[12 * 80 + 4]);  // no shadow row
  CloseWindow(s);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, ShadowOnTheBottomRowStaysInTheBuffer) {
  const std::vector<Cell> before = Snapshot();
  // With bottom 25 the shadow row would be 26, past the screen. The saved area still includes it,
  // and closing must skip those cells without disturbing the others.
  OpenWindow(s, 10, 20, 40, 25, 15, 1, 7);
  EXPECT_NE(console.Linear(80 * 25 - 1), nullptr);
  EXPECT_EQ(console.Linear(80 * 25), nullptr);
  CloseWindow(s);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, FillRectStopsAtTheLastColumn) {
  FillRect(s, 1, 2, 81, 3, 14, 1, 'x');
  EXPECT_EQ(console.At(1, 2), (Cell{'x', 0x1E}));
  EXPECT_EQ(console.At(80, 2), (Cell{'x', 0x1E}));
  EXPECT_EQ(console.At(80, 3), (Cell{'x', 0x1E}));
  // Before the fill this cell is number 240 from 0, with attribute 240 (0xF0) and character '!' +
  // 60, which is ']', so neither check can pass or fail by a chance match with the fill.
  EXPECT_NE(console.At(1, 4).attr, 0x1E);  // nothing spills onto the next row
  EXPECT_NE(console.At(1, 4).ch, 'x');

  FillRect(s, 5, 10, 7, 11, 0, 7, 177);
  EXPECT_EQ(console.At(7, 11), (Cell{177, 0x70}));
  EXPECT_EQ(ReadChar(s, 5, 10), 177);
}

TEST_F(WindowsTest, CursorShapes) {
  CursorOn(s);
  EXPECT_EQ(GetCursor(s).start, 6);
  EXPECT_EQ(GetCursor(s).end, 7);
  s.mono_text = true;
  CursorOn(s);
  EXPECT_EQ(GetCursor(s).start, 12);
  EXPECT_EQ(GetCursor(s).end, 13);
  CursorOff(s);
  EXPECT_FALSE(console.CursorVisible());
}

}  // namespace
}  // namespace bindery
