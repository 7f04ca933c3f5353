#include "menus/info_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_loop.h"
#include "screen/windows.h"
#include "tests/book_sizes.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TestReader;

std::vector<Cell> Snapshot(const Console& c) {
  std::vector<Cell> cells;
  for (int row = 1; row <= c.Rows(); ++row)
    for (int col = 1; col <= kScreenColumns; ++col) cells.push_back(c.At(col, row));
  return cells;
}

RawBook InfoBook(int count) {
  RawBook rb;
  rb.lines = testing::NumberedLines(100);
  for (int i = 1; i <= count; ++i) rb.info_lines.push_back("Info line " + std::to_string(i));
  return rb;
}

TEST(InfoBoxTest, ShowsTheLinesCentredAndPutsTheScreenBack) {
  TestReader t(InfoBook(8).Build());
  Reader& r = t.r();
  DrawBars(r);
  Redraw(r);
  r.nav.auto_scroll = true;
  EXPECT_THROW(InfoBox(r), ScriptExhausted);  // stops while the box is open
  for (int i = 1; i <= 8; ++i) {
    const std::string line = "Info line " + std::to_string(i);
    const size_t col = size_t(10 + (61 - int(line.size())) / 2);
    EXPECT_EQ(t.Row(i + 7).substr(col - 1, line.size()), line) << i;
    EXPECT_EQ(t.Attr(int(col), i + 7), 0x1F);
  }
  for (int row : {7, 16, 19}) EXPECT_EQ(t.Row(row).substr(10, 60), std::string(60, ' ')) << row;
  EXPECT_FALSE(r.nav.auto_scroll);

  // Closing: Q closes the box and is not passed on to the loop.
  TestReader u(InfoBook(8).Build());
  DrawBars(u.r());
  Redraw(u.r());
  const std::vector<Cell> under = Snapshot(*u.console);
  u.backend->Push(Char('q'));
  EXPECT_TRUE(HandleKey(u.r(), Char('i')));
  EXPECT_EQ(u.backend->Pending(), 0u);
  EXPECT_EQ(Snapshot(*u.console), under);
  EXPECT_EQ(u.r().con().TextAttr(), u.r().colours.normal);

  // The wheel leaves the box open (and the text where it was); a click
  // closes it, and does nothing more.
  TestReader m(InfoBook(8).Build());
  DrawBars(m.r());
  Redraw(m.r());
  const std::vector<Cell> text = Snapshot(*m.console);
  m.backend->Push({Wheel(false, 40, 10), Wheel(true, 40, 10), MousePress(mouse_button::kLeft, 40, 10)});
  EXPECT_TRUE(HandleKey(m.r(), Char('i')));
  EXPECT_EQ(m.backend->Pending(), 0u);  // the box took all three
  EXPECT_EQ(m.r().view.top_line, 1);
  EXPECT_EQ(Snapshot(*m.console), text);
}

// A Unicode book's info lines are measured in columns; the box widens for
// the widest, evenly, up to the screen's edges, and puts the screen back.
TEST(InfoBoxTest, WidensForLongLinesOfAUnicodeBook) {
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "情";  // 60 columns
  struct Case {
    std::vector<std::string> lines;
    int left, right;  // the box's columns, the frame one column inside them
  };
  const Case cases[] = {
      {{"Zażółć gęślą jaźń", wide}, 8, 72},               // fits the box as it was
      {{"Autor: Jagiełło", wide + "0123456789"}, 4, 77},   // 70 columns
      {{wide + "0123456789012345", "é"}, 1, 80},           // 76: the whole width
      {{wide + "01234567890123456789", "é"}, 1, 80},       // 80, cut to 76
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    RawBook rb = InfoBook(0);
    rb.layout = ImageLayout::kUnicode;
    rb.info_lines = c.lines;
    TestReader t(rb.Build());
    Reader& r = t.r();
    DrawBars(r);
    Redraw(r);
    const std::vector<Cell> under = Snapshot(*t.console);
    EXPECT_THROW(InfoBox(r), ScriptExhausted);
    EXPECT_EQ(t.console->At(c.left + 1, 6).ch, U'┌');
    EXPECT_EQ(t.console->At(c.right - 1, 20).ch, U'┘');
    EXPECT_EQ(t.console->At(c.left, 6).ch, U' ');
    EXPECT_EQ(t.console->At(c.left, 6).attr, 0x1F);
    if (c.left > 1) {
      EXPECT_NE(t.console->At(c.left - 1, 6).attr, 0x1F);
    }
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const std::string line(FitColumns(c.lines[i], 76));
      const int inner = c.right - c.left - 3;  // columns inside the frame
      const int col = c.left + 2 + (inner - TextColumns(line)) / 2;
      std::string shown;
      for (int x = col, end = col + TextColumns(line); x < end; ++x) AppendCellText(shown, t.console->At(x, 8 + int(i)));
      EXPECT_EQ(shown, line) << i;
    }
    // The key closes it and the screen under it is back.
    CloseWindow(r.screen);
    EXPECT_EQ(Snapshot(*t.console), under);
  }
}

TEST(InfoBoxTest, ShowsTheLettersOfAClassicBook) {
  RawBook rb = InfoBook(0);
  rb.info_lines = {"Caf\x82 cr\x8Ame"};  // code page 437
  TestReader t(rb.Build());
  EXPECT_THROW(InfoBox(t.r()), ScriptExhausted);
  EXPECT_EQ(t.Row(8).substr(34, 10), "Caf\x82 cr\x8Ame");
}

TEST(InfoBoxTest, MonochromeAndEmpty) {
  TestReader t(InfoBook(0).Build(), 25, false);
  EXPECT_THROW(InfoBox(t.r()), ScriptExhausted);  // an empty box still waits
  EXPECT_EQ(t.Attr(40, 10), 0x07);
  EXPECT_EQ(t.Row(10).substr(10, 60), std::string(60, ' '));
}

// The info lines live in the header, which each layout keeps in its own
// place: the box shows all ten over the end of a book of either.
class InfoBoxSizeTest : public ::testing::TestWithParam<testing::BookSize> {};

TEST_P(InfoBoxSizeTest, ShowsEveryInfoLineOverTheEndOfTheBook) {
  RawBook rb = testing::NumberedBook(GetParam());
  for (int i = 1; i <= kMaxInfoLines; ++i) rb.info_lines.push_back("About the book, line " + std::to_string(i));
  TestReader t(rb.Build());
  Session& r = t.r();
  HandleKey(r, key::kEnd);
  EXPECT_THROW(HandleKey(r, Char('I')), ScriptExhausted);  // stops while the box is open
  for (int i = 1; i <= kMaxInfoLines; ++i) {
    const std::string line = "About the book, line " + std::to_string(i);
    const size_t col = size_t(10 + (61 - int(line.size())) / 2);
    EXPECT_EQ(t.Row(i + 7).substr(col - 1, line.size()), line) << i;
  }
  const std::string last = "Line " + std::to_string(GetParam().lines);
  EXPECT_EQ(t.Row(24).substr(8, last.size() + 1), last + " ");
}

INSTANTIATE_TEST_SUITE_P(BookSizes, InfoBoxSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
