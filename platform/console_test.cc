#include "platform/console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/headless_backend.h"

namespace bindery {
namespace {

struct Fixture {
  explicit Fixture(int rows = 25) {
    auto owned = std::make_unique<HeadlessBackend>(rows);
    backend = owned.get();
    console = std::make_unique<Console>(std::move(owned));
  }
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= console->Columns(); ++c) AppendCellText(s, console->At(c, row));
    return s;
  }
  void Write(int col, int row, const std::string& text) { PutText(*console, col, row, 0x1E, text); }
  HeadlessBackend* backend;
  std::unique_ptr<Console> console;
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Every wait for a key takes Ctrl-Z itself: the program stops for the shell
// and the wait goes on, so no menu, box or prompt ever sees the key.
TEST(ConsoleKeys, CtrlZStopsAtEveryWaitAndIsNeverReturned) {
  Fixture f;
  f.backend->Push({Ctrl('z'), Char('a'), Ctrl('Z'), Ctrl('z'), key::kEsc});
  EXPECT_EQ(f.console->ReadKey(), Char('a'));
  EXPECT_EQ(f.backend->Stops(), 1);
  EXPECT_EQ(f.console->ReadKey(), key::kEsc);
  EXPECT_EQ(f.backend->Stops(), 3);
}

// Writing text puts a character a cell, a wide one in two cells, and stops
// before a character that would reach past the last column.
TEST(ConsoleText, PutTextTakesCharactersAsTheReaderSeesThem) {
  Fixture f;
  EXPECT_EQ(PutText(*f.console, 1, 1, 0x07, "e\u0301x\u65e5y", 80), 6);
  EXPECT_EQ(CellText(f.console->At(1, 1)), "e\u0301");
  EXPECT_EQ(CellText(f.console->At(2, 1)), "x");
  EXPECT_EQ(f.console->At(3, 1).width, 2);
  EXPECT_EQ(f.console->At(4, 1).width, 0);
  EXPECT_EQ(CellText(f.console->At(4, 1)), "");
  EXPECT_EQ(CellText(f.console->At(5, 1)), "y");
  // A wide character that would straddle the last column is left out.
  EXPECT_EQ(PutText(*f.console, 79, 2, 0x07, "a\u65e5", 80), 80);
  EXPECT_EQ(CellText(f.console->At(80, 2)), " ");
  EXPECT_EQ(TextColumns("a\u65e5\u0301"), 3);
  EXPECT_EQ(FitColumns("ab\u65e5c", 3), "ab");
}

TEST(ConsoleLayout, ViewsDrawAgainOldestFirstAtTheNewHeight) {
  Fixture f;
  Console& con = *f.console;
  std::string calls;
  // This position and the colour below are what each view must start from, whatever the view
  // before it did.
  con.MoveCursor(30, 25);
  con.SetTextAttr(0x4F);
  const LayoutScope bottom(con, [&] {
    calls += "bottom " + std::to_string(con.Rows()) + " at " + std::to_string(con.CursorColumn()) + ";";
    f.Write(1, con.Rows(), "bottom row");
    con.MoveCursor(1, 1);  // moving it leaves the next view's start alone
    con.SetTextAttr(0x07);
  });
  const LayoutScope top(con, [&] {
    calls += "top at " + std::to_string(con.CursorColumn()) + "," + std::to_string(con.CursorRow()) + ";";
    con.MoveCursor(con.CursorColumn(), con.Rows());
  });
  f.Write(1, 3, "stale");
  f.backend->PushResize(30);
  f.backend->Push(Char('k'));
  EXPECT_EQ(con.ReadKey(), Char('k'));
  // The top view still starts at 30,25 although the bottom view moved the cursor to 1,1.
  EXPECT_EQ(calls, "bottom 30 at 30;top at 30,25;");
  EXPECT_EQ(con.Rows(), 30);
  EXPECT_EQ(Trim(f.Row(3)), "");  // the buffer was blank for them
  EXPECT_EQ(Trim(f.Row(30)), "bottom row");
  EXPECT_EQ(con.CursorRow(), 30);  // where the top view put it
  EXPECT_EQ(con.TextAttr(), 0x4F);

  // The other waits follow a resize too; an unchanged size calls nobody.
  calls.clear();
  f.backend->PushResize(26);
  // The back end takes the queued resize here, and with no key behind it the answer is false.
  EXPECT_FALSE(con.KeyWaiting());
  con.Pause(10);
  EXPECT_EQ(calls, "bottom 26 at 30;top at 30,30;");
  con.Pause(10);
  EXPECT_EQ(calls, "bottom 26 at 30;top at 30,30;");
}

TEST(ConsoleLayout, WithoutViewsTheBufferIsLeftToItsOwner) {
  Fixture f;
  f.Write(1, 3, "kept");
  f.backend->PushResize(40);
  f.backend->Push(Char('k'));
  EXPECT_EQ(f.console->ReadKey(), Char('k'));
  EXPECT_EQ(f.console->Rows(), 25);
  EXPECT_EQ(Trim(f.Row(3)), "kept");
  EXPECT_EQ(f.backend->Rows(), 40);
}

// While the display is smaller than 40 x 15 the wait shows why, centred on the
// display, and drops every key; once it is big enough the views draw again.
// On a display too narrow for the notice it takes several rows, none cut.
TEST(ConsoleTooSmall, TheNoticeSaysWhyWholeAndKeysAreDropped) {
  struct Case {
    int rows, columns;
    std::vector<std::string> lines;  // as the display shows them, from the first
    int first_row;
  };
  const Case cases[] = {
      {25, 39, {"The terminal is 39 x 25; the book needs", "at least 40 x 15"}, 12},
      {14, 80, {"The terminal is 80 x 14; the book needs at least 40 x 15"}, 7},
      {10, 120, {"The terminal is 120 x 10; the book needs at least 40 x 15"}, 5},
      {12, 12, {"The terminal", "is 12 x 12;", "the book", "needs at", "least 40 x", "15"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Fixture f;
    Console& con = *f.console;
    int laid_out = 0;
    const LayoutScope view(con, [&] { ++laid_out; });
    f.Write(1, 1, "the book");
    f.backend->PushResize(c.rows, c.columns);
    f.backend->Push({Char('q'), key::kUp});
    EXPECT_THROW(con.ReadKey(), ScriptExhausted);
    EXPECT_EQ(f.backend->Pending(), 0u);
    EXPECT_EQ(laid_out, 0);
    EXPECT_EQ(con.Rows(), c.rows);
    EXPECT_EQ(con.Columns(), c.columns);
    EXPECT_FALSE(con.CursorVisible());
    for (int r = 1; r <= c.rows; ++r) {
      const std::string row = Trim(f.Row(r));
      const int k = r - c.first_row;
      if (k < 0 || k >= int(c.lines.size())) {
        EXPECT_EQ(row, "") << "row " << r;
        continue;
      }
      const std::string& line = c.lines[size_t(k)];
      const int col = 1 + (c.columns - int(line.size())) / 2;
      EXPECT_EQ(row, std::string(size_t(col - 1), ' ') + line) << "row " << r;
    }
  }
}

TEST(ConsoleTooSmall, BigEnoughAgainBringsTheScreenBack) {
  Fixture f;
  Console& con = *f.console;
  con.SetCursorShape(6, 7);
  f.Write(1, 1, "the book");
  // Without a view the old picture comes back; the owner sees the new height.
  f.backend->PushResize(14);
  f.backend->Push(Char('q'));
  f.backend->PushResize(30, 100);
  f.backend->Push(Char('k'));
  EXPECT_EQ(con.ReadKey(), Char('k'));
  EXPECT_EQ(con.Rows(), 25);
  EXPECT_EQ(Trim(f.Row(1)), "the book");
  EXPECT_TRUE(con.CursorVisible());

  // With a view it is drawn once, at the size the display ended with.
  std::vector<int> heights;
  const LayoutScope view(con, [&] { heights.push_back(con.Rows()); });
  f.backend->PushResize(25, 30);
  f.backend->Push(Char('q'));
  f.backend->PushResize(12, 90);
  f.backend->PushResize(20, 50);
  f.backend->Push(Char('k'));
  EXPECT_EQ(con.ReadKey(), Char('k'));
  EXPECT_EQ(heights, std::vector<int>{20});
  EXPECT_EQ(con.Rows(), 20);
  EXPECT_EQ(con.Columns(), 50);
  EXPECT_TRUE(con.CursorVisible());
}

}  // namespace
}  // namespace bindery
