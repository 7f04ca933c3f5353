#include "viewer/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/book_sizes.h"
#include "tests/test_reader.h"
#include "viewer/config_file.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TestReader;

RawBook Numbered(int lines) {
  RawBook rb;
  rb.lines = testing::NumberedLines(lines);
  rb.left_margin = 0;
  return rb;
}

std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

// Presses keys one by one through the loop's single pass.
void Press(Session& r, std::initializer_list<Key> keys) {
  for (Key k : keys) HandleKey(r, k);
}

TEST(PageMoveTest, PageStepIsOneLessThanTheWindow) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  Press(r, {key::kPgDn});
  EXPECT_EQ(r.view.top_line, 23);
  EXPECT_EQ(t.Row(2), Pad("Line 23"));
  EXPECT_EQ(t.Row(24), Pad("Line 45"));
  EXPECT_EQ(t.Row(25).substr(3, 10), "   45  45%");
  Press(r, {key::kPgUp});
  EXPECT_EQ(r.view.top_line, 1);
  SetTopLine(r, 24);
  Press(r, {key::kPgUp});
  EXPECT_EQ(r.view.top_line, 2);
  SetTopLine(r, 22);
  Press(r, {key::kPgUp});
  EXPECT_EQ(r.view.top_line, 1);
}

TEST(PageMoveTest, GuardsAtTheEndsStopAutoScrollAndTurnIt) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 78);  // line 100 on the bottom row
  r.nav.auto_scroll = true;
  Press(r, {key::kPgDn});
  EXPECT_EQ(r.view.top_line, 78);
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_FALSE(r.nav.scroll_down);

  SetTopLine(r, 1);
  r.nav.auto_scroll = true;
  Press(r, {key::kPgUp});
  EXPECT_EQ(r.view.top_line, 1);
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_TRUE(r.nav.scroll_down);

  // A page down that leaves blank rows at the bottom is still a move.
  SetTopLine(r, 77);
  Press(r, {key::kPgDn});
  EXPECT_EQ(r.view.top_line, 99);
  EXPECT_EQ(t.Row(4), Pad(""));
}

TEST(PageMoveTest, HomeAndEnd) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  r.nav.auto_scroll = true;
  Press(r, {key::kEnd});
  EXPECT_EQ(r.view.top_line, 78);
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_EQ(t.Row(24), Pad("Line 100"));
  Press(r, {key::kHome});
  EXPECT_EQ(r.view.top_line, 1);
  // Home redraws even at the start.
  t.console->At(1, 2).ch = '#';
  Press(r, {key::kHome});
  EXPECT_EQ(t.Row(2), Pad("Line 1"));

  TestReader short_book(Numbered(23).Build());
  short_book.r().nav.auto_scroll = true;
  Press(short_book.r(), {key::kEnd});
  EXPECT_EQ(short_book.r().view.top_line, 1);
  EXPECT_TRUE(short_book.r().nav.auto_scroll);
}

TEST(LineMoveTest, ArrowsScrollByOneLineAndDrawTheEnteringLine) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  Redraw(r);
  Press(r, {key::kDown});
  EXPECT_EQ(r.view.top_line, 2);
  EXPECT_EQ(t.Row(2), Pad("Line 2"));
  EXPECT_EQ(t.Row(24), Pad("Line 24"));
  Press(r, {key::kUp});
  EXPECT_EQ(t.Row(2), Pad("Line 1"));
  EXPECT_EQ(t.Row(24), Pad("Line 23"));
  EXPECT_EQ(t.Row(25).substr(3, 10), "   23  23%");

  // Up at line 1 does nothing: scrolling neither stops nor turns.
  r.nav.auto_scroll = true;
  r.nav.scroll_down = true;
  Press(r, {key::kUp});
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_TRUE(r.nav.scroll_down);

  // Down with the last line on the bottom row stops it.
  SetTopLine(r, 78);
  Press(r, {key::kDown});
  EXPECT_EQ(r.view.top_line, 78);
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_FALSE(r.nav.scroll_down);
}

TEST(LineMoveTest, UpReversesAutoScrollAndLineOneStopsIt) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 3);
  r.nav.auto_scroll = true;
  Press(r, {key::kUp});
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_FALSE(r.nav.scroll_down);
  ScrollUpOne(r);
  EXPECT_EQ(r.view.top_line, 1);
  ScrollUpOne(r);
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_TRUE(r.nav.scroll_down);
}

TEST(HistoryTest, PushKeepsTheTenMostRecent) {
  TestReader t(Numbered(100).Build());
  Reader& r = t.r();
  PushHistory(r);
  PushHistory(r);  // the same line again: nothing changes
  EXPECT_EQ(r.nav.history_count, 1);
  for (int line = 2; line <= 12; ++line) {
    SetTopLine(r, uint16_t(line));
    r.view.h_offset = uint8_t(line);
    PushHistory(r);
  }
  EXPECT_EQ(r.nav.history_count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r.nav.history[size_t(i)].top_line, 12 - i);
    EXPECT_EQ(r.nav.history[size_t(i)].h_offset, 12 - i);
  }
}

TEST(HistoryTest, BackspaceTogglesBetweenTheRememberedPositionAndTheView) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 40);
  r.view.h_offset = 8;
  PushHistory(r);  // A
  SetTopLine(r, 70);
  r.view.h_offset = 0;  // V
  r.nav.auto_scroll = true;
  Press(r, {key::kBackspace});
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_EQ(r.view.top_line, 40);
  EXPECT_EQ(r.view.h_offset, 8);
  EXPECT_EQ(r.nav.history_count, 2);
  Press(r, {key::kBackspace});
  EXPECT_EQ(r.view.top_line, 70);
  EXPECT_EQ(r.view.h_offset, 0);
  Press(r, {key::kBackspace});
  EXPECT_EQ(r.view.top_line, 40);
  EXPECT_EQ(t.Row(2)[0], char(174));  // redrawn shifted
}

TEST(HistoryTest, EmptySlotsRotateWithoutMovingTheView) {
  TestReader t(Numbered(100).Build());
  Reader& r = t.r();
  // As after loading a ConfigFile: ten slots, only two of them filled.
  r.nav.history_count = 10;
  r.nav.history[0] = PositionRecord{30, 0};
  r.nav.history[1] = PositionRecord{500, 0};  // beyond the book
  SetTopLine(r, 5);
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    GoBack(r);
    seen.push_back(r.view.top_line);
  }
  // 30, then 500 is skipped, then the empty slots, then the departure point 5.
  EXPECT_EQ(seen[0], 30);
  EXPECT_EQ(seen[1], 30);
  EXPECT_EQ(r.nav.history_count, 10);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 5), seen.end());
  for (int line : seen) EXPECT_TRUE(line == 30 || line == 5) << line;

  // Backspace with no history does nothing.
  TestReader fresh(Numbered(100).Build());
  fresh.r().nav.auto_scroll = true;
  Press(fresh.r(), {key::kBackspace});
  EXPECT_TRUE(fresh.r().nav.auto_scroll);
}

TEST(BookmarkTest, StoreAndReturn) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  r.nav.auto_scroll = true;
  Press(r, {Ctrl('s')});  // no bookmark: nothing, scrolling goes on
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_EQ(r.nav.history_count, 0);

  SetTopLine(r, 33);
  r.view.h_offset = 16;
  Press(r, {Char('S')});
  EXPECT_EQ(r.nav.bookmark, (PositionRecord{33, 16}));
  Press(r, {key::kHome, key::kLeft});
  r.nav.auto_scroll = true;
  Press(r, {Ctrl('s')});
  EXPECT_EQ(r.view.top_line, 33);
  EXPECT_EQ(r.view.h_offset, 16);
  EXPECT_FALSE(r.nav.auto_scroll);
  // The position left behind is remembered.
  EXPECT_EQ(r.nav.history[0].top_line, 1);
  EXPECT_EQ(t.Row(2)[0], char(174));
}

RawBook Sectioned() {
  RawBook rb = Numbered(100);
  rb.sections = {{"One", 10}, {"Two", 40}, {"Three", 70}};
  return rb;
}

TEST(SectionTest, CurrentSectionBounds) {
  TestReader t(Sectioned().Build());
  Reader& r = t.r();
  struct Case { int top, start, index, end; };
  for (const Case& c : std::vector<Case>{{1, 10, 1, 39}, {10, 10, 1, 39}, {39, 10, 1, 39},
                                         {40, 40, 2, 69}, {99, 70, 3, 100}}) {
    SetTopLine(r, c.top);
    EXPECT_EQ(CurrentSectionStart(r), c.start) << c.top;
    EXPECT_EQ(r.nav.current_section_index, c.index) << c.top;
    EXPECT_EQ(CurrentSectionEnd(r), c.end) << c.top;
  }
  TestReader plain(Numbered(50).Build());
  EXPECT_EQ(CurrentSectionStart(plain.r()), 1);
  EXPECT_EQ(plain.r().nav.current_section_index, 0);
  EXPECT_EQ(CurrentSectionEnd(plain.r()), 50);
}

TEST(SectionTest, PlusAndMinus) {
  struct Case { Key key; int top_before, top_after; };
  const std::vector<Case> cases = {
      {Char('-'), 50, 40},  // inside a section: its start
      {Char('-'), 40, 10},  // at a section start: the previous one
      {Char('-'), 10, 10},  // at the start of section 1: stays
      {Char('-'), 3, 10},   // before the first section
      {Char('+'), 3, 40},   // before the first section counts as section 1
      {Char('+'), 50, 70},
      {Char('+'), 80, 80},  // last section: nothing moves
  };
  for (const Case& c : cases) {
    TestReader t(Sectioned().Build());
    Session& r = t.r();
    SetTopLine(r, c.top_before);
    r.nav.auto_scroll = true;
    r.nav.scroll_down = false;
    HandleKey(r, c.key);
    EXPECT_EQ(r.view.top_line, c.top_after) << char(c.key.ch) << c.top_before;
    EXPECT_FALSE(r.nav.auto_scroll);
    EXPECT_TRUE(r.nav.scroll_down);
  }
  // Without section starts + does nothing at all and - goes to line 1.
  TestReader t(Numbered(100).Build());
  SetTopLine(t.r(), 50);
  t.r().nav.auto_scroll = true;
  HandleKey(t.r(), Char('+'));
  EXPECT_TRUE(t.r().nav.auto_scroll);
  HandleKey(t.r(), Char('-'));
  EXPECT_EQ(t.r().view.top_line, 1);
}

// The moves and the counters on books of each layout, up to the most lines a
// large book can have and a Unicode book past them: no line number the view
// takes is cut to sixteen bits.
class BookSizeTest : public ::testing::TestWithParam<testing::BookSize> {};

// The status row's counters as a reader expects them: the bottom line right
// aligned in columns 4 to 8 (as far as the book's last line needs, in a
// longer book), the share of the book read in the four columns after.
std::string Counters(int bottom, int lines) {
  const std::string line = std::to_string(bottom);
  const size_t digits = std::max<size_t>(5, std::to_string(lines).size());
  const std::string percent = std::to_string(std::lround(100.0 * bottom / lines));
  return " L:" + std::string(digits - line.size(), ' ') + line + std::string(4 - percent.size(), ' ') + percent + "%";
}

TEST_P(BookSizeTest, PageDownReadsEveryLineToTheEndAndEndShowsTheLastLine) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  rb.left_margin = 0;
  TestReader t(rb.Build());
  Session& r = t.r();
  DrawBars(r);
  Redraw(r);
  // Page by page to the end: each page starts where the last one's bottom
  // row was, and shows the lines the book holds there.
  int top = 1;
  for (;;) {
    ASSERT_EQ(t.Row(2), Pad("Line " + std::to_string(top)));
    const int bottom = std::min(top + 22, lines);
    ASSERT_EQ(t.Row(24), Pad(bottom == top + 22 ? "Line " + std::to_string(bottom) : ""));
    ASSERT_EQ(t.Row(25).substr(0, Counters(bottom, lines).size()), Counters(bottom, lines)) << "top " << top;
    if (bottom == lines) break;
    Press(r, {key::kPgDn});
    top += 22;
    ASSERT_EQ(r.view.top_line, top);
  }
  Press(r, {key::kPgDn, key::kDown});
  EXPECT_EQ(r.view.top_line, top) << "no move past the end";

  Press(r, {key::kHome, key::kEnd});
  EXPECT_EQ(r.view.top_line, lines - 22);
  EXPECT_EQ(t.Row(24), Pad("Line " + std::to_string(lines)));
  EXPECT_EQ(t.Row(25).substr(0, Counters(lines, lines).size()), Counters(lines, lines));
  Press(r, {key::kPgUp, key::kUp});
  EXPECT_EQ(r.view.top_line, lines - 45);
  EXPECT_EQ(t.Row(2), Pad("Line " + std::to_string(lines - 45)));
  Press(r, {key::kDown});
  EXPECT_EQ(t.Row(24), Pad("Line " + std::to_string(lines - 22)));
}

TEST_P(BookSizeTest, SectionsFarIntoTheBookAreStepsOfPlusAndMinusAndNameTheTitleRow) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  const std::vector<int> starts = {1, lines / 3, 2 * lines / 3, lines - 5};
  for (size_t k = 0; k < starts.size(); ++k) rb.sections.push_back({"Part " + std::to_string(k + 1), starts[k]});
  TestReader t(rb.Build());
  Session& r = t.r();
  for (size_t k = 1; k < starts.size(); ++k) {
    HandleKey(r, Char('+'));
    EXPECT_EQ(r.view.top_line, starts[k]);
    EXPECT_NE(t.Row(1).find("\x15-Part " + std::to_string(k + 1)), std::string::npos) << t.Row(1);
  }
  EXPECT_EQ(CurrentSectionEnd(r), lines);
  SetTopLine(r, lines - 100);
  EXPECT_EQ(CurrentSectionEnd(r), lines - 6);
  HandleKey(r, Char('-'));
  EXPECT_EQ(r.view.top_line, starts[2]);
  HandleKey(r, Char('-'));
  EXPECT_EQ(r.view.top_line, starts[1]);
}

INSTANTIATE_TEST_SUITE_P(BookSizes, BookSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
