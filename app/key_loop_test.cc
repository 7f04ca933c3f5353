// The key loop: which key does what, automatic scrolling between keys, the
// quit question.
#include "app/key_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"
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

RawBook Sectioned() {
  RawBook rb = Numbered(100);
  rb.sections = {{"One", 10}, {"Two", 40}, {"Three", 70}};
  return rb;
}

TEST(KeyLoopTest, AutoScrollStepsUntilTheEndPausingBetweenSteps) {
  TestReader t(Numbered(40).Build());
  Session& r = t.r();
  Redraw(r);
  t.backend->Push(Char('9'));
  // After the digit the script is empty: the loop scrolls, then waits for a key.
  EXPECT_THROW(KeyLoop(r), ScriptExhausted);
  EXPECT_EQ(r.view.top_line, 18);  // line 40 on the bottom row
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_FALSE(r.nav.scroll_down);
  EXPECT_EQ(r.nav.auto_scroll_delay, 198);
  EXPECT_EQ(t.backend->PausedMs(), 17 * 198);
  EXPECT_EQ(t.Row(2), Pad("Line 18"));
  EXPECT_EQ(t.Row(24), Pad("Line 40"));
  EXPECT_EQ(t.Row(25).substr(3, 10), "   40 100%");
}

TEST(KeyLoopTest, WaitingKeyIsHandledBeforeTheNextStep) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  t.backend->Push({Char(' '), Char('1'), Char('q')});
  KeyLoop(r);  // space starts, '1' changes speed, q quits; keys always waiting
  EXPECT_EQ(r.view.top_line, 1);
  EXPECT_EQ(r.nav.auto_scroll_delay, 22);
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_EQ(t.backend->PausedMs(), 0);
}

TEST(KeyTableTest, KeysThatShareAnAction) {
  struct KeyCase {
    const char* name;
    Key key;
    int top_before, offset_before;
    int top_after, offset_after;
  };
  const std::vector<KeyCase> cases = {
      {"Del shifts left", Ext(scan::kDel), 1, 20, 1, 12},
      {"Ctrl-Left shifts left", Ext(scan::kCtrlLeft), 1, 20, 1, 12},
      {"Shift-Tab shifts left", Ext(scan::kShiftTab), 1, 20, 1, 12},
      {"Shift-Tab from 5 gives 0", Ext(scan::kShiftTab), 1, 5, 1, 0},
      {"Ctrl-Right shifts right", Ext(scan::kCtrlRight), 1, 0, 1, 8},
      {"Shift-F1 shifts right", Ext(scan::kShiftF1), 1, 0, 1, 8},
      {"Tab from 185 gives 193", Char(ch::kTab), 1, 185, 1, 193},
      {"Tab at 193 does nothing", Char(ch::kTab), 1, 193, 1, 193},
      {"Right stops at 186", Ext(scan::kRight), 1, 186, 1, 186},
      {"Right from 185", Ext(scan::kRight), 1, 185, 1, 186},
      {"Left at 0", Ext(scan::kLeft), 1, 0, 1, 0},
      {"Alt-F1 is Up", Ext(scan::kAltF1), 10, 0, 9, 0},
      {"Alt-F2 is PgUp", Ext(0x69), 30, 0, 8, 0},
      {"Alt-F4 is Left", Ext(0x6B), 1, 4, 1, 3},
      {"Alt-F6 is Right", Ext(0x6D), 1, 4, 1, 5},
      {"Alt-F8 is End", Ext(0x6F), 1, 0, 78, 0},
      {"Alt-F9 is Down", Ext(0x70), 1, 0, 2, 0},
      {"Alt-F10 is PgDn", Ext(0x71), 1, 0, 23, 0},
      {"Ctrl-F10 is Home", Ext(scan::kCtrlF10), 50, 0, 1, 0},
      {"Ctrl-PgUp is Home", Ext(scan::kCtrlPgUp), 50, 0, 1, 0},
      {"Shift-F3 is End", Ext(scan::kShiftF3), 1, 0, 78, 0},
      {"Ctrl-PgDn is End", Ext(scan::kCtrlPgDn), 1, 0, 78, 0},
      {"a key without action", Ext(0x4A), 10, 4, 10, 4},
  };
  for (const KeyCase& c : cases) {
    TestReader t(Numbered(100).Build());
    Session& r = t.r();
    SetTopLine(r, uint16_t(c.top_before));
    r.view.h_offset = uint8_t(c.offset_before);
    EXPECT_TRUE(HandleKey(r, c.key)) << c.name;
    EXPECT_EQ(r.view.top_line, c.top_after) << c.name;
    EXPECT_EQ(r.view.h_offset, c.offset_after) << c.name;
  }
}

TEST(KeyTableTest, QuitAndLowerCaseLetters) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  EXPECT_FALSE(HandleKey(r, Char('q')));
  EXPECT_FALSE(HandleKey(r, Char('Q')));
  EXPECT_TRUE(HandleKey(r, Ext('Q')));  // PgDn's scan code, not the letter
  EXPECT_EQ(r.view.top_line, 23);
  HandleKey(r, Char('s'));
  EXPECT_EQ(r.nav.bookmark.top_line, 23);
}

// Ctrl-Z hands the terminal to the shell and comes back to the same view,
// automatic scrolling and all.
TEST(KeyTableTest, CtrlZStopsForTheShellAndChangesNothing) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 30);
  r.nav.auto_scroll = true;
  EXPECT_TRUE(HandleKey(r, Char(ch::kCtrlZ)));
  EXPECT_EQ(t.backend->Stops(), 1);
  EXPECT_EQ(r.view.top_line, 30);
  EXPECT_TRUE(r.nav.auto_scroll);
}

TEST(KeyTableTest, DigitsAndSpaceControlAutoScroll) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  for (int d = 1; d <= 9; ++d) {
    HandleKey(r, Char(uint8_t('0' + d)));
    EXPECT_TRUE(r.nav.auto_scroll);
    EXPECT_EQ(r.nav.auto_scroll_delay, d * 22);
  }
  HandleKey(r, Char(' '));
  EXPECT_FALSE(r.nav.auto_scroll);
  HandleKey(r, Char(' '));
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_EQ(r.nav.auto_scroll_delay, 198);
  HandleKey(r, Char('0'));  // no action
  EXPECT_TRUE(r.nav.auto_scroll);
}

TEST(KeyTableTest, RepeatNeedsASearchText) {
  // With nothing to repeat, R, Ctrl-L and Enter leave everything alone.
  TestReader t(Numbered(100).Build());
  for (Key k : {Char('r'), Char(ch::kCtrlL), Char(ch::kEnter)}) {
    EXPECT_TRUE(HandleKey(t.r(), k));
    EXPECT_EQ(t.r().view.top_line, 1);
    EXPECT_EQ(t.backend->Pending(), 0u);
  }
}
TEST(SectionTest, MenuKeysNeedTwoSections) {
  // With one section M and F10 do nothing and record nothing.
  RawBook rb = Numbered(100);
  rb.sections = {{"Only", 1}};
  TestReader t(rb.Build());
  SetTopLine(t.r(), 30);
  Press(t.r(), {Char('m'), Ext(scan::kF10), Ext(scan::kCtrlF7)});
  EXPECT_EQ(t.r().nav.history_count, 0);
  EXPECT_EQ(t.backend->Pending(), 0u);

  // With sections, M records the position before the menu opens; Esc does not.
  auto open_menu = [](Key k) {
    TestReader s(Sectioned().Build());
    SetTopLine(s.r(), 30);
    try {
      HandleKey(s.r(), k);
    } catch (const ScriptExhausted&) {
      // the menu waits for a key the script does not have
    }
    return int(s.r().nav.history_count);
  };
  EXPECT_EQ(open_menu(Char('M')), 1);
  EXPECT_EQ(open_menu(Ext(scan::kF10)), 1);
  EXPECT_EQ(open_menu(Char(ch::kEsc)), 0);
}

struct QuitPromptTest : ::testing::Test {
  testing::TempDir dir;
  TestReader t{Numbered(100).Build()};
  void SetUp() override {
    t.r().startup.config_path = dir.File("book.CFG");
    DrawBars(t.r());
  }
};

TEST_F(QuitPromptTest, DeclinedLeavesEverythingRunning) {
  Session& r = t.r();
  const std::string bars = t.Row(25);
  r.nav.auto_scroll = true;
  t.backend->Push({Char('x'), Ext(0x59), Char('n')});  // Shift-F6 (59h) is no answer
  HandleKey(r, Char(ch::kEsc));
  EXPECT_EQ(t.backend->Pending(), 0u);
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_FALSE(r.con().CursorVisible());
  EXPECT_EQ(t.Row(25).substr(0, 4), " L: ");
  EXPECT_FALSE(std::filesystem::exists(dir.File("book.CFG")));

  // The question itself: 17 columns in light grey, the cursor on the Y.
  EXPECT_THROW(HandleKey(r, Char(ch::kEsc)), ScriptExhausted);
  EXPECT_EQ(t.Row(25).substr(0, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(t.Row(25).substr(17), bars.substr(17));  // only those columns change
  EXPECT_EQ(t.Attr(1, 25), 0x07);
  EXPECT_EQ(t.Attr(18, 25), 0x70);
  EXPECT_EQ(r.con().CursorColumn(), 15);
  EXPECT_TRUE(r.con().CursorVisible());
}

TEST_F(QuitPromptTest, EnterOrYQuitsAndSaves) {
  for (Key answer : {Char(ch::kEnter), Char('y')}) {
    std::filesystem::remove(dir.File("book.CFG"));
    t.backend->Push(answer);
    try {
      HandleKey(t.r(), Char(ch::kEsc));
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(testing::ReadFileBytes(dir.File("book.CFG")).size(), kConfigRecordSize);
  }
}

}  // namespace
}  // namespace bindery
