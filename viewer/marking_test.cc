#include "output/output_range.h"
#include "app/key_loop.h"
#include "viewer/marking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::RecordingReader;

// Level 2 by default keeps MarkLimit out of play, since ExtendMark cuts a block only at level 3.
RawBook Numbered(int lines, int level = 2) {
  RawBook rb;
  rb.lines = testing::NumberedLines(lines);
  rb.output_level = level;
  return rb;
}

void Press(Session& r, Key k, int times = 1) {
  for (int i = 0; i < times; ++i) HandleKey(r, k);
}

std::pair<int, int> Block(const Reader& r) { return {r.mark.block_first, r.mark.block_last}; }

TEST(MarkingTest, LiveBlockRunsFromTheAnchorToTheBottomLine) {
  RecordingReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 30);
  Press(r, Char('b'));
  EXPECT_TRUE(r.mark.marking_on && r.mark.marking_live);
  EXPECT_EQ(r.mark.block_anchor, 52);
  EXPECT_EQ(Block(r), std::make_pair(52, 52));
  EXPECT_EQ(t.Attr(9, 24), r.colours.mark) << "the marked bottom line is drawn in MarkAttr";
  EXPECT_EQ(t.Attr(9, 23), r.colours.normal);
  // Five lines up make 47 the bottom line, so the anchor 52 ends the block; ten down make it 57,
  // and the anchor starts it.
  Press(r, key::kUp, 5);
  EXPECT_EQ(Block(r), std::make_pair(47, 52));
  Press(r, key::kDown, 10);
  EXPECT_EQ(Block(r), std::make_pair(52, 57));
  Press(r, Char('B'));
  EXPECT_FALSE(r.mark.marking_on);
  EXPECT_EQ(t.Attr(9, 24), r.colours.normal);
}

// The window rows whose text is drawn in the mark colour, by book line.
std::vector<int> LinesShownMarked(RecordingReader& t) {
  std::vector<int> lines;
  for (int row = 2; row <= t.r().view.screen_rows - 1; ++row)
    if (t.Attr(9, row) == t.r().colours.mark) lines.push_back(t.r().view.top_line + row - 2);
  return lines;
}

// The lines of the block that stand in the window.
std::vector<int> LinesOfBlockInView(const Reader& r) {
  std::vector<int> lines;
  // Part of the block may be out of sight: at 47 to 52 with 47 on the bottom row, only 47 can be
  // compared.
  for (int n = r.mark.block_first; n <= r.mark.block_last; ++n)
    if (n >= r.view.top_line && n <= r.BottomLine()) lines.push_back(n);
  return lines;
}

TEST(MarkingTest, TheScreenShowsTheBlockAsItGrowsAndShrinks) {
  // Up above the anchor and back down again: on the way down the block loses
  // its first line at every step, and that line must lose the mark colour.
  RecordingReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 30);
  Press(r, Char('B'));
  for (const auto& [key, times] : {std::pair{key::kUp, 5}, std::pair{key::kDown, 10}}) {
    for (int i = 0; i < times; ++i) {
      Press(r, key);
      EXPECT_EQ(LinesShownMarked(t), LinesOfBlockInView(r)) << "top line " << r.view.top_line;
    }
  }
  EXPECT_EQ(Block(r), std::make_pair(52, 57));
}

TEST(MarkingTest, AskingForTheRangeFreezesTheBlockAndBDropsIt) {
  RecordingReader t(Numbered(100).Build());
  Session& r = t.r();
  Press(r, Char('B'));
  Press(r, key::kDown, 2);
  t.backend->Push(Char('M'));
  ChooseOutputRange(r, r.range);
  EXPECT_FALSE(r.mark.marking_live);
  EXPECT_EQ(Block(r), std::make_pair(23, 25));
  // marking_on is still set here, but with marking_live off ExtendMark leaves the bounds alone.
  Press(r, key::kPgDn);
  Press(r, key::kDown, 3);
  EXPECT_EQ(Block(r), std::make_pair(23, 25));
  Press(r, Char('B'));
  EXPECT_FALSE(r.mark.marking_on);
  Press(r, Char('B'));  // a new live block at the bottom line
  EXPECT_TRUE(r.mark.marking_live);
  EXPECT_EQ(Block(r), std::make_pair(int(r.BottomLine()), int(r.BottomLine())));
}

TEST(MarkingTest, MarkLimitAtLevelThreeKeepsTheFirstLineOfBeforeTheMove) {
  struct Case {
    const char* name;
    int lines, top;
    Key key;
    int times;
    std::pair<int, int> block;
  } cases[] = {
      {"down line by line", 100, 30, key::kDown, 20, {52, 66}},
      {"up line by line", 100, 30, key::kUp, 20, {38, 52}},
      {"one page up", 100, 30, key::kPgUp, 1, {52, 66}},
      {"page up at the end of the book", 60, 38, key::kPgUp, 1, {60, 60}},
  };
  for (const Case& c : cases) {
    RecordingReader t(Numbered(c.lines, 3).Build());
    Session& r = t.r();
    SetTopLine(r, c.top);
    Press(r, Char('B'));
    Press(r, c.key, c.times);
    EXPECT_EQ(Block(r), c.block) << c.name;
  }
  // Below level 3 the limit does not apply.
  RecordingReader t(Numbered(100, 2).Build());
  SetTopLine(t.r(), 30);
  Press(t.r(), Char('B'));
  Press(t.r(), key::kDown, 20);
  EXPECT_EQ(Block(t.r()), std::make_pair(52, 72));
}

}  // namespace
}  // namespace bindery
