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

// Each key of the text view, pressed on a book of 100 lines: where the view
// stands before and after. Every key reaches its command through the table;
// the table itself is key_table_test.cc's.
TEST(KeyLoopTest, TheMovesOfEachKey) {
  struct KeyCase {
    const char* name;
    Key key;
    int top_before, offset_before;
    int top_after, offset_after;
  };
  const std::vector<KeyCase> cases = {
      {"Up", key::kUp, 10, 0, 9, 0},
      {"Up at line 1", key::kUp, 1, 0, 1, 0},
      {"Down", key::kDown, 1, 0, 2, 0},
      {"PgDn", key::kPgDn, 1, 0, 23, 0},
      {"PgUp", key::kPgUp, 30, 0, 8, 0},
      {"Home", key::kHome, 50, 0, 1, 0},
      {"Ctrl-PgUp", Ctrl(key::kPgUp), 50, 0, 1, 0},
      {"End", key::kEnd, 1, 0, 78, 0},
      {"Ctrl-PgDn", Ctrl(key::kPgDn), 1, 0, 78, 0},
      {"Left", key::kLeft, 1, 4, 1, 3},
      {"Left at 0", key::kLeft, 1, 0, 1, 0},
      {"Right", key::kRight, 1, 4, 1, 5},
      {"Right from 185", key::kRight, 1, 185, 1, 186},
      {"Right stops at 186", key::kRight, 1, 186, 1, 186},
      {"Tab", key::kTab, 1, 0, 1, 8},
      {"Tab from 185 gives 193", key::kTab, 1, 185, 1, 193},
      {"Tab at 193 does nothing", key::kTab, 1, 193, 1, 193},
      {"Ctrl-Right", Ctrl(key::kRight), 1, 0, 1, 8},
      {"Shift-Tab", Shift(key::kTab), 1, 20, 1, 12},
      {"Shift-Tab from 5 gives 0", Shift(key::kTab), 1, 5, 1, 0},
      {"Ctrl-Left", Ctrl(key::kLeft), 1, 20, 1, 12},
      {"wheel down: three lines", Wheel(false, 40, 12), 1, 0, 4, 0},
      {"wheel up: three lines", Wheel(true, 40, 12), 10, 0, 7, 0},
      {"wheel up stops at line 1", Wheel(true, 1, 2), 2, 0, 1, 0},
      {"wheel down stops at the end", Wheel(false, 1, 25), 77, 0, 78, 0},
      {"wheel on the title row", Wheel(false, 1, 1), 1, 4, 4, 4},
  };
  for (const KeyCase& c : cases) {
    TestReader t(Numbered(100).Build());
    Session& r = t.r();
    SetTopLine(r, c.top_before);
    r.view.h_offset = uint8_t(c.offset_before);
    EXPECT_TRUE(HandleKey(r, c.key)) << c.name;
    EXPECT_EQ(r.view.top_line, c.top_after) << c.name;
    EXPECT_EQ(r.view.h_offset, c.offset_after) << c.name;
  }
}

// Keys that once reached a command because their PC code, upper-cased like a
// letter, met another key's: in a book of sections, with automatic scrolling
// on, none of them moves, opens, asks or changes anything. (Which keys have
// no command at all is key_table_test.cc's.)
TEST(KeyLoopTest, KeysNobodyChoseDoNothing) {
  const Key keys[] = {
      Ctrl(FunctionKey(7)),   // was F10: the section menu
      Alt(FunctionKey(8)),    // was End
      Ctrl(FunctionKey(10)),  // was Home
      Shift(FunctionKey(1)),  // was Ctrl-Right
      key::kDel,              // was Ctrl-Left
  };
  for (const Key k : keys) {
    TestReader t(Sectioned().Build());
    Session& r = t.r();
    SetTopLine(r, 50);
    r.view.h_offset = 20;
    r.nav.auto_scroll = true;
    DrawBars(r);
    Redraw(r);
    const std::string before = t.Row(2) + t.Row(25);
    EXPECT_TRUE(HandleKey(r, k)) << KeyLabel(k);  // a dialogue would want a key the script lacks
    EXPECT_EQ(r.view.top_line, 50) << KeyLabel(k);
    EXPECT_EQ(r.view.h_offset, 20) << KeyLabel(k);
    EXPECT_TRUE(r.nav.auto_scroll) << KeyLabel(k);
    EXPECT_EQ(r.nav.history_count, 0) << KeyLabel(k);
    EXPECT_EQ(r.book.SchemeNumber(), 0) << KeyLabel(k);
    EXPECT_EQ(t.Row(2) + t.Row(25), before) << KeyLabel(k);
  }
}

// A click anywhere on the text view, with any button, on the text, the
// title or the status row, moves, opens and changes nothing: the text view
// has nothing to choose with the mouse.
TEST(KeyLoopTest, ClicksInTheTextViewChangeNothing) {
  const Key clicks[] = {
      MousePress(mouse_button::kLeft, 10, 5),   MousePress(mouse_button::kLeft, 1, 1),
      MousePress(mouse_button::kLeft, 80, 25),  MousePress(mouse_button::kRight, 10, 5),
      MousePress(mouse_button::kMiddle, 10, 5), Ctrl(MousePress(mouse_button::kLeft, 10, 5)),
      MousePress(mouse_button::kLeft, 999, 99),
  };
  for (const Key k : clicks) {
    TestReader t(Sectioned().Build());
    Session& r = t.r();
    SetTopLine(r, 50);
    DrawBars(r);
    Redraw(r);
    std::string before;
    for (int row = 1; row <= 25; ++row) before += t.Row(row);
    EXPECT_TRUE(HandleKey(r, k)) << KeyLabel(k);  // a menu or a box would want a key the script lacks
    EXPECT_EQ(r.view.top_line, 50) << KeyLabel(k);
    EXPECT_EQ(r.nav.history_count, 0) << KeyLabel(k);
    std::string after;
    for (int row = 1; row <= 25; ++row) after += t.Row(row);
    EXPECT_EQ(after, before) << KeyLabel(k);
  }
}

// Alt-C, and what a terminal in 8-bit meta mode sends for it under UTF-8.
TEST(KeyLoopTest, AltCStepsTheColourScheme) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  for (const Key k : {Alt('c'), Alt('C'), Char(U'\u00e3')}) {
    const int before = r.book.SchemeNumber();
    HandleKey(r, k);
    EXPECT_EQ(r.book.SchemeNumber(), before + 1) << KeyLabel(k);
  }
}

TEST(KeyLoopTest, QuitAndLowerCaseLetters) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  EXPECT_FALSE(HandleKey(r, Char('q')));
  EXPECT_FALSE(HandleKey(r, Char('Q')));
  EXPECT_TRUE(HandleKey(r, Alt('q')));
  EXPECT_TRUE(HandleKey(r, Ctrl('q')));
  HandleKey(r, Char('s'));
  SetTopLine(r, 40);
  HandleKey(r, Ctrl('S'));
  EXPECT_EQ(r.view.top_line, 1);
}

// Ctrl-Z hands the terminal to the shell and comes back to the same view,
// automatic scrolling and all.
TEST(KeyLoopTest, CtrlZStopsForTheShellAndChangesNothing) {
  TestReader t(Numbered(100).Build());
  Session& r = t.r();
  SetTopLine(r, 30);
  r.nav.auto_scroll = true;
  EXPECT_TRUE(HandleKey(r, Ctrl('z')));
  EXPECT_EQ(t.backend->Stops(), 1);
  EXPECT_EQ(r.view.top_line, 30);
  EXPECT_TRUE(r.nav.auto_scroll);
}

TEST(KeyLoopTest, DigitsAndSpaceControlAutoScroll) {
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

TEST(KeyLoopTest, RepeatNeedsASearchText) {
  // With nothing to repeat, R, Ctrl-L and Enter leave everything alone.
  TestReader t(Numbered(100).Build());
  for (Key k : {Char('r'), Ctrl('l'), key::kEnter}) {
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
  Press(t.r(), {Char('m'), FunctionKey(10), Ctrl(FunctionKey(7))});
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
  EXPECT_EQ(open_menu(FunctionKey(10)), 1);
  EXPECT_EQ(open_menu(key::kEsc), 0);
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
  t.backend->Push({Char('x'), Shift(FunctionKey(6)), Alt('y'), Char('n')});  // no answers
  HandleKey(r, key::kEsc);
  EXPECT_EQ(t.backend->Pending(), 0u);
  EXPECT_TRUE(r.nav.auto_scroll);
  EXPECT_FALSE(r.con().CursorVisible());
  EXPECT_EQ(t.Row(25).substr(0, 4), " L: ");
  EXPECT_FALSE(std::filesystem::exists(dir.File("book.CFG")));

  // The question itself: 17 columns in light grey, the cursor on the Y.
  EXPECT_THROW(HandleKey(r, key::kEsc), ScriptExhausted);
  EXPECT_EQ(t.Row(25).substr(0, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(t.Row(25).substr(17), bars.substr(17));  // only those columns change
  EXPECT_EQ(t.Attr(1, 25), 0x07);
  EXPECT_EQ(t.Attr(18, 25), 0x70);
  EXPECT_EQ(r.con().CursorColumn(), 15);
  EXPECT_TRUE(r.con().CursorVisible());
}

TEST_F(QuitPromptTest, EnterOrYQuitsAndSaves) {
  for (Key answer : {key::kEnter, Char('y')}) {
    std::filesystem::remove(dir.File("book.CFG"));
    t.backend->Push(answer);
    try {
      HandleKey(t.r(), key::kEsc);
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(testing::ReadFileBytes(dir.File("book.CFG")).size(), kConfigRecordSize);
  }
}

}  // namespace
}  // namespace bindery
