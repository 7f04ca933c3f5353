#include "menus/info_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_loop.h"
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
