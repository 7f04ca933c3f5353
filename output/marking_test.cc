#include "output/marking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/test_console.h"
#include "tests/test_support.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::RecordingReader;

// The default level of 2 lets the range question be asked and keeps the mark limit out of play;
// level 3 does the opposite on both counts.
RawBook Numbered(int lines, int level = 2) {
  RawBook rb;
  rb.lines = testing::NumberedLines(lines);
  rb.output_level = level;
  return rb;
}

// Each press is handled in full before the next, so a mark limit is applied step by step and not
// once for the whole distance.
void Press(Reader& r, Key k, int times = 1) {
  for (int i = 0; i < times; ++i) HandleKey(r, k);
}

std::pair<int, int> Block(const Reader& r) { return {r.mark.block_first, r.mark.block_last}; }

TEST(MarkingTest, LiveBlockRunsFromTheAnchorToTheBottomLine) {
  RecordingReader t(Numbered(100).Build());
  Reader& r = t.r();
  SetTopLine(r, 30);
  Press(r, Char('b'));
  EXPECT_TRUE(r.mark.marking_on && r.mark.marking_live);
  EXPECT_EQ(r.mark.block_anchor, 52);
  EXPECT_EQ(Block(r), std::make_pair(52, 52));
  EXPECT_EQ(t.Attr(9, 24), r.colours.mark) << "the marked bottom line is drawn in MarkAttr";
  EXPECT_EQ(t.Attr(9, 23), r.colours.normal);
  Press(r, Ext(scan::kUp), 5);
  EXPECT_EQ(Block(r), std::make_pair(47, 52));
  Press(r, Ext(scan::kDown), 10);
  EXPECT_EQ(Block(r), std::make_pair(52, 57));
  Press(r, Char('B'));
  EXPECT_FALSE(r.mark.marking_on);
  EXPECT_EQ(t.Attr(9, 24), r.colours.normal);
}

// The window rows whose text is drawn in the mark colour, by book line.
std::vector<int> LinesShownMarked(RecordingReader& t) {
  std::vector<int> lines;
  // The first and last rows are left out because they hold no book lines. A row is judged by the
  // colour at column 9 alone, and row 2 stands for the top line.
  for (int row = 2; row <= t.r().view.screen_rows - 1; ++row)
    if (t.Attr(9, row) == t.r().colours.mark) lines.push_back(t.r().view.top_line + row - 2);
  return lines;
}

// The lines of the block that stand in the window.
std::vector<int> LinesOfBlockInView(const Reader& r) {
  std::vector<int> lines;
  // Lines are gathered in rising order, as in LinesShownMarked, so the two vectors can be compared
  // directly.
  for (int n = r.mark.block_first; n <= r.mark.block_last; ++n)
    if (n >= r.view.top_line && n <= r.BottomLine()) lines.push_back(n);
  return lines;
}

TEST(MarkingTest, TheScreenShowsTheBlockAsItGrowsAndShrinks) {
  // Up above the anchor and back down again: on the way down the block loses
  // its first line at every step, and that line must lose the mark colour.
  RecordingReader t(Numbered(100).Build());
  Reader& r = t.r();
  SetTopLine(r, 30);
  Press(r, Char('B'));
  for (const auto& [key, times] : {std::pair{Ext(scan::kUp), 5}, std::pair{Ext(scan::kDown), 10}}) {
    for (int i = 0; i < times; ++i) {
      // One key at a time, with a comparison after each, so that a row left in the wrong colour is
      // caught at the step that left it, before later drawing can cover it up.
      Press(r, key);
      EXPECT_EQ(LinesShownMarked(t), LinesOfBlockInView(r)) << "top line " << r.view.top_line;
    }
  }
  EXPECT_EQ(Block(r), std::make_pair(52, 57));
}

TEST(MarkingTest, AskingForTheRangeFreezesTheBlockAndBDropsIt) {
  RecordingReader t(Numbered(100).Build());
  Reader& r = t.r();
  Press(r, Char('B'));
  Press(r, Ext(scan::kDown), 2);
  t.backend->Push(Char('M'));
  ChooseOutputRange(r);
  EXPECT_FALSE(r.mark.marking_live);
  EXPECT_EQ(Block(r), std::make_pair(23, 25));
  // A page and three more lines would stretch a live block; this one holds because the question
  // turned marking_live off.
  Press(r, Ext(scan::kPgDn));
  Press(r, Ext(scan::kDown), 3);
  EXPECT_EQ(Block(r), std::make_pair(23, 25));
  // A frozen block still counts as on, so this press only drops it and a second one is needed to
  // start anew.
  Press(r, Char('B'));
  EXPECT_FALSE(r.mark.marking_on);
  Press(r, Char('B'));  // a new live block at the bottom line
  EXPECT_TRUE(r.mark.marking_live);
  EXPECT_EQ(Block(r), std::make_pair(int(r.BottomLine()), int(r.BottomLine())));
}

// The expected blocks fit a limit of 15 lines. Going down, 52 to 66 is full and the step to 67 is
// cut back. Going up, the step to 37 is refused and 38 to 52 stays. A page up passes the limit in
// one move, so the first line returns to 52 and the block runs 15 lines from there, to 66. In the
// book of 60 lines the same rule would give 60 to 74, which is held to the last line, 60.
TEST(MarkingTest, MarkLimitAtLevelThreeKeepsTheFirstLineOfBeforeTheMove) {
  struct Case {
    const char* name;
    int lines, top;
    Key key;
    int times;
    std::pair<int, int> block;
  } cases[] = {
      {"down line by line", 100, 30, Ext(scan::kDown), 20, {52, 66}},
      {"up line by line", 100, 30, Ext(scan::kUp), 20, {38, 52}},
      {"one page up", 100, 30, Ext(scan::kPgUp), 1, {52, 66}},
      {"page up at the end of the book", 60, 38, Ext(scan::kPgUp), 1, {60, 60}},
  };
  for (const Case& c : cases) {
    RecordingReader t(Numbered(c.lines, 3).Build());
    Reader& r = t.r();
    SetTopLine(r, uint16_t(c.top));
    Press(r, Char('B'));
    Press(r, c.key, c.times);
    EXPECT_EQ(Block(r), c.block) << c.name;
  }
  // Below level 3 the limit does not apply.
  RecordingReader t(Numbered(100, 2).Build());
  // Twenty steps down from 52 give 52 to 72, 21 lines, which level 3 would have cut at 66.
  SetTopLine(t.r(), 30);
  Press(t.r(), Char('B'));
  Press(t.r(), Ext(scan::kDown), 20);
  EXPECT_EQ(Block(t.r()), std::make_pair(52, 72));
}

TEST(MarkingTest, RangeQuestionSetsTheRangeForEachAnswer) {
  struct Case {
    const char* name;
    bool sections, block;
    int top;
    Key key;
    int first, last;
    bool marked;
    uint8_t exit_key;
  } cases[] = {
      {"whole", true, false, 50, Char('w'), 1, 100, false, 0},
      {"section", true, false, 50, Char('S'), 41, 100, false, 0},
      {"section before the first", true, false, 1, Char('S'), 5, 40, false, 0},
      {"screen", true, false, 50, Char('c'), 50, 72, false, 0},
      {"screen at the end", true, false, 90, Char('C'), 90, 100, false, 0},
      {"marked", true, true, 50, Char('M'), 72, 72, true, 0},
      {"enter takes M with a block", true, true, 50, Char(13), 72, 72, true, 0},
      {"enter takes S without one", true, false, 50, Char(13), 41, 100, false, 0},
      {"S without sections is W", false, false, 50, Char('S'), 1, 100, false, 0},
      {"Esc leaves the range", true, false, 50, Char(27), 7, 9, false, 27},
  };
  for (const Case& c : cases) {
    RawBook rb = Numbered(100);
    if (c.sections) rb.sections = {{"First", 5}, {"Second", 41}};
    RecordingReader t(rb.Build());
    Reader& r = t.r();
    SetTopLine(r, uint16_t(c.top));
    if (c.block) Press(r, Char('B'));
    // No answer in the table gives 7 to 9, so these values show whether Esc really left the range
    // alone.
    r.range = OutputRange{7, 9, false};
    // Extended keys and letters outside the question are ignored.
    t.backend->Push({Ext(uint8_t('W')), Char('x'), c.key});
    ChooseOutputRange(r);
    EXPECT_EQ(r.range.range_first, c.first) << c.name;
    EXPECT_EQ(r.range.range_last, c.last) << c.name;
    EXPECT_EQ(r.range.marked_range_chosen, c.marked) << c.name;
    EXPECT_EQ(r.prompt_exit_key, c.exit_key) << c.name;
    // An empty queue shows that the two meaningless keys were read and passed over, and that the
    // third ended the question.
    EXPECT_EQ(t.backend->Pending(), 0u) << c.name;
    // The letter after the question is the answer Enter takes: M with a block, S without.
    const std::string question =
        std::string(" <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ") + (c.block ? "M " : "S ");
    EXPECT_EQ(t.backend->waits.at(0).substr(0, question.size()), question) << c.name;
  }
}

TEST(MarkingTest, MarkedTextWithoutABlockEndsTheCommandWithTheMessage) {
  const std::string message = "  No text has been marked.  Press \"B\" to mark a block.  Press any key.  ";
  {
    RecordingReader t(Numbered(100).Build());
    // The second key is for the message, which waits for a key of its own after the question has
    // been answered.
    t.backend->Push({Char('M'), Char(' ')});
    ChooseOutputRange(t.r());
    EXPECT_EQ(t.r().prompt_exit_key, 27);
    EXPECT_TRUE(t.backend->Showed(message));
  }
  {
    // Level 3 asks nothing: without a block the message, with one the block.
    RecordingReader t(Numbered(100, 3).Build());
    Reader& r = t.r();
    t.backend->Push(Char(' '));
    ChooseOutputRange(r);
    EXPECT_EQ(r.prompt_exit_key, 27);
    ASSERT_EQ(t.backend->waits.size(), 1u);
    EXPECT_EQ(t.backend->waits[0].substr(0, message.size()), message);
    Press(r, Char('B'));
    Press(r, Ext(scan::kDown), 2);
    ChooseOutputRange(r);
    EXPECT_EQ(r.prompt_exit_key, 0);
    // The bottom line was 23 when B was pressed, and two steps down moved it to 25.
    EXPECT_EQ(r.range.range_first, 23);
    EXPECT_EQ(r.range.range_last, 25);
    EXPECT_TRUE(r.range.marked_range_chosen);
    EXPECT_EQ(t.backend->waits.size(), 1u) << "no question was asked";
  }
}

}  // namespace
}  // namespace bindery
