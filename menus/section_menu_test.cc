#include "menus/section_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/key_loop.h"
#include "app/startup.h"
#include "tests/book_sizes.h"
#include "tests/menu_test_books.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"
#include "viewer/session.h"

namespace bindery {
namespace {

using testing::BookWithSections;
using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

struct SectionMenuTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;
  Session& Make(const RawBook& rb, bool colour = true) {
    t = std::make_unique<TestReader>(rb.Build(), 25, colour);
    t->r().startup.config_path = dir.File("book.CFG");
    PadSectionNames(t->r(), t->r().menu);
    return t->r();
  }
  void Open(std::initializer_list<Key> keys) {
    t->backend->Push(keys);
    SectionMenu(t->r(), t->r().menu);
  }
};

TEST_F(SectionMenuTest, ColourSetsAndBannerShadingByStyle) {
  struct Case {
    int style;
    bool colour;
    uint8_t normal, highlight;
    uint8_t at_col_1, at_col_12, at_col_20;  // shading of the band's left part
    int style_after;
  } cases[] = {
      {2, true, 0x07, 0x30, 176, 177, 219, 2},
      {20, true, 0x9F, 0xF0, 176, 176, 176, 20},
      {41, true, 0x1F, 0x30, 219, 219, 219, 41},  // set 1: the book's own menu colours
      {51, true, 0x1F, 0x30, 176, 177, 219, 1},   // rewritten to 1 in the header
      {9, true, 0x9F, 0x0F, 176, 177, 219, 9},
      {35, true, 0x2F, 0x02, 178, 178, 178, 35},  // white on green, green on black
      {0, true, 0x9F, 0xF0, 176, 177, 219, 0},    // units digit 0 is set 10
      {51, false, 0x0F, 0x70, 219, 219, 219, 51}, // monochrome keeps the style
      {2, false, 0x0F, 0x70, 176, 177, 219, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.colour ? " colour" : " mono"));
    RawBook rb = BookWithSections(6);
    rb.menu_style = c.style;
    rb.banner_lines = {"A Banner"};
    Session& r = Make(rb, c.colour);
    EXPECT_THROW(Open({}), ScriptExhausted);
    EXPECT_EQ(r.book.MenuStyle(), c.style_after);
    EXPECT_EQ(t->Attr(40, 20), c.normal);      // the cleared screen
    EXPECT_EQ(t->Attr(37, 11), c.highlight);   // section 1, selected
    EXPECT_EQ(t->Attr(37, 12), c.normal);
    const std::string band = t->Row(1);
    EXPECT_EQ(uint8_t(band[0]), c.at_col_1);
    EXPECT_EQ(uint8_t(band[11]), c.at_col_12);
    EXPECT_EQ(uint8_t(band[19]), c.at_col_20);
    EXPECT_EQ(band.substr(20, 41), std::string(41, char(223)));
    EXPECT_EQ(uint8_t(band[61]), c.at_col_20);
    EXPECT_EQ(uint8_t(band[79]), c.at_col_1);
    EXPECT_EQ(t->Row(2).substr(20, 41), std::string(16, ' ') + "A Banner" + std::string(17, ' '));
    EXPECT_EQ(t->Attr(37, 2), (c.normal & 0xF0) | 14);  // banner text in yellow
    EXPECT_EQ(t->Attr(30, 2), c.normal);
    EXPECT_EQ(t->Row(3).substr(20, 41), std::string(41, char(220)));
    EXPECT_EQ(uint8_t(t->Row(4)[0]), 179);  // the frame goes on below the band
  }
}

TEST_F(SectionMenuTest, EnterMovesTheViewToTheSection) {
  // Sections start at lines 5, 10, .. 30; the menu opens on the one that
  // holds the top line (the first while no section has started).
  struct Case {
    int top_before;
    std::initializer_list<Key> keys;
    int top_after;
  } cases[] = {
      {1, {key::kDown, key::kDown, key::kEnter}, 15},
      {17, {key::kEnter}, 15},  // the section already shown
      {17, {key::kDown, key::kDown, key::kEnter}, 25},
      {300, {key::kEnter}, 30},
      {300, {key::kHome, key::kEnter}, 5},  // section 1 need not start at line 1
      {200, {key::kEnd, key::kEnter}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top_before);
    Session& r = Make(BookWithSections(6));
    r.view.top_line = c.top_before;
    Open(c.keys);
    EXPECT_EQ(r.prompt_exit_key, Key{});
    EXPECT_EQ(r.view.top_line, c.top_after);
    EXPECT_EQ(t->Row(2), "        Line " + std::to_string(c.top_after) +
                             std::string(67 - std::to_string(c.top_after).size(), ' '));
    EXPECT_EQ(t->Row(1).substr(0, 9), "Test Book");
    EXPECT_EQ(t->Row(25).substr(0, 4), " L: ");
  }
}

TEST_F(SectionMenuTest, CancelRedrawsTheViewWhereItWas) {
  Session& r = Make(BookWithSections(6));
  r.view.top_line = 37;
  r.view.h_offset = 3;
  Open({key::kDown, Char('C')});  // from section 6, which holds line 37
  EXPECT_EQ(r.prompt_exit_key, key::kEsc);
  EXPECT_EQ(r.menu.selection, 1);
  EXPECT_EQ(r.view.top_line, 37);
  EXPECT_EQ(t->Row(2).substr(0, 13), "\xAE    Line 37 ");
  EXPECT_EQ(t->Row(25).substr(0, 4), " L: ");
  // The next opening, the view where it was, starts on the section the bar
  // was left on.
  Open({key::kDown, Char('C')});
  EXPECT_EQ(r.menu.selection, 2);
  Open({key::kEnter});
  EXPECT_EQ(r.view.top_line, 10);
  // Once the view has moved, on the section it shows.
  HandleKey(r, key::kPgDn);
  EXPECT_EQ(r.view.top_line, 32);
  Open({key::kEnter});
  EXPECT_EQ(r.view.top_line, 30);
}

TEST_F(SectionMenuTest, LiveBlockFollowsTheJump) {
  Session& r = Make(BookWithSections(6));
  r.mark = MarkedBlock{true, true, 3, 3, 25};
  Open({key::kEnd, key::kEnter});
  EXPECT_EQ(r.mark.block_first, 3);
  EXPECT_EQ(r.mark.block_last, 30 + 22);
}

TEST_F(SectionMenuTest, SectionWithoutAStartLeavesTheView) {
  RawBook rb = BookWithSections(6);
  Session& r = Make(rb);
  r.book.SetU8(hdr::kSectionStartCount, 4);  // names for six, starts for four
  r.view.top_line = 50;
  Open({key::kEnd, key::kEnter});
  EXPECT_EQ(r.view.top_line, 50);
  r.book.SetU8(hdr::kSectionStartCount, 6);
  r.book.SetU16(hdr::kSectionStartsBase + 2 * 6, 0);
  Open({key::kEnter});
  EXPECT_EQ(r.view.top_line, 50);
  Open({key::kUp, key::kEnter});
  EXPECT_EQ(r.view.top_line, 25);
}

// Sections spread over books of each layout, the last near the end of the
// largest: the menu lists them all and takes the view to any of them.
class SectionMenuSizeTest : public SectionMenuTest, public ::testing::WithParamInterface<testing::BookSize> {};

TEST_P(SectionMenuSizeTest, ListsEverySectionAndGoesToTheFarthest) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  const int count = 20;
  auto start = [&](int k) { return k == count ? lines - 5 : 1 + (k - 1) * (lines / count); };
  for (int k = 1; k <= count; ++k) rb.sections.push_back({"Chapter " + std::to_string(k), start(k)});
  Make(rb);
  EXPECT_THROW(Open({}), ScriptExhausted);  // the menu waits for a key
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += t->Row(row);
  for (int k = 1; k <= count; ++k)
    EXPECT_NE(shown.find("Chapter " + std::to_string(k) + " "), std::string::npos) << k;

  Make(rb);
  Open({key::kEnd, key::kEnter});
  EXPECT_EQ(t->r().view.top_line, lines - 5);
  EXPECT_EQ(t->Row(2).substr(0, 13), "        Line ");
  EXPECT_EQ(t->Row(2).substr(13).find(std::to_string(lines - 5) + " "), 0u);
  EXPECT_EQ(t->Row(25).substr(0, 8 + std::to_string(lines).size()), " L:" + std::to_string(lines) + " 100%");
  Open({key::kUp, key::kEnter});
  EXPECT_EQ(t->r().view.top_line, start(count - 1));
}

INSTANTIATE_TEST_SUITE_P(BookSizes, SectionMenuSizeTest, ::testing::ValuesIn(testing::kBookSizes),
                         testing::BookSizeName);

}  // namespace
}  // namespace bindery

namespace bindery {
namespace {

// A Unicode book of more sections than a byte counts, spread over more lines
// than sixteen bits count: the long list opens on the section being read,
// scrolls to any of them and takes the view there.
TEST_F(SectionMenuTest, TheLongListReachesEverySectionOfALongBook) {
  const int lines = 123456, count = 300;
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.lines = testing::NumberedLines(lines);
  auto start = [&](int k) { return k == count ? lines - 5 : 1 + (k - 1) * (lines / count); };
  for (int k = 1; k <= count; ++k) {
    rb.sections.push_back({testing::NameOfSection(k), start(k)});
    rb.section_levels.push_back(testing::LevelOfSection(k));
  }
  Session& r = Make(rb);
  auto highlighted = [&] {
    for (int row = 3; row <= 23; ++row)
      if (t->Attr(40, row) == 0x30) return t->RowText(row);
    return std::string();
  };

  // From the start, the first section; End and Enter: the last, near the end.
  EXPECT_THROW(Open({}), ScriptExhausted);
  EXPECT_NE(highlighted().find(testing::NameOfSection(1)), std::string::npos);
  Open({key::kEnd, key::kEnter});
  EXPECT_EQ(r.view.top_line, lines - 5);
  EXPECT_NE(t->RowText(1).find("§-" + testing::NameOfSection(count)), std::string::npos) << t->RowText(1);

  // Far into the book, the menu opens on the section being read; pages down
  // from there reach one 42 sections on.
  SetTopLine(r, start(255) + 7);
  EXPECT_THROW(Open({}), ScriptExhausted);
  EXPECT_EQ(r.menu.selection, 255);
  EXPECT_NE(highlighted().find(testing::NameOfSection(255)), std::string::npos);
  Open({key::kPgDn, key::kPgDn, key::kEnter});
  EXPECT_EQ(r.menu.selection, 297);
  EXPECT_EQ(r.view.top_line, start(297));
  EXPECT_EQ(t->RowText(2), "        Line " + std::to_string(start(297)) +
                               std::string(67 - std::to_string(start(297)).size(), ' '));
  Open({key::kHome, key::kEnter});
  EXPECT_EQ(r.view.top_line, 1);
}

}  // namespace
}  // namespace bindery
