// Links in the text view: choosing them with > and <, following one with
// Enter and coming back with Backspace, a note in its box, an address shown
// and not opened, and Enter's search where no link is chosen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "menus/note_box.h"
#include "tests/test_reader.h"
#include "viewer/links.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TestReader;

// A console that lets the test look at the screen each time the reader
// waits for a key (a box open, a message shown).
struct Watched : HeadlessBackend {
  using HeadlessBackend::HeadlessBackend;
  std::function<void()> on_wait;
  Key ReadKey() override {
    if (on_wait) on_wait();
    return HeadlessBackend::ReadKey();
  }
};
using WatchedReader = testing::BasicTestReader<Watched>;

void Press(Session& r, std::initializer_list<Key> keys) {
  for (Key k : keys) HandleKey(r, k);
}

// 60 lines; line 3 links to line 40, line 5 holds a note reference to the
// note on lines 50 and 51 and an address, line 45 links back to line 1.
// Bytes count from the kind byte 'T': "see here" starts at byte 5.
RawBook LinkedBook() {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.left_margin = 0;
  rb.lines = testing::NumberedLines(60);
  rb.lines[2] = "See here for more.";           // line 3: "here" is bytes 5..9
  rb.lines[4] = "A claim[1] and the site.";     // line 5: "[1]" 8..11, "site" 20..24
  rb.lines[44] = "Back to the start.";          // line 45: "the start" 9..18
  rb.lines[49] = "[1] The note, which runs";   // line 50
  rb.lines[50] = "over two lines.";            // line 51
  rb.lines[51] = "";
  rb.links = {
      {UnicodeLink::kInside, 3, 5, 9, 40, 0, ""},
      {UnicodeLink::kNote, 5, 8, 11, 50, 0, ""},
      {UnicodeLink::kOutside, 5, 20, 24, 0, 0, "https://example.org/"},
      {UnicodeLink::kInside, 45, 9, 18, 1, 0, ""},
  };
  return rb;
}

int Column(const TestReader& t, int row, const std::string& text) {
  return int(t.RowText(row).find(text)) + 1;
}

TEST(LinksTest, LinksAreDrawnApartAndTheChosenOneInTheHitColour) {
  TestReader t(LinkedBook().Build());
  Session& r = t.r();
  LayOutTextView(r);
  const int here = Column(t, 4, "here");
  EXPECT_EQ(t.Attr(here, 4), r.colours.emphasis3);
  EXPECT_EQ(t.Attr(here + 3, 4), r.colours.emphasis3);
  EXPECT_EQ(t.Attr(here + 4, 4), r.colours.normal);  // the blank after it
  EXPECT_EQ(t.Attr(here - 1, 4), r.colours.normal);
  Press(r, {Char('>')});
  EXPECT_EQ(t.Attr(here, 4), r.colours.hit);
  EXPECT_EQ(t.Attr(Column(t, 6, "[1]"), 6), r.colours.emphasis3);
  // The link at a cell is the one drawn there.
  EXPECT_EQ(LinkAt(r, 4, here + 2), 0);
  EXPECT_EQ(LinkAt(r, 6, Column(t, 6, "site")), 2);
  EXPECT_EQ(LinkAt(r, 6, Column(t, 6, "site") - 1), -1);
  EXPECT_EQ(LinkAt(r, 1, here), -1);
}

TEST(LinksTest, TheKeysStepThroughTheLinksOnTheScreenInTurn) {
  TestReader t(LinkedBook().Build());
  Session& r = t.r();
  LayOutTextView(r);
  // Lines 1 to 23 are shown: three links, in the order of the text, round.
  std::vector<int> chosen;
  for (int i = 0; i < 4; ++i) {
    Press(r, {Char('>')});
    chosen.push_back(ChosenLink(r));
  }
  EXPECT_EQ(chosen, (std::vector<int>{0, 1, 2, 0}));
  Press(r, {Char('<')});
  EXPECT_EQ(ChosenLink(r), 2);
  // A link that scrolled out of sight is chosen no more.
  Press(r, {key::kPgDn});
  EXPECT_EQ(ChosenLink(r), -1);
  Press(r, {Char('<')});
  EXPECT_EQ(ChosenLink(r), 3);
}

TEST(LinksTest, FollowingALinkMovesAndBackspaceReturnsToTheSameTopLine) {
  TestReader t(LinkedBook().Build());
  Session& r = t.r();
  SetTopLine(r, 2);
  LayOutTextView(r);
  r.view.h_offset = 2;
  Press(r, {Char('>'), key::kEnter});
  EXPECT_EQ(r.view.top_line, 40);
  EXPECT_NE(t.RowText(2).find("e 40"), std::string::npos) << t.RowText(2);
  // Back returns to the very place left, and back again to where it was.
  Press(r, {key::kBackspace});
  EXPECT_EQ(r.view.top_line, 2);
  EXPECT_EQ(r.view.h_offset, 2);
  EXPECT_NE(t.RowText(3).find(" here for more."), std::string::npos) << t.RowText(3);
  Press(r, {key::kBackspace});
  EXPECT_EQ(r.view.top_line, 40);
  // From there, the link back to the start.
  SetTopLine(r, 30);
  Redraw(r);
  Press(r, {Char('>'), key::kEnter});
  EXPECT_EQ(r.view.top_line, 1);
}

TEST(LinksTest, ANoteOpensInABoxOverTheTextAndEscClosesItWhereItWas) {
  WatchedReader t(LinkedBook().Build());
  Session& r = t.r();
  LayOutTextView(r);
  EXPECT_EQ(NoteLines(r, 50), (std::vector<std::string>{"[1] The note, which runs", "over two lines."}));
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(t.RowText(row));
  Press(r, {Char('>'), Char('>')});
  // The box shows the note while Enter waits; Esc closes it.
  std::vector<std::string> shown;
  t.backend->Push(key::kDown);  // a note that fits does not scroll
  t.backend->Push(key::kEsc);
  bool seen = false;
  t.backend->on_wait = [&] {
    if (seen) return;
    seen = true;
    for (int row = 1; row <= 25; ++row) shown.push_back(t.RowText(row));
  };
  Press(r, {key::kEnter});
  std::string box;
  for (const std::string& row : shown) box += row + "\n";
  EXPECT_NE(box.find("[1] The note, which runs"), std::string::npos) << box;
  EXPECT_NE(box.find("over two lines."), std::string::npos) << box;
  EXPECT_EQ(r.view.top_line, 1);
  Press(r, {Char('<'), Char('<')});  // nothing chosen is left drawn in the hit colour
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.RowText(row), before[size_t(row - 1)]) << row;
}

TEST(LinksTest, AnAddressIsShownAndEnterWithoutALinkFindsAgain) {
  WatchedReader t(LinkedBook().Build());
  Session& r = t.r();
  LayOutTextView(r);
  std::string status;
  t.backend->Push(Char('x'));
  t.backend->on_wait = [&] { status = t.RowText(25); };
  Press(r, {Char('<'), key::kEnter});
  EXPECT_NE(status.find("Outside the book: https://example.org/"), std::string::npos) << status;
  EXPECT_EQ(r.view.top_line, 1);

  // With no link on the screen, Enter repeats the search.
  RawBook plain;
  plain.layout = ImageLayout::kUnicode;
  plain.lines = testing::NumberedLines(60);
  TestReader u(plain.Build());
  Session& s = u.r();
  LayOutTextView(s);
  u.backend->PushText("Line 5");
  u.backend->Push({key::kEnter, Char('G')});
  Press(s, {Char('F')});
  const int first = s.view.top_line;
  Press(s, {key::kEnter});
  const int second = s.view.top_line;
  EXPECT_GT(second, first);
  Press(s, {Char('R')});
  EXPECT_GT(s.view.top_line, second);
}

TEST(LinksTest, ALinkWrappedOverTwoLinesIsChosenWhole) {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.left_margin = 0;
  rb.lines = testing::NumberedLines(30);
  rb.lines[1] = "Words of a long";  // line 2: "a long" 10..16
  rb.lines[2] = "link, and more.";  // line 3: "link" 1..5
  rb.lines[3] = "Then another.";    // line 4: "another" 6..13
  rb.links = {
      {UnicodeLink::kInside, 2, 10, 16, 20, 0, ""},
      {UnicodeLink::kInside, 3, 1, 5, 20, 0, ""},
      {UnicodeLink::kInside, 4, 6, 13, 25, 0, ""},
  };
  TestReader t(rb.Build());
  Session& r = t.r();
  LayOutTextView(r);
  Press(r, {Char('<')});
  EXPECT_EQ(ChosenLink(r), 2);
  Press(r, {Char('<')});
  EXPECT_EQ(ChosenLink(r), 0);  // the first half, never the second
  EXPECT_EQ(t.Attr(Column(t, 3, "a long"), 3), r.colours.hit);
  EXPECT_EQ(t.Attr(1, 4), r.colours.hit);  // "link" on the next row
  EXPECT_EQ(t.Attr(Column(t, 5, "another"), 5), r.colours.emphasis3);
  Press(r, {Char('>')});
  EXPECT_EQ(ChosenLink(r), 2);
  EXPECT_EQ(t.Attr(1, 4), r.colours.emphasis3);
  Press(r, {key::kEnter});
  EXPECT_EQ(r.view.top_line, 25);
}

TEST(LinksTest, ACodePageBookHasNoLinks) {
  RawBook rb;
  rb.lines = testing::NumberedLines(30);
  TestReader t(rb.Build());
  Session& r = t.r();
  LayOutTextView(r);
  Press(r, {Char('>'), key::kEnter});
  EXPECT_TRUE(BookLinks(r).empty());
  EXPECT_EQ(r.view.top_line, 1);
}

}  // namespace
}  // namespace bindery
