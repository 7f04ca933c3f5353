#include "menus/selection_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "screen/windows.h"
#include "tests/menu_test_books.h"
#include "tests/test_reader.h"
#include "viewer/session.h"

namespace bindery {
namespace {

using testing::BookWithSections;
using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

constexpr uint8_t kNormal = 0x1F;  // white on blue
constexpr uint8_t kHighlight = 0x30;

struct ListTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;
  Session& Make(const RawBook& rb, int rows = 25) {
    t = std::make_unique<TestReader>(rb.Build(), rows);
    t->r().startup.config_path = dir.File("book.CFG");
    PadSectionNames(t->r(), t->r().menu);
    return t->r();
  }
  // Runs the list on the scripted keys. With keys left to wait for, the list
  // is still on the screen when the script runs out.
  void Run(std::initializer_list<Key> keys) {
    t->backend->Push(keys);
    // The section menu clears the screen to the list's colours first.
    FillRect(t->r().screen, 1, 1, 80, t->r().view.screen_rows, kNormal & 0x0F, kNormal >> 4, ' ');
    SelectionList(t->r(), t->r().menu, kNormal & 0x0F, kNormal >> 4, kHighlight);
  }
  void RunUntilScriptEnds(std::initializer_list<Key> keys = {}) {
    EXPECT_THROW(Run(keys), ScriptExhausted);
  }
  std::vector<Cell> Screen() const {
    std::vector<Cell> cells;
    for (int row = 1; row <= t->r().view.screen_rows; ++row)
      for (int col = 1; col <= 80; ++col) cells.push_back(t->console->At(col, row));
    return cells;
  }
  // "" when the screen shows exactly `cells`, else where it first differs.
  std::string DifferenceFrom(const std::vector<Cell>& cells) const {
    const std::vector<Cell> now = Screen();
    for (size_t i = 0; i < now.size(); ++i)
      if (!(now[i] == cells[i])) return "column " + std::to_string(i % 80 + 1) + ", row " + std::to_string(i / 80 + 1);
    return "";
  }
};

struct Place {
  int item, col, row;
};
struct LayoutCase {
  int sections, width;
  std::vector<Place> places;  // first and last item of each column
  int rows = 25;
};

TEST_F(ListTest, ItemsStandWhereTheLayoutPutsThem) {
  const LayoutCase cases[] = {
      {2, 10, {{1, 36, 13}, {2, 36, 14}}},
      {6, 10, {{1, 36, 11}, {6, 36, 16}}},
      {15, 10, {{1, 36, 8}, {15, 36, 22}}},
      {16, 10, {{1, 36, 8}, {16, 36, 23}}},
      {17, 10, {{1, 16, 11}, {9, 16, 19}, {10, 56, 11}, {17, 56, 18}}},
      {20, 10, {{1, 16, 10}, {10, 16, 19}, {11, 56, 10}, {20, 56, 19}}},
      {31, 10, {{1, 16, 8}, {16, 16, 23}, {17, 56, 8}, {31, 56, 22}}},
      {32, 10, {{1, 16, 8}, {16, 16, 23}, {17, 56, 8}, {32, 56, 23}}},
      {33, 10, {{1, 12, 10}, {11, 12, 20}, {12, 36, 10}, {22, 36, 20}, {23, 60, 10}, {33, 60, 20}}},
      {34, 10, {{1, 12, 9}, {12, 12, 20}, {13, 36, 9}, {23, 36, 19}, {24, 60, 9}, {34, 60, 19}}},
      {40, 30, {{1, 6, 8}, {14, 6, 21}, {15, 30, 8}, {27, 30, 20}, {28, 54, 8}, {40, 54, 20}}},
      // Columns of 19 reach row 24: the hint's row on a 24-row screen, which
      // lifts them by one.
      {56, 10, {{1, 12, 6}, {19, 12, 24}, {20, 36, 6}, {38, 36, 24}, {39, 60, 6}, {56, 60, 23}}},
      {56, 10, {{1, 12, 5}, {19, 12, 23}, {20, 36, 5}, {38, 36, 23}, {39, 60, 5}, {56, 60, 22}}, 24},
      {55, 10, {{1, 12, 5}, {19, 12, 23}, {20, 36, 5}, {37, 36, 22}, {38, 60, 5}, {55, 60, 22}}, 24},
      {54, 10, {{1, 12, 6}, {18, 12, 23}, {19, 36, 6}, {36, 36, 23}, {37, 60, 6}, {54, 60, 23}}, 24},
      {16, 10, {{1, 36, 8}, {16, 36, 23}}, 24},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sections) + " sections, " + std::to_string(c.rows) + " rows");
    Session& r = Make(BookWithSections(c.sections, c.width), c.rows);
    RunUntilScriptEnds();
    EXPECT_NE(t->Row(c.rows).find("Select with arrow keys"), std::string::npos) << "the hint stays whole";
    const int w = r.menu.section_name_width;
    for (const Place& p : c.places) {
      SCOPED_TRACE(p.item);
      const std::string name = r.book.SectionText(p.item);
      ASSERT_EQ(int(name.size()), w);
      EXPECT_EQ(t->Row(p.row).substr(size_t(p.col - 1), size_t(w)), name);
      EXPECT_EQ(t->Attr(p.col, p.row), p.item == 1 ? kHighlight : kNormal);
    }
  }
}

TEST_F(ListTest, ThreeColumnsCutLongNamesForGood) {
  Session& r = Make(BookWithSections(40, 30));
  ASSERT_EQ(r.menu.section_name_width, 30);
  Run({Char('C')});
  EXPECT_EQ(r.menu.section_name_width, 22);
  EXPECT_EQ(r.book.SectionText(3), "Part 3................");  // 22 characters
  // Opened again, the names are as cut and stay in their columns.
  RunUntilScriptEnds();
  EXPECT_EQ(t->Row(8).substr(5, 22), r.book.SectionText(1));
  EXPECT_EQ(t->Row(8).substr(53, 22), r.book.SectionText(28));
  // Names that already fit are left alone.
  Session& short_names = Make(BookWithSections(34, 12));
  Run({Char('C')});
  EXPECT_EQ(short_names.menu.section_name_width, 12);
}

struct MoveCase {
  int sections, from;
  std::vector<Key> keys;
  int to;
};

TEST_F(ListTest, KeysMoveTheBarByLayout) {
  const Key up = key::kUp, down = key::kDown, left = key::kLeft, right = key::kRight;
  const MoveCase cases[] = {
      // Up and Down wrap round at both ends, in every layout.
      {15, 1, {up}, 15}, {15, 15, {down}, 1}, {34, 1, {up}, 34}, {34, 34, {down}, 1},
      {15, 7, {up, up, down}, 6},
      {20, 7, {key::kHome}, 1}, {20, 7, {key::kEnd}, 20},
      // One column: sideways keys do nothing.
      {6, 3, {left}, 3}, {6, 3, {right}, 3},
      // Two columns: both sideways keys cross to the same row of the other column.
      {20, 10, {right}, 20}, {20, 20, {right}, 10}, {20, 10, {left}, 20}, {20, 3, {left, left}, 3},
      {17, 9, {right}, 17}, {17, 17, {left}, 8},
      // Three columns: 34 sections give columns 1..12, 13..23 and 24..34.
      {34, 12, {right}, 24}, {34, 12, {left}, 34}, {34, 24, {left}, 13}, {34, 13, {right}, 24},
      {34, 1, {right, right, right}, 1}, {34, 1, {left, left, left}, 1}, {34, 23, {right}, 34},
      // Other keys neither move nor end the list, nor do the arrows with
      // modifiers or the keys whose old codes were an arrow's.
      {15, 5, {key::kPgDn, FunctionKey(1), Char('x'), Char(' '), Char('y'), Ctrl('c'), Alt('q')}, 5},
      {15, 5, {Alt(FunctionKey(1)), Alt(FunctionKey(9)), Ctrl(key::kUp), Shift(key::kDown)}, 5},
      // The wheel moves the bar a section a notch, in every layout, and
      // stops at the ends of the list instead of going round.
      {15, 5, {Wheel(false, 1, 1), Wheel(false, 40, 12)}, 7}, {34, 20, {Wheel(true, 1, 1)}, 19},
      {15, 1, {Wheel(true, 36, 8)}, 1}, {15, 15, {Wheel(false, 36, 8)}, 15},
      // Clicks beside the names, and other buttons on them, choose nothing.
      {6, 3, {MousePress(mouse_button::kLeft, 35, 11), MousePress(mouse_button::kLeft, 46, 11),
              MousePress(mouse_button::kLeft, 40, 10), MousePress(mouse_button::kLeft, 40, 17),
              MousePress(mouse_button::kRight, 40, 11), MousePress(mouse_button::kMiddle, 40, 11),
              Ctrl(MousePress(mouse_button::kLeft, 40, 11))}, 3},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sections) + " from " + std::to_string(c.from));
    Session& r = Make(BookWithSections(c.sections));
    r.menu.selection = c.from;
    for (Key k : c.keys) t->backend->Push(k);
    r.prompt_exit_key = key::kEsc;
    Run({key::kEnter});
    EXPECT_EQ(r.menu.selection, c.to);
    EXPECT_EQ(r.prompt_exit_key, Key{});
  }
}

// A click on a name picks that section as Enter would, in each layout, on
// the name's first cell and on its last.
TEST_F(ListTest, AClickPicksTheSectionUnderIt) {
  struct Case {
    int sections;
    Place at;  // the item, and a cell of it
  };
  const Case cases[] = {
      {6, {1, 36, 11}}, {6, {6, 45, 16}}, {20, {11, 56, 10}}, {20, {10, 25, 19}},
      {34, {13, 36, 9}}, {34, {34, 69, 19}}, {34, {1, 12, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sections) + " sections, item " + std::to_string(c.at.item));
    Session& r = Make(BookWithSections(c.sections));
    r.menu.selection = 2;
    r.prompt_exit_key = key::kEsc;
    Run({MousePress(mouse_button::kLeft, c.at.col, c.at.row)});
    EXPECT_EQ(r.menu.selection, c.at.item);
    EXPECT_EQ(r.prompt_exit_key, Key{});
    EXPECT_EQ(t->Attr(c.at.col, c.at.row), kHighlight);
  }
}

TEST_F(ListTest, BarLeavesThePlainItemBehind) {
  Session& r = Make(BookWithSections(6));
  r.nav.auto_scroll = true;
  r.nav.scroll_down = false;
  RunUntilScriptEnds({key::kDown, key::kDown});
  EXPECT_FALSE(r.nav.auto_scroll);
  EXPECT_TRUE(r.nav.scroll_down);
  EXPECT_EQ(t->Attr(36, 11), kNormal);
  EXPECT_EQ(t->Attr(36, 12), kNormal);
  for (int col = 36; col < 46; ++col) EXPECT_EQ(t->Attr(col, 13), kHighlight);
  EXPECT_EQ(t->Attr(46, 13), kNormal);
}

TEST_F(ListTest, FrameAndHintWithoutBackdrop) {
  Session& r = Make(BookWithSections(6));
  RunUntilScriptEnds();
  const std::string top = t->Row(1);
  EXPECT_EQ(uint8_t(top[0]), 218);
  EXPECT_EQ(uint8_t(top[79]), 191);
  EXPECT_EQ(uint8_t(t->Row(12)[0]), 179);
  const std::string hint = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
  EXPECT_EQ(t->Row(25), "\xC0\xC4\xC4" + hint + "\xC4\xC4\xD9");
  EXPECT_EQ(t->Attr(10, 25), kNormal);
  EXPECT_EQ(r.con().TextAttr(), kNormal);
  Run({key::kEnter});
  EXPECT_FALSE(r.con().CursorVisible());
}

// A terminal that grows to 50 rows once the first key has been read.
class GrowingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  Key ReadKey() override {
    const Key k = HeadlessBackend::ReadKey();
    SetRows(50);
    return k;
  }
};

TEST(ListResizeTest, FollowsTheTerminalToANewHeight) {
  TempDir dir;
  auto owned = std::make_unique<GrowingBackend>(25, true);
  GrowingBackend* backend = owned.get();
  Console console(std::move(owned));
  Session r(BookWithSections(6).Build(), console);
  r.view.screen_rows = 25;
  r.startup.config_path = dir.File("book.CFG");
  PadSectionNames(r, r.menu);
  backend->Push({key::kDown, Char('C')});
  SelectionList(r, r.menu, 15, 1, kHighlight);
  EXPECT_EQ(r.view.screen_rows, 50);
  std::string bottom;
  for (int col = 1; col <= 80; ++col) bottom += char(console.At(col, 50).ch);
  EXPECT_NE(bottom.find("Select with arrow keys"), std::string::npos);
  EXPECT_EQ(console.At(1, 25).ch, U'\u2502');
  EXPECT_EQ(console.At(36, 12).attr, kHighlight);  // placed as before, the bar moved
  EXPECT_EQ(r.menu.selection, 2);
}

TEST_F(ListTest, BackdropReplacesFrameAndHint) {
  RawBook rb = BookWithSections(6);
  rb.left_margin = 0;
  rb.backdrop = {std::string(80, '#'), "Backdrop two", std::string(80, '=')};
  Session& r = Make(rb, 25);
  r.view.h_offset = 16;
  RunUntilScriptEnds();
  EXPECT_EQ(t->Row(1), std::string(80, '#'));
  EXPECT_EQ(t->Row(2), "Backdrop two" + std::string(68, ' '));
  EXPECT_EQ(t->Row(3), std::string(80, '='));
  // No hint and no frame; the items are drawn over whatever is there.
  EXPECT_EQ(t->Row(25).find("Select"), std::string::npos);
  EXPECT_EQ(t->Row(11).substr(35, 10), r.book.SectionText(1));
  EXPECT_EQ(r.view.h_offset, 16);
  EXPECT_FALSE(r.draw_past_end);

  // Backdrop lines beyond the screen are not drawn anywhere.
  rb.backdrop.assign(30, std::string(80, '+'));
  Session& tall = Make(rb, 25);
  RunUntilScriptEnds();
  EXPECT_EQ(t->Row(25), std::string(80, '+'));
  EXPECT_FALSE(tall.draw_past_end);
}

TEST_F(ListTest, CancelKeepsTheBarWhereItWas) {
  Session& r = Make(BookWithSections(20));
  Run({key::kDown, key::kRight, Char('c')});
  EXPECT_EQ(r.prompt_exit_key, key::kEsc);
  EXPECT_EQ(r.menu.selection, 12);
  RunUntilScriptEnds();
  EXPECT_EQ(t->Attr(56, 11), kHighlight);
  EXPECT_EQ(t->Attr(16, 10), kNormal);
}

TEST_F(ListTest, NoSectionsIsACancel) {
  Session& r = Make(BookWithSections(0));
  Run({key::kEnter});
  EXPECT_EQ(r.prompt_exit_key, key::kEsc);
  EXPECT_EQ(t->backend->Pending(), 1u);
}

TEST_F(ListTest, DeclinedQuitDrawsTheSameList) {
  struct Case {
    int banner_lines, box_top;
  } cases[] = {{0, 10}, {3, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner_lines);
    RawBook rb = BookWithSections(20);
    rb.banner_lines.assign(size_t(c.banner_lines), "Banner");
    Make(rb);
    Run({key::kDown, Char('C')});
    const std::vector<Cell> before = Screen();

    // The box: a double frame from column 21 to 61 with the question inside.
    Make(rb);
    RunUntilScriptEnds({key::kDown, key::kEsc});
    EXPECT_EQ(uint8_t(t->Row(c.box_top)[20]), 201);
    EXPECT_EQ(uint8_t(t->Row(c.box_top + 6)[60]), 188);
    EXPECT_EQ(t->Row(c.box_top + 3).substr(34, 12), "Quit ? (Y/N)");
    EXPECT_EQ(t->Row(c.box_top + 3).substr(21, 13), std::string(13, ' '));

    // N, Esc, and keys that mean nothing there, bring the same list back.
    for (Key answer : {Char('n'), key::kEsc}) {
      Session& r = Make(rb);
      Run({key::kDown, key::kEsc, key::kPgDn, Shift(FunctionKey(6)), Alt('y'), Char('x'), answer, Char('C')});
      EXPECT_EQ(r.menu.selection, 2);
      EXPECT_EQ(DifferenceFrom(before), "");
    }
  }
}

TEST_F(ListTest, QuitSavesTheConfigFileWithTheMenuFlag) {
  const std::vector<Key> scripts[] = {
      {Char('q')}, {Char('Q')}, {key::kEsc, Char('y')}, {key::kEsc, Char('Q')},
  };
  for (const std::vector<Key>& keys : scripts) {
    SCOPED_TRACE(keys.size());
    Session& r = Make(BookWithSections(6));
    for (Key k : keys) t->backend->Push(k);
    t->backend->Push(Char('C'));  // would end the list, were the quit not at once
    try {
      SelectionList(r, r.menu, 15, 1, kHighlight);
      ADD_FAILURE() << "the list returned";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    EXPECT_EQ(t->backend->Pending(), 1u);
    const std::string cfg = testing::ReadFileBytes(r.startup.config_path);
    ASSERT_EQ(cfg.size(), 69u);
    EXPECT_EQ(cfg[0], 1);
    EXPECT_TRUE(r.con().CursorVisible());  // the screen was given back
  }
}

}  // namespace
}  // namespace bindery

namespace bindery {
namespace {

using testing::LevelOfSection;
using testing::NameOfSection;
using testing::UnicodeBookWithLevels;

// The long list: 300 sections in three levels on a 25-row screen hold rows
// 3 to 23, 21 of them, with a mark of more above on row 2 and below on row
// 24. The widest item is a chapter's 16 columns, so items stand from
// column 33.
struct LongListTest : ListTest {
  static constexpr int kX = 33, kWidth = 16, kRows = 21, kFirstRow = 3;
  // Row `row` from the list's column on, as wide as its items.
  std::string Item(int row, int x = kX, int width = kWidth) const {
    std::string s;
    for (int col = x; col < x + width; ++col) AppendCellText(s, t->console->At(col, row));
    return s;
  }
  static std::string Shown(int k, int width = kWidth) {
    std::string s = std::string(size_t(2 * (LevelOfSection(k) - 1)), ' ') + NameOfSection(k);
    s.append(size_t(width - TextColumns(s)), ' ');
    return s;
  }
  // True when the list shows sections first.. down from its first row, the
  // selected one highlighted, and the marks that say what lies beyond.
  void ExpectShown(int first) {
    const int n = t->r().book.SectionCount();
    for (int i = 0; i < kRows; ++i) {
      const int k = first + i;
      SCOPED_TRACE(k);
      EXPECT_EQ(Item(kFirstRow + i), Shown(k));
      EXPECT_EQ(t->Attr(kX + kWidth - 1, kFirstRow + i), k == t->r().menu.selection ? kHighlight : kNormal);
    }
    EXPECT_EQ(t->console->At(kX + 7, kFirstRow - 1).ch, first > 1 ? U'▲' : U' ');
    EXPECT_EQ(t->console->At(kX + 7, kFirstRow + kRows).ch, first + kRows <= n ? U'▼' : U' ');
  }
};

TEST_F(LongListTest, ScrollsThroughTheSectionsIndentedByLevel) {
  Session& r = Make(UnicodeBookWithLevels(300));
  ASSERT_FALSE(UsesColumnLayouts(r.book));
  RunUntilScriptEnds();
  ExpectShown(1);
  EXPECT_NE(t->Row(25).find("Select with arrow keys"), std::string::npos);
  // Down past the last row moves the list by one.
  RunUntilScriptEnds({key::kDown, key::kDown, key::kEnd, key::kUp, key::kPgUp});
  EXPECT_EQ(r.menu.selection, 300 - 1 - kRows);
  ExpectShown(300 - kRows + 1 - kRows);
}

TEST_F(LongListTest, KeysMoveTheBarAndTheListFollows) {
  struct Case {
    int from, first;  // the selection and the first section shown before
    std::vector<Key> keys;
    int to, first_after;
  };
  const Key up = key::kUp, down = key::kDown;
  const Case cases[] = {
      {1, 1, {up}, 300, 280},           // round from the top to the end
      {300, 280, {down}, 1, 1},         // and back
      {21, 1, {down}, 22, 2},           // one past the last row: the list moves one
      {2, 2, {up, up}, 300, 280},
      {1, 1, {key::kPgDn}, 22, 22},     // a page: the bar keeps its row
      {100, 90, {key::kPgUp}, 79, 69},
      {290, 280, {key::kPgDn}, 300, 280},  // stops at the end, the list too
      {10, 1, {key::kPgUp}, 1, 1},
      {150, 140, {key::kHome}, 1, 1},
      {150, 140, {key::kEnd}, 300, 280},
      {150, 140, {key::kLeft, key::kRight, Char('x'), FunctionKey(1)}, 150, 140},
      {21, 1, {Wheel(false, kX, 5)}, 22, 2},  // the wheel moves the bar, the list follows
      {1, 1, {Wheel(true, kX, 5)}, 1, 1},     // and stops at the top
      // Beside the list's rows, or on its marks, a click picks nothing.
      {150, 140, {MousePress(mouse_button::kLeft, kX - 1, 5), MousePress(mouse_button::kLeft, kX + kWidth, 5),
                  MousePress(mouse_button::kLeft, kX + 7, kFirstRow - 1),
                  MousePress(mouse_button::kLeft, kX + 7, kFirstRow + kRows)}, 150, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " from " + std::to_string(c.first));
    Session& r = Make(UnicodeBookWithLevels(300));
    r.menu.selection = c.from;
    r.menu.first_shown = c.first;
    for (Key k : c.keys) t->backend->Push(k);
    RunUntilScriptEnds();
    EXPECT_EQ(r.menu.selection, c.to);
    EXPECT_EQ(r.menu.first_shown, c.first_after);
    ExpectShown(c.first_after);
    Run({key::kEnter});
    EXPECT_EQ(r.prompt_exit_key, Key{});
  }
}

// A click on a row of the long list picks the section shown there.
TEST_F(LongListTest, AClickPicksTheSectionOnItsRow) {
  Session& r = Make(UnicodeBookWithLevels(300));
  r.menu.selection = 150;
  r.menu.first_shown = 140;
  Run({MousePress(mouse_button::kLeft, kX + kWidth - 1, kFirstRow + 3)});
  EXPECT_EQ(r.menu.selection, 143);
  EXPECT_EQ(r.prompt_exit_key, Key{});
}

TEST_F(LongListTest, OpensWithTheSelectionInViewAndFollowsANewHeight) {
  Session& r = Make(UnicodeBookWithLevels(300));
  // Not in view: it stands in the middle.
  r.menu.selection = 150;
  r.menu.first_shown = 1;
  RunUntilScriptEnds();
  EXPECT_EQ(r.menu.first_shown, 140);
  ExpectShown(140);
  // In view: the list is as it was left.
  r.menu.first_shown = 148;
  RunUntilScriptEnds();
  ExpectShown(148);

  // Taller, the list shows more rows; shorter, fewer, the bar still in view.
  for (int rows : {50, 24}) {
    SCOPED_TRACE(rows);
    t->backend->SetRows(rows);
    RunUntilScriptEnds({key::kDown});
    EXPECT_EQ(r.view.screen_rows, rows);
    const LongListLayout l = ComputeLongListLayout(300, kWidth, rows, 0);
    EXPECT_EQ(l.rows, rows - 4);
    EXPECT_GE(r.menu.selection, r.menu.first_shown);
    EXPECT_LT(r.menu.selection, r.menu.first_shown + l.rows);
    EXPECT_EQ(t->Attr(kX, l.first_row + r.menu.selection - r.menu.first_shown), kHighlight);
    EXPECT_NE(t->Row(rows).find("Select with arrow keys"), std::string::npos);
  }
}

TEST_F(LongListTest, AShortListStandsInTheMiddleWithoutMarks) {
  RawBook rb = UnicodeBookWithLevels(12);
  rb.banner_lines = {"Księga"};
  Session& r = Make(rb);
  RunUntilScriptEnds();
  // Below the band of one banner line (rows 1 to 3), rows 5 to 23 are there
  // for the items: twelve stand on rows 8 to 19. The widest, "Część 11 —
  // Żółć", is 15 columns: the items stand from column 34.
  const LongListLayout l = ComputeLongListLayout(12, 15, 25, 1);
  EXPECT_EQ(l.first_row, 8);
  EXPECT_EQ(l.rows, 12);
  EXPECT_EQ(l.x, 34);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(Item(7 + k, 34, 15), Shown(k, 15)) << k;
  for (int row : {5, 6, 7, 20, 21, 22, 23}) EXPECT_EQ(Item(row, 34, 15), std::string(15, ' ')) << row;
  EXPECT_EQ(r.menu.first_shown, 1);
}

// Names as wide as the menu or wider are cut between characters to the
// columns their level leaves, and the bar is as wide whatever they hold.
TEST_F(LongListTest, LongNamesAreCutByColumns) {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.lines = testing::NumberedLines(100);
  std::string wide;
  for (int i = 0; i < 50; ++i) wide += "語";  // 100 columns
  rb.sections = {{"a" + wide, 1}, {wide, 10}, {"Épilogue", 20}};
  rb.section_levels = {1, 2, 1};
  Session& r = Make(rb);
  ASSERT_FALSE(UsesColumnLayouts(r.book));
  RunUntilScriptEnds();
  auto row_text = [&](int row) {
    std::string s;
    for (int col = 3; col <= 78; ++col) AppendCellText(s, t->console->At(col, row));
    return s;
  };
  // Three items in 21 rows stand on rows 12 to 14, from column 3.
  std::string first = "a";
  for (int i = 0; i < 37; ++i) first += "語";
  EXPECT_EQ(row_text(12), first + " ");  // 75 columns, the next wide one does not fit
  std::string second = "  ";
  for (int i = 0; i < 37; ++i) second += "語";
  EXPECT_EQ(row_text(13), second);
  EXPECT_EQ(row_text(14), "Épilogue" + std::string(68, ' '));
  for (int col = 3; col <= 78; ++col) EXPECT_EQ(t->Attr(col, 12), kHighlight) << col;
  EXPECT_EQ(t->Attr(2, 12), kNormal);
  EXPECT_EQ(t->Attr(79, 12), kNormal);
}

TEST(ColumnLayoutsTest, UnicodeBooksKeepThemWhereTheirSectionsFit) {
  struct Case {
    std::string name;
    int sections, width;
    int level_two;  // a section of the second level, 0 for none
    bool columns;
  };
  const Case cases[] = {
      {"two", 2, 10, 0, true},          {"sixteen of the menu's width", 16, 76, 0, true},
      {"sixteen, one too wide", 16, 77, 0, false},
      {"thirty-two of 36", 32, 36, 0, true},  {"thirty-two of 37", 32, 37, 0, false},
      {"fifty-six of 22", 56, 22, 0, true},   {"forty of 23", 40, 23, 0, false},
      {"fifty-seven", 57, 10, 0, false},  {"one nested", 6, 10, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBook rb = BookWithSections(c.sections, c.width);
    rb.layout = ImageLayout::kUnicode;
    if (c.level_two > 0) {
      rb.section_levels.assign(size_t(c.sections), 1);
      rb.section_levels[size_t(c.level_two - 1)] = 2;
    }
    EXPECT_EQ(UsesColumnLayouts(rb.Build()), c.columns);
    // A code page 437 book always has them.
    rb.layout = ImageLayout::kClassic;
    if (c.sections <= kMaxSectionNames && c.width <= kSectionNameCapacity) {
      EXPECT_TRUE(UsesColumnLayouts(rb.Build()));
    }
  }
}

// A Unicode book whose sections fit the columns shows the same screen as a
// classic book of the same sections.
TEST_F(ListTest, UnicodeBooksThatFitShowTheColumnsOfClassicOnes) {
  for (int n : {6, 20, 40}) {
    SCOPED_TRACE(n);
    RawBook rb = BookWithSections(n, 20);
    Make(rb);
    RunUntilScriptEnds({key::kDown, key::kRight});
    const std::vector<Cell> classic = Screen();
    rb.layout = ImageLayout::kUnicode;
    Make(rb);
    RunUntilScriptEnds({key::kDown, key::kRight});
    EXPECT_EQ(DifferenceFrom(classic), "");
  }
}

// A banner of a Unicode book wider than the band's middle takes columns from
// the shading's outer ends, and stands whole.
TEST_F(ListTest, AWideBannerNarrowsTheShading) {
  RawBook rb = BookWithSections(6);
  rb.layout = ImageLayout::kUnicode;
  std::string banner;
  for (int i = 0; i < 38; ++i) banner += "題";  // 76 columns
  rb.banner_lines = {banner, "Zażółć gęślą jaźń"};
  Make(rb);
  RunUntilScriptEnds();
  // Columns 3 to 78 hold the banner; one column of shading on either side.
  auto times = [](std::string_view piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  EXPECT_EQ(t->RowText(1), "█" + times("▀", 78) + "█");
  EXPECT_EQ(t->RowText(2), "█ " + banner + " █");
  EXPECT_EQ(t->RowText(3), "█" + times(" ", 30) + "Zażółć gęślą jaźń" + times(" ", 31) + "█");
  EXPECT_EQ(t->RowText(4), "█" + times("▄", 78) + "█");
}

}  // namespace
}  // namespace bindery
