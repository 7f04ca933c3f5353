// The reader resized in each of its views: laid out again at once at the new
// size, and, while the display is smaller than 40 x 15, a notice saying so
// in place of the book, with the keys typed meanwhile dropped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_loop.h"
#include "app/startup.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

constexpr uint8_t kField = 0x1F;      // the line editor's field, white on blue
constexpr uint8_t kHighlight = 0x30;  // menu style 2 and the program menu: black on cyan
constexpr uint8_t kMenuNormal = 0x07;

// A script is tokens separated by spaces: "@R" resizes the display to R rows,
// "@RxC" to R rows and C columns; "{Name}" is a named key; anything else is
// typed one character after another.
void Play(HeadlessBackend& b, std::string_view script) {
  while (!script.empty()) {
    const size_t end = std::min(script.find(' '), script.size());
    const std::string token(script.substr(0, end));
    script.remove_prefix(std::min(end + 1, script.size()));
    if (token.empty()) continue;
    if (token[0] == '@') {
      const size_t x = token.find('x');
      const int rows = std::stoi(token.substr(1, x));
      b.PushResize(rows, x == std::string::npos ? kScreenColumns : std::stoi(token.substr(x + 1)));
    } else if (token == "{Down}") {
      b.Push(key::kDown);
    } else if (token == "{PgDn}") {
      b.Push(key::kPgDn);
    } else if (token == "{Enter}") {
      b.Push(key::kEnter);
    } else if (token == "{Esc}") {
      b.Push(key::kEsc);
    } else {
      b.PushText(token.c_str());
    }
  }
}

// What one screen row shows from a column on (col 0: anywhere in the row),
// and, when attr is not -1, the attribute of that first cell.
struct Expect {
  int row;
  int col;
  std::string text;
  int attr = -1;
};

struct Case {
  const char* name;
  const char* script;
  int rows;               // the height the reader ends at
  std::vector<Expect> shows;
  int cursor_col = 0;     // when not 0: the cursor shows there
  int cursor_row = 0;
  bool sections = true;   // a book without sections asks "Quit?" on Esc
};

std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

std::string MenuHint() {
  return " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
}

std::string Small(int rows, int cols) {
  return "The terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
         "; the book needs at least 40 x 15";
}

// A 100-line book with three sections, two information lines, two program
// entries on the first screen and a line to find; HELP.DOC of 60 lines.
struct ResizeTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;

  Session& Make(bool sections) {
    RawBook rb;
    rb.lines = testing::NumberedLines(100);
    rb.lines[9] = "[X:one]Run one";
    rb.lines[22] = "[X:two]Run two";
    rb.lines[60] = "Find abcd here";
    rb.left_margin = 0;
    if (sections) rb.sections = {{"Opening", 1}, {"Middle", 40}, {"Close", 70}};
    rb.info_lines = {"About this book", "Second line"};
    t = std::make_unique<TestReader>(rb.Build());
    Session& r = t->r();
    std::string help;
    for (int i = 1; i <= 60; ++i) help += "Topic " + std::to_string(i) + ": what it says\r\n";
    testing::WriteFileBytes(dir.File("HELP.DOC"), help);
    r.startup.help_path = dir.File("HELP.DOC");
    r.startup.help_found = true;
    r.startup.config_path = dir.File("book.CFG");
    PadSectionNames(r, r.menu);
    DrawBars(r);
    Redraw(r);
    return r;
  }

  // Plays the case's script to the key loop until the script runs out (the
  // reader then waits for a key, whatever it shows), and checks the screen.
  void Run(const Case& c) {
    Session& r = Make(c.sections);
    Play(*t->backend, c.script);
    EXPECT_THROW(KeyLoop(r), ScriptExhausted);  // a q typed too early is no quit
    EXPECT_EQ(t->backend->Pending(), 0u);
    EXPECT_LE(r.screen.windows.size(), 1u);  // a box laid out again saves the new screen, once
    ASSERT_EQ(r.con().Rows(), c.rows);
    for (const Expect& e : c.shows) {
      const std::string row = t->Row(e.row);
      if (e.col == 0) {
        EXPECT_NE(row.find(e.text), std::string::npos) << "row " << e.row << ": '" << row << "'";
        continue;
      }
      EXPECT_EQ(row.substr(size_t(e.col - 1), e.text.size()), e.text) << "row " << e.row << ": '" << row << "'";
      if (e.attr >= 0) {
        EXPECT_EQ(t->Attr(e.col, e.row), e.attr) << "row " << e.row;
      }
    }
    if (c.cursor_col != 0) {
      EXPECT_TRUE(r.con().CursorVisible());
      EXPECT_EQ(r.con().CursorColumn(), c.cursor_col);
      EXPECT_EQ(r.con().CursorRow(), c.cursor_row);
    }
  }
};

TEST_F(ResizeTest, EveryViewIsLaidOutAgainAtOnce) {
  const Case cases[] = {
      {"text view grows", "@30", 30, {{1, 1, "Test Book"}, {29, 1, "Line 28"}, {30, 1, " L:   28  28% "}}},
      {"text view shrinks and scrolls on", "@30 @24 {Down}", 24,
       {{2, 1, "Line 2 "}, {23, 1, "Run two"}, {24, 1, " L:   23  23% "}}},
      {"section menu", "M @30 {Down}", 30,
       {{30, 0, MenuHint()}, {30, 1, "\xC0"}, {25, 1, "\xB3"}, {13, 38, "Opening", kMenuNormal},
        {14, 38, "Middle", kHighlight}}},
      {"section menu, then a pick", "M @30 {Down} {Enter}", 30, {{2, 1, "Line 40"}, {30, 1, " L:   67  67% "}}},
      {"program menu", "X @30", 30,
       {{30, 1, " Select program to execute"}, {11, 1, "Run one", kHighlight}, {29, 1, "Line 28"}}},
      {"program menu loses its highlighted entry", "X {Down} @24", 24,
       {{24, 1, " Select program to execute"}, {11, 1, "Run one", kHighlight}, {23, 1, "Line 22", 0x07}}},
      {"info box", "I @30", 30,
       {{6, 8, " \xDA\xC4", 0x1F}, {8, 10 + (61 - 15) / 2, "About this book", 0x1F}, {20, 8, " \xC0"},
        {25, 1, "Line 24"}, {30, 1, " L: "}}},
      {"info box closed after a resize shows the new screen", "I @30 x", 30,
       {{6, 1, "Line 5 "}, {8, 1, "Line 7 "}, {25, 1, "Line 24"}, {30, 1, " L:   28  28% "}}},
      {"help panel", "H @30", 30,
       {{1, 0, " Help "}, {28, 1, "\xB3Topic 26: what it says"}, {29, 1, "\xB3 "}, {30, 0, " Press any key "}}},
      {"help panel closed", "H @30 x", 30, {{29, 1, "Line 28"}, {30, 1, " L: "}}},
      {"find prompt keeps what was typed", "F abc @30", 30,
       {{30, 1, " Text to find: abc "}, {30, 16, "abc", kField}, {25, 1, "Line 24"}}, 19, 30},
      {"typing goes on in the moved field", "F abc @30 d", 30, {{30, 1, " Text to find: abcd "}}, 20, 30},
      {"global or local question", "F abc @30 d {Enter} @26", 26,
       {{26, 1, " <G>lobal or <L>ocal search? G "}}, 30, 26},
      {"search after the moves", "F abc @30 d {Enter} @26 G", 26,
       {{12, 1, "Find abcd here"}, {26, 1, " L:   74  74% "}}},
      {"file name prompt", "T W out @30", 30, {{30, 1, " Filename to send to: out "}}, 26, 30},
      {"output range question on a blank row", "T @30", 30,
       {{30, 1, Pad(" <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) S ")}}},
      {"quit question", "{Esc} @30", 30, {{30, 1, "  Quit? (Y/N) Y  ", 0x07}}, 15, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c);
    EXPECT_EQ(t->r().view.screen_rows, c.rows);
  }
}

// Every view laid out for the width it gets: from 40 columns up the bars keep
// the counter and Quit, the menu has one column, the boxes and the prompts
// stay inside the row; on a wider screen the bars and the page reach its
// edge and the menu's columns stand in its middle.
TEST_F(ResizeTest, EveryViewFitsTheWidthItGets) {
  const Case cases[] = {
      {"text view at 50", "@20x50", 20,
       {{1, 1, "Test Book"}, {1, 31, " F1, <M>enu, <I>nfo "}, {19, 1, "Line 18"}, {20, 1, " L:   18  18% "},
        {20, 43, " <Q>uit ", 0x70}}},
      {"text view at 40", "@15x40", 15, {{15, 1, " L:   13  13% "}, {15, 33, " <Q>uit "}}},
      {"the section's name in the hint's place at 40", "@15x40", 15,
       {{1, 1, "Test Book \x15-Opening" + std::string(21, ' ')}}},
      {"section menu in one column at 50", "M @20x50 {Down}", 20,
       {{20, 1, "\xC0"}, {20, 50, "\xD9"}, {1, 50, "\xBF"}, {20, 0, "<C>ancel, Esc or Q quits"},
        {9, 0, "Opening"}, {10, 0, "Middle"}}},
      {"section menu in one column at 79", "M @25x79", 25, {{12, 0, "Opening"}, {25, 79, "\xD9"}}},
      {"quit box at 50", "M @20x50 {Esc}", 20, {{8, 6, "\xC9"}, {8, 46, "\xBB"}, {11, 20, "Quit ? (Y/N)"}}},
      {"info box at 50", "@20x50 I", 20, {{6, 2, "\xDA\xC4"}, {8, 18, "About this book"}, {20, 2, "\xC0"}}},
      {"info box at 40 x 15", "@15x40 I", 15, {{1, 2, "\xDA"}, {3, 13, "About this book"}, {15, 39, "\xD9"}}},
      {"find prompt at 40", "@20x40 F abc", 20, {{20, 1, " Text to find: abc" + std::string(22, ' ')}}, 19, 20},
      {"a field that scrolls in the row's last columns", "@20x40 F abcdefghijklmnopqrstuvwxyz0123", 20,
       {{20, 1, " Text to find: ghijklmnopqrstuvwxyz0123 "}}, 40, 20},
      {"the output question takes its short form at 40", "@20x40 T", 20,
       {{20, 1, " <W>hole <S>ection s<C>reen <M>arked? S "}}, 39, 20},
      {"text view at 120", "@30x120", 30,
       {{1, 101, " F1, <M>enu, <I>nfo "}, {15, 1, std::string(20, ' ') + "Line 14 "}, {15, 120, " ", 0x07},
        {30, 84, " ", 0x70}, {30, 120, " ", 0x70}}},
      {"section menu in the middle at 120", "M @30x120 {Down}", 30,
       {{13, 58, "Opening", kMenuNormal}, {14, 58, "Middle", kHighlight}, {30, 120, "\xD9"}}},
      {"quit box at 120", "M @30x120 {Esc}", 30, {{13, 41, "\xC9"}, {13, 81, "\xBB"}, {16, 55, "Quit ? (Y/N)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c);
    EXPECT_EQ(int(t->Row(1).size()), t->r().con().Columns());
  }
}

TEST_F(ResizeTest, TooSmallShowsOneLineAndTakesNoCommand) {
  const Case cases[] = {
      {"text view, short", "@14 q {Down}", 14, {{7, 1 + (80 - 56) / 2, Small(14, 80)}}},
      {"text view, short and narrow", "@14x60 q", 14, {{7, 1 + (60 - 56) / 2, Small(14, 60)}}},
      {"section menu", "M @10 q", 10, {{5, 1 + (80 - 56) / 2, Small(10, 80)}}},
      {"find prompt", "F abc @12x70 xyz {Enter}", 12, {{6, 1 + (70 - 56) / 2, Small(12, 70)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c);
    // Nothing else on the screen, and no cursor.
    EXPECT_FALSE(t->r().con().CursorVisible());
    const Expect& message = c.shows[0];
    EXPECT_EQ(t->Row(message.row).substr(0, size_t(message.col - 1)), std::string(size_t(message.col - 1), ' '));
    for (int row = 1; row <= c.rows; ++row) {
      if (row == message.row) continue;
      EXPECT_EQ(t->Row(row), std::string(size_t(t->r().con().Columns()), ' ')) << "row " << row;
    }
  }
}

TEST_F(ResizeTest, BigEnoughAgainTheScreenComesBackAsItWas) {
  const Case cases[] = {
      {"text view", "{PgDn} @14 q {PgDn} @25", 25, {{2, 1, "Run two"}, {25, 1, " L:   45  45% "}}},
      {"narrowed and widened", "@25x39 q @25x80", 25,
       {{1, 1, "Test Book"}, {1, 61, " F1, <M>enu, <I>nfo "}, {25, 73, " <Q>uit "}}},
      {"section menu", "M {Down} @12 {Down} {Enter} @25", 25,
       {{25, 0, MenuHint()}, {14, 38, "Middle", kHighlight}, {15, 38, "Close", kMenuNormal}}},
      {"find prompt", "F abc @12x70 xyz {Enter} @25 d", 25, {{25, 1, " Text to find: abcd "}}, 20, 25},
      {"info box", "I @14 x @26", 26, {{8, 10 + (61 - 15) / 2, "About this book"}, {26, 1, " L:   24  24% "}}},
      {"taller than before", "{PgDn} @14 @40", 40, {{2, 1, "Run two"}, {39, 1, "Line 60"}, {40, 1, " L:   60  60% "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c);
  }
}

}  // namespace
}  // namespace bindery
