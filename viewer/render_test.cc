#include "viewer/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/test_reader.h"
#include "viewer/dialogue.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TestReader;

constexpr uint8_t kNormal = 0x07, kEmph1 = 0x0E, kEmph2 = 0x0A, kBar = 0x70;

// A row is compared over its full 80 columns, so the expected text is filled with blanks and
// leftovers to its right make a test fail. A string longer than 80 would be cut here without
// notice.
std::string Pad(std::string s) {
  s.resize(80, ' ');
  return s;
}

// A reader on scheme 0 colours, without start-up, showing `lines`.
struct Fixture {
  explicit Fixture(RawBook rb, int rows = 25) : t(rb.Build(), rows) {}
  Session& r() { return t.r(); }
  TestReader t;
};

// The default margin of 8 puts the first character of a text line in column 9; tests that count
// columns from 1 pass 0.
RawBook OneLine(std::string bytes, int margin = 8) {
  RawBook rb;
  rb.lines = {std::move(bytes)};
  rb.left_margin = margin;
  rb.dictionary = {"the", "abcdef"};  // bytes 0x7F and 0x80
  return rb;
}

// bytes is a std::string because stored lines may contain zero bytes. Such cases must give the
// length explicitly, or the literal would end at its first zero.
struct RenderCase {
  const char* name;
  std::string bytes;
  int margin;
  int h_offset;
  std::string row;  // expected characters of the row
};

TEST(RenderLineTest, DrawsStoredBytes) {
  const std::string k81(81, 'x'), k82(82, 'x');
  const std::vector<RenderCase> cases = {
      {"margin", "Hello", 8, 0, Pad("        Hello")},
      {"no margin", "Hello", 0, 0, Pad("Hello")},
      {"tab is eight blanks", "a\tb", 0, 0, Pad("a        b")},
      {"dictionary word", "\x7F end", 0, 0, Pad("the end")},
      {"verbatim line keeps high bytes", "\x01\xC4\x7F", 0, 0, Pad("\xC4\x7F")},
      // Only a first byte starts a run line: as the decoded text does.
      {"verbatim line starting with the run byte", "\x01\x1B*y", 0, 0, Pad("\x1B*y")},
      {"colour codes take no column", "a\x06" "b\x05" "c\x10" "d\x11", 0, 0, Pad("abcd")},
      {"page break is invisible, form feed a blank", "a~b\x0C" "c", 0, 0, Pad("ab c")},
      {"screen-only marker hidden", "-C-Shown", 0, 0, Pad("Shown")},
      {"program reference hidden", "[X prog -P]Run it", 0, 0, Pad("Run it")},
      {"program marker without bracket hides the rest", "[X prog", 0, 0, Pad("")},
      {"one column too wide loses its last character", k81, 0, 0, std::string(80, 'x')},
      {"wider still gets the continuation mark", k82, 0, 0, std::string(79, 'x') + "\xAF"},
      {"word across the edge is cut and marked", std::string(77, 'x') + "\x80", 0, 0,
       std::string(77, 'x') + "ab\xAF"},
      {"word ending exactly at the edge", std::string(77, 'x') + "\x7F", 0, 0, std::string(77, 'x') + "the"},
      {"offset shifts and marks the row", "abcdefghij", 0, 3, Pad("\xAE" "efghij")},
      {"offset inside the margin", "abc", 8, 3, Pad("\xAE    abc")},
      {"line ending before the offset", "abc", 0, 10, Pad("\xAE")},
      {"tab across the left edge shows blanks", "\tabc", 0, 4, Pad("\xAE   abc")},
      {"word across the left edge shows its tail", "\x80xyz", 0, 3, Pad("\xAE" "efxyz")},
      {"word across the left edge after the margin", "ab\x7Fz", 8, 11, Pad("\xAE" "ez")},
      {"unattributed run line", std::string("\x00*\x05", 3), 8, 0, Pad("*****")},
      {"run line escape value", std::string("\x00=\x00\x00" "2", 5), 8, 0, Pad("==========")},
      {"run element across the left edge", std::string("\x00-\x05+\x02", 5), 0, 3, Pad("\xAE-++")},
  };
  for (const RenderCase& c : cases) {
    Fixture f(OneLine(c.bytes, c.margin));
    f.r().view.h_offset = uint8_t(c.h_offset);
    RenderLine(f.r(), 1, 2);
    EXPECT_EQ(f.t.Row(2), c.row) << c.name;
  }
}

// The codes take no column, so a, b, c and d land in columns 1 to 4. Byte \x06 turns the first
// emphasis on, \x05 returns to normal and \x10 turns the second on.
TEST(RenderLineTest, ColourCodesSetTheAttribute) {
  Fixture f(OneLine("a\x06" "b\x05" "c\x10" "d", 0));
  RenderLine(f.r(), 1, 2);
  EXPECT_EQ(f.t.Attr(1, 2), kNormal);
  EXPECT_EQ(f.t.Attr(2, 2), kEmph1);
  EXPECT_EQ(f.t.Attr(3, 2), kNormal);
  EXPECT_EQ(f.t.Attr(4, 2), kEmph2);
  // The emphasis still on at the end of the line colours the padding.
  EXPECT_EQ(f.t.Attr(80, 2), kEmph2);
}

// The code stands before the first visible column, so the visible "ef" stays in the normal
// attribute although \x06 precedes it in the stored line.
TEST(RenderLineTest, ColourCodeHiddenByTheOffsetIsNotApplied) {
  Fixture f(OneLine("\x06" "abcdef", 0));
  f.r().view.h_offset = 3;
  RenderLine(f.r(), 1, 2);
  EXPECT_EQ(f.t.Row(2), Pad("\xAE" "ef"));
  EXPECT_EQ(f.t.Attr(2, 2), kNormal);
}

TEST(RenderLineTest, MarkedLinesAreAllInMarkAttr) {
  RawBook rb = OneLine("a\x06" "b", 0);
  rb.lines.push_back(std::string("\x1B\x1F*\x03", 4));
  Fixture f(rb);
  f.r().colours.mark = 0x5F;
  f.r().mark = MarkedBlock{true, false, 1, 1, 2};
  RenderLine(f.r(), 1, 2);
  RenderLine(f.r(), 2, 3);
  for (int col : {1, 2, 80}) {
    EXPECT_EQ(f.t.Attr(col, 2), 0x5F) << col;
    EXPECT_EQ(f.t.Attr(col, 3), 0x5F) << col;
  }
  EXPECT_EQ(f.t.Row(3), Pad("***"));
}

// The bytes stand for two '*' in 0x1F and three '#' in 0x4E. Offset 1 hides the first '*' and the
// mark \xAE covers the second, so the '#' run fills columns 2 to 4.
TEST(RenderLineTest, AttributedRunLineUsesItsOwnAttributes) {
  Fixture f(OneLine(std::string("\x1B\x1F*\x02\x4E#\x03", 7), 8));
  f.r().view.h_offset = 1;
  RenderLine(f.r(), 1, 2);
  // Run lines ignore the margin; the offset hides one column.
  EXPECT_EQ(f.t.Row(2), Pad("\xAE###"));
  EXPECT_EQ(f.t.Attr(2, 2), 0x4E);
  // Column 5 is the first one after the runs: the padding goes back to the normal attribute,
  // whereas on a text line an emphasis still on colours it.
  EXPECT_EQ(f.t.Attr(5, 2), kNormal);
}

// The first run is 100 columns (\x64) of '=', so it fills the row alone. Column 80 keeps its '=',
// where a text line of 82 columns would show \xAF.
TEST(RenderLineTest, LongRunLineIsClippedWithoutMark) {
  Fixture f(OneLine(std::string("\x00=\x64\x00+\x05", 6), 0));
  RenderLine(f.r(), 1, 2);
  EXPECT_EQ(f.t.Row(2), std::string(80, '='));
}

TEST(RenderLineTest, RowsPastTheEndAreBlankWithoutMarks) {
  RawBook rb = OneLine("abc");
  rb.backdrop = {"backdrop"};
  Fixture f(rb);
  f.r().view.h_offset = 5;
  f.r().mark = MarkedBlock{true, false, 1, 1, 5};
  RenderLine(f.r(), 2, 3);
  EXPECT_EQ(f.t.Row(3), Pad(""));
  // The menu may draw the backdrop lines stored after the book.
  f.r().view.h_offset = 0;
  f.r().draw_past_end = true;
  RenderLine(f.r(), 2, 3);
  EXPECT_EQ(f.t.Row(3), Pad("        backdrop"));
}

// The key hint depends on two things: a book with sections offers <M>enu, and only then does a
// help file add F1; without sections <H>elp shows either way. The output keys fill 19 columns
// whatever the level, blanks included, so <Q>uit stays in place.
TEST(BarsTest, TitleAndStatusRows) {
  struct BarCase {
    int sections;
    bool help;
    int output_level;
    std::string hint;
    std::string output;
  };
  const std::vector<BarCase> cases = {
      {0, false, 0, " <H>elp, <I>nfo ", "                   "},
      {2, false, 1, "<M>enu, <I>nfo ", "<P>rint,           "},
      {2, true, 2, " F1, <M>enu, <I>nfo ", "<P>rint, <T>o file,"},
      {0, true, 3, " <H>elp, <I>nfo ", "<P>rint, <T>o file,"},
      {0, false, 4, " <H>elp, <I>nfo ", "                   "},
  };
  for (const BarCase& c : cases) {
    RawBook rb;
    rb.lines = testing::NumberedLines(100);
    rb.output_level = c.output_level;
    for (int k = 0; k < c.sections; ++k) rb.sections.push_back({"Part", 1 + 50 * k});
    Fixture f(rb);
    f.r().startup.help_found = c.help;
    DrawBars(f.r());
    const std::string title = f.t.Row(1);
    EXPECT_EQ(title.substr(0, 9), "Test Book");
    EXPECT_EQ(title.substr(80 - c.hint.size()), c.hint);
    const std::string status = f.t.Row(25);
    EXPECT_EQ(status, " L:   23  23% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + c.output + " <Q>uit ");
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(f.t.Attr(col, 1), kBar);
      EXPECT_EQ(f.t.Attr(col, 25), kBar);
    }
  }
}

TEST(BarsTest, CounterShowsBottomLineAndPercent) {
  struct CounterCase {
    int lines, rows, top;
    std::string text;  // columns 4..13
  };
  const std::vector<CounterCase> cases = {
      {2955, 25, 1, "   23   1%"},
      {2955, 25, 2934, " 2955 100%"},
      {2955, 50, 100, "  147   5%"},
      {10, 25, 1, "   10 100%"},
      {200, 25, 1, "   23  12%"},  // 11.5 rounds up
      {12000, 25, 10000, "10022  84%"},
      {40, 25, 1, "   23  58%"},    // 57.5, which 23 / 40 in binary fractions misses
      {2300, 25, 1, "   23   1%"},  // 1.0
      {4600, 25, 1, "   23   1%"},  // 0.5
      {4601, 25, 1, "   23   0%"},
  };
  for (const CounterCase& c : cases) {
    RawBook rb;
    rb.lines = std::vector<std::string>(size_t(c.lines), "x");
    Fixture f(rb, c.rows);
    SetTopLine(f.r(), c.top);
    DrawBars(f.r());
    EXPECT_EQ(f.t.Row(c.rows).substr(3, 10), c.text) << c.lines << " " << c.top;
  }
}

// A Unicode book may have more lines than five digits count: each digit
// more takes a blank that only spaced the keys out, and every hint stays.
TEST(BarsTest, StatusRowMakesRoomForLongerLineNumbers) {
  struct Case {
    int lines, output_level;
    std::string at_end;  // the row at the end of the book
  };
  const Case cases[] = {
      {99999, 2, " L:99999 100% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit "},
      {100000, 2, " L:100000 100% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"},
      {100000, 1, " L:100000 100% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint,            <Q>uit"},
      {1000000, 3, " L:1000000 100% \x18/\x19,PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"},
      {1000000, 0, " L:1000000 100% \x18/\x19,PgUp/Dn,Hm,End, <F>ind, <R>epeat,                     <Q>uit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, output level " + std::to_string(c.output_level));
    RawBook rb;
    rb.layout = ImageLayout::kUnicode;
    rb.lines.assign(size_t(c.lines), "");
    rb.output_level = c.output_level;
    Fixture f(rb);
    SetTopLine(f.r(), c.lines - 22);
    DrawBars(f.r());
    EXPECT_EQ(f.t.Row(25), c.at_end);
    // A number of fewer digits stands right-aligned where the longest would.
    SetTopLine(f.r(), 1);
    UpdateCounters(f.r());
    const std::string digits = std::to_string(c.lines);
    EXPECT_EQ(f.t.Row(25).substr(0, 3 + digits.size() + 6),
              " L:" + std::string(digits.size() - 2, ' ') + "23   0% ");
  }
}

// The key hint takes columns 66 to 80 here, which leaves 12 to 65, or 54 columns, for the label.
// "\x15-Opening" is 9 long, so it starts at 12 + 45 / 2 = 34.
TEST(BarsTest, SectionLabelNamesTheSectionOfTheTopLine) {
  RawBook rb;
  rb.lines = testing::NumberedLines(100);
  rb.sections = {{"Opening", 1}, {"Middle", 30}, {"Closing", 60}};
  Fixture f(rb);
  SetTopLine(f.r(), 29);  // the window reaches into "Middle", the top line does not
  DrawBars(f.r());
  const std::string label = "\x15-Opening";
  // Centred between column 12 (title length + 3) and 65 (no help file).
  const int col = 12 + (54 - int(label.size())) / 2;
  EXPECT_EQ(f.t.Row(1).substr(size_t(col - 1), label.size()), label);
  EXPECT_EQ(f.t.Row(1).substr(9, size_t(col - 10)), std::string(size_t(col - 10), ' '));

  SetTopLine(f.r(), 60);
  // Only the counters are updated, not the whole bar, so UpdateCounters itself has to remove the
  // old label.
  UpdateCounters(f.r());
  EXPECT_NE(f.t.Row(1).find("\x15-Closing"), std::string::npos);
  EXPECT_EQ(f.t.Row(1).find("Opening"), std::string::npos);
}

TEST(BarsTest, ALongSectionLabelLeavesNothingBehind) {
  // A label longer than its space covers the key hint; whatever label comes
  // next, the title row must read as if drawn whole.
  for (const bool help : {false, true}) {
    RawBook rb;
    rb.lines = testing::NumberedLines(100);
    rb.title = "Alice's Adventures in Wonderla";
    rb.sections = {{"CHAPTER I. Down the Rabbit-Hole", 1},
                   {"CHAPTER II. The Pool of Tears", 30},
                   {"CHAPTER III. A Caucus-Race and a Long Ta", 60}};
    Fixture f(rb);
    Session& r = f.r();
    r.startup.help_found = help;
    DrawBars(r);
    for (const char key : {'+', '+', '-', '-'}) {
      HandleKey(r, Char(uint8_t(key)));
      const std::string shown = f.t.Row(1);
      DrawBars(r);
      EXPECT_EQ(shown, f.t.Row(1)) << "after " << key << " to line " << r.view.top_line << (help ? " with help" : "");
    }
    EXPECT_EQ(r.view.top_line, 1);
  }
  // Without a help file the short labels leave the whole hint in view.
  RawBook rb;
  rb.lines = testing::NumberedLines(100);
  rb.title = "Alice's Adventures in Wonderla";
  rb.sections = {{"CHAPTER II. The Pool of Tears", 1}, {"CHAPTER III. A Caucus-Race and a Long Ta", 30}};
  Fixture f(rb);
  DrawBars(f.r());
  HandleKey(f.r(), Char('+'));
  HandleKey(f.r(), Char('-'));
  EXPECT_EQ(f.t.Row(1), "Alice's Adventures in Wonderla   \x15-CHAPTER II. The Pool of Tears <M>enu, <I>nfo ");
}

// A Unicode book's title and section names are measured in columns: a wide
// character takes two, and one that would reach past column 80 is left out
// whole rather than cut in half.
TEST(BarsTest, TheTitleRowMeasuresColumns) {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.lines = testing::NumberedLines(100);
  rb.title = "東京物語 — Tōkyō";  // 16 columns
  std::string long_name;
  for (int i = 0; i < 40; ++i) long_name += "長";
  rb.sections = {{"第一章", 1}, {long_name, 50}};
  Fixture f(rb);
  Session& r = f.r();
  DrawBars(r);
  // The label "§-第一章" (8 columns) centred between columns 19 and 65.
  EXPECT_EQ(f.t.RowText(1), rb.title + std::string(21, ' ') + "§-第一章" + std::string(20, ' ') + "<M>enu, <I>nfo ");
  // A label too long for the row starts a blank after the title and ends
  // with the last wide character that fits before column 80.
  HandleKey(r, Char('+'));
  std::string label = "§-";
  for (int i = 0; i < 30; ++i) label += "長";
  EXPECT_EQ(f.t.RowText(1), rb.title + " " + label + " ");
  EXPECT_EQ(f.t.console->At(79, 1).width, 0);
  EXPECT_EQ(f.t.console->At(80, 1).width, 1);
  const std::string shown = f.t.RowText(1);
  DrawBars(r);
  EXPECT_EQ(f.t.RowText(1), shown);
}

// The pairs lie on or beside a half: 58 / 400 is 14.5 and gives 15, 84 / 16800 is exactly 0.5 and
// gives 1, while 83 / 16800 falls just short and gives 0. 16799 / 16800 rounds to 100 although a
// line remains.
TEST(BarsTest, RoundedPercentRoundsHalvesUpExactly) {
  struct Case {
    unsigned part, whole, percent;
  };
  const std::vector<Case> cases = {
      {0, 1, 0},     {1, 1, 100},     {23, 40, 58},  {1, 3, 33},        {2, 3, 67},
      {1, 200, 1},   {1, 201, 0},     {69, 120, 58}, {58, 400, 15},     {29, 200, 15},
      {57, 200, 29}, {16799, 16800, 100}, {83, 16800, 0}, {84, 16800, 1}, {65535, 65535, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundedPercent(c.part, c.whole), c.percent) << c.part << " / " << c.whole;
}

TEST(RedrawTest, WindowShowsTopLineOnwardsAndBlankRowsPastTheEnd) {
  RawBook rb;
  rb.lines = testing::NumberedLines(30);
  rb.left_margin = 0;
  Fixture f(rb);
  SetTopLine(f.r(), 20);
  f.r().view.h_offset = 2;
  Redraw(f.r());
  EXPECT_EQ(f.t.Row(2), Pad("\xAE" "e 20"));
  EXPECT_EQ(f.t.Row(12), Pad("\xAE" "e 30"));
  EXPECT_EQ(f.t.Row(13), Pad(""));
  EXPECT_EQ(f.t.Attr(1, 24), kNormal);
}

TEST(LayoutTest, TheReadingScreenFollowsANewTerminalHeight) {
  RawBook rb;
  rb.lines = testing::NumberedLines(100);
  rb.left_margin = 0;
  Fixture f(rb);
  Reader& r = f.r();
  // The scope must be held in a named variable: a temporary would end with the statement, and
  // later size changes would no longer be laid out. The lambda refers to r, so the Fixture has to
  // outlive the scope, as the order of declaration ensures.
  const LayoutScope view = KeepLaidOut(r, [&r] { LayOutTextView(r); });
  SetTopLine(r, 95);
  f.t.backend->SetRows(40);
  r.con().KeyWaiting();  // every wait lays a new size out first
  EXPECT_EQ(r.view.screen_rows, 40);
  EXPECT_EQ(r.con().Rows(), 40);
  EXPECT_EQ(f.t.Row(40).substr(0, 14), " L:  100 100% ");
  EXPECT_EQ(f.t.Row(2), Pad("Line 95"));
  EXPECT_EQ(f.t.Row(8), Pad(""));

  // Shrinking leaves the top line where it is as long as it exists.
  f.t.backend->SetRows(24);
  r.con().KeyWaiting();
  EXPECT_EQ(r.view.screen_rows, 24);
  EXPECT_EQ(f.t.Row(24).substr(0, 4), " L: ");
  EXPECT_EQ(f.t.Row(7), Pad("Line 100"));

  // A top line the book no longer reaches moves back to show its end.
  SetTopLine(r, 120);
  f.t.backend->SetRows(30);
  r.con().KeyWaiting();
  // 30 rows less the two bars leave 28 text rows, and 73 to 100 are the last 28 lines.
  EXPECT_EQ(r.view.top_line, 100 - 27);
  EXPECT_EQ(f.t.Row(29), Pad("Line 100"));
}

// A question on the status row covers the key hints it replaces, so that
// none reads on after it.
TEST(StatusRowTest, AQuestionTakesTheWholeRow) {
  Fixture f(OneLine("abc"));
  DrawBars(f.r());
  ASSERT_NE(f.t.Row(25).find("<F>ind"), std::string::npos);
  EXPECT_THROW(AskChoice(f.r(), " <G>lobal or <L>ocal search? ", 'G', "GL"), ScriptExhausted);
  EXPECT_EQ(f.t.Row(25), Pad(" <G>lobal or <L>ocal search? G "));
  EXPECT_EQ(f.t.Attr(1, 25), f.r().colours.prompt);
  EXPECT_EQ(f.t.Attr(80, 25), f.r().colours.bar);
  f.t.backend->Push(Char('l'));
  EXPECT_EQ(AskChoice(f.r(), " <G>lobal or <L>ocal search? ", 'G', "GL"), 'L');
  EXPECT_NE(f.t.Row(25).find("<F>ind"), std::string::npos);  // the bars come back
}

TEST(StatusRowTest, ShowMessageWaitsForAKeyThenRestoresTheBars) {
  Fixture f(OneLine("abc"));
  f.r().colours.prompt = 0x1F;
  DrawBars(f.r());  // key hints the message must cover whole
  // With no key to read, the wait ends the test while the message shows.
  EXPECT_THROW(ShowMessage(f.r(), "Disk full"), ScriptExhausted);
  EXPECT_EQ(f.t.Row(25), Pad("  Disk full.  Press any key.  "));
  EXPECT_EQ(f.t.Attr(3, 25), 0x1F);
  // A text too long for the row is cut, never the way out of the message.
  EXPECT_THROW(ShowMessage(f.r(), "Cannot create " + std::string(90, 'n')), ScriptExhausted);
  EXPECT_EQ(f.t.Row(25), "  Cannot create " + std::string(45, 'n') + ".  Press any key.  ");

  f.t.backend->Push({Char('x'), Char('y')});
  ShowMessage(f.r(), "Disk full");
  EXPECT_EQ(f.t.backend->Pending(), 1u);  // exactly one key is taken
  EXPECT_EQ(f.t.Row(25).substr(0, 4), " L: ");
}

TEST(StatusRowTest, SmallWriters) {
  Fixture f(OneLine("abc"));
  EXPECT_EQ(NumStr(7, 5), "    7");
  EXPECT_EQ(NumStr(123456, 3), "123456");
  EXPECT_EQ(NumStr(0, 0), "0");

  // Four characters between columns 1 and 80 start at 1 + 76 / 2 = 39, which is index 38.
  WriteCentred(f.r(), 1, 80, 5, 0x0E, "abcd");
  EXPECT_EQ(f.t.Row(5).substr(38, 4), "abcd");
  EXPECT_EQ(f.t.Attr(39, 5), 0x0E);
  // Seven characters do not fit columns 75 to 78, so they start at 75 and may run past the right
  // limit up to column 80. The g is dropped, not wrapped to row 7.
  WriteCentred(f.r(), 75, 78, 6, 0x0E, "toolong");  // starts at left, clipped at 80
  EXPECT_EQ(f.t.Row(6).substr(74), "toolon");
  EXPECT_EQ(f.t.Row(7), Pad(""));

  // x and y take columns 79 and 80 and z is lost. The cursor then rests at 81, one past the edge,
  // instead of moving to the next row.
  f.r().con().MoveCursor(79, 4);
  f.r().con().SetTextAttr(0x4F);
  WriteAtCursor(f.r(), "xyz");
  EXPECT_EQ(f.t.Row(4).substr(78), "xy");
  EXPECT_EQ(f.t.Row(5).substr(0, 1), " ");
  EXPECT_EQ(f.t.Attr(79, 4), 0x4F);
  EXPECT_EQ(f.r().con().CursorColumn(), 81);

  // The console still has 0x4F from above, so UseTextColour has to change it to the new text
  // attribute, which ClearStatusRow must then use as far as column 80.
  f.r().colours.normal = 0x1E;
  UseTextColour(f.r());
  EXPECT_EQ(f.r().con().TextAttr(), 0x1E);
  ClearStatusRow(f.r());
  EXPECT_EQ(f.t.Row(25), Pad(""));
  EXPECT_EQ(f.t.Attr(80, 25), 0x1E);
}

}  // namespace
}  // namespace bindery
