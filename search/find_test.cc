#include "search/find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "screen/keyboard.h"
#include "tests/book_sizes.h"
#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::RecordingReader;

constexpr uint8_t kHit = 0x30;

RawBook BookOf(std::vector<std::string> lines) {
  RawBook rb;
  rb.lines = std::move(lines);
  return rb;
}

// F, the text, Enter, then the scope answer (G, L, Enter or Esc).
void NewFind(RecordingReader& t, const std::string& text, Key scope) {
  t.backend->PushText(text.c_str());
  t.backend->Push({key::kEnter, scope});
  HandleKey(t.r(), Char('F'));
}

void RepeatFind(RecordingReader& t) { HandleKey(t.r(), Char('R')); }

// Columns of screen row `row` painted in the hit colour.
std::vector<int> HitColumns(const RecordingReader& t, int row) {
  std::vector<int> cols;
  for (int c = 1; c <= kScreenColumns; ++c)
    if (t.Attr(c, row) == kHit) cols.push_back(c);
  return cols;
}

// The highlight covers the cells of what was found, two for each wide
// character, and the accented letters a search without accents found.
TEST(FindTest, TheHitCoversItsCellsWideOnesToo) {
  struct Case {
    std::string line, text;
    std::vector<int> columns;  // the margin is 8
  } cases[] = {
      {"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", "\u30c6\u30ad\u30b9\u30c8",
       {17, 18, 19, 20, 21, 22, 23, 24}},
      {"Jagie\u0142\u0142o and Jagiello", "jagiello", {9, 10, 11, 12, 13, 14, 15, 16}},
      {"x\u65e5y", "Y", {12}},
  };
  for (const Case& c : cases) {
    RawBook rb = BookOf({c.line});
    rb.layout = ImageLayout::kUnicode;
    RecordingReader t(rb.Build());
    NewFind(t, c.text, Char('G'));
    EXPECT_EQ(HitColumns(t, 2), c.columns) << c.text;
  }
}

TEST(FindTest, RepeatFindsOverlappingHitsInTheSameLineThenFails) {
  RecordingReader t(BookOf({"zzzz", "aaaa"}).Build());
  NewFind(t, "aa", Char('G'));
  EXPECT_EQ(t.r().search.last_hit_line, 2);
  const int row = 3;  // line 2 at the top of the book
  for (int pos = 1; pos <= 3; ++pos) {
    if (pos > 1) RepeatFind(t);
    EXPECT_EQ(t.r().search.last_hit_pos, pos);
    EXPECT_EQ(HitColumns(t, row), (std::vector<int>{8 + pos, 9 + pos})) << "hit " << pos;
  }
  RepeatFind(t);
  EXPECT_EQ(t.r().search.last_hit_pos, 3);
  ASSERT_EQ(t.backend->pauses.size(), 1u);
  EXPECT_NE(t.backend->pauses[0].find("- Repeat (global) search unsuccessful -"), std::string::npos);
  EXPECT_EQ(t.backend->PausedMs(), 1500);
}

// Case never matters; a text typed without accents finds them, one typed
// with them matches them exactly. Lines of a code page 437 book (bytes) and
// of a Unicode book (UTF-8) alike.
TEST(FindTest, MatchingFoldsCaseAndAccentsAsTyped) {
  struct Case {
    std::string line, text;
    bool found;
    ImageLayout layout = ImageLayout::kClassic;
  } cases[] = {
      {"The TIME Machine", "time m", true},
      {"the time machine", "TIME", true},
      {"caf\x82 noir", "CAF\u00c9", true},    // é and É
      {"caf\x82 noir", "cafe", true},          // typed without the accent
      {"cafe noir", "caf\u00e9", false},       // typed with it: matched exactly
      {"\x90t\x82", "\u00e9T\u00c9", true},   // "Été" and "éTÉ"
      {"Gro\xE1" "e", "GROSSE", true},         // ß is ss in either case
      {"\x85 la", "\u00c0 LA", true},          // à and À, though the book's set lacks À
      {"[{}]", "[{", true},                    // no folding of the neighbours of a..z
      {"@", "`", false},
      {"anything", "", false},                 // an empty text is never found
      {"W\u0142adys\u0142aw Jagie\u0142\u0142o", "jagiello", true, ImageLayout::kUnicode},
      {"W\u0142adys\u0142aw Jagie\u0142\u0142o", "jagie\u0142\u0142o", true, ImageLayout::kUnicode},
      {"Caf\u00e9 de Flore", "cafe", true, ImageLayout::kUnicode},
      {"Cafe\u0301 de Flore", "caf\u00e9", true, ImageLayout::kUnicode},  // decomposed in the book
      {"Cafe de Flore", "caf\u00e9", false, ImageLayout::kUnicode},
      {"\u041c\u043e\u0441\u043a\u0432\u0430", "\u043c\u041e\u0421\u041a\u0412\u0410", true, ImageLayout::kUnicode},
      {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u03bf\u03c6\u03b9\u03b1", true, ImageLayout::kUnicode},
      {"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", "\u30c6\u30ad", true, ImageLayout::kUnicode},
  };
  for (const Case& c : cases) {
    RawBook rb = BookOf({"filler", c.line});
    rb.dictionary_on = false;  // bytes from 127 up are characters here, not words
    rb.layout = c.layout;
    RecordingReader t(rb.Build());
    // Set up as a repeat of a search for the text, so no key is typed.
    SearchState& s = t.r().search;
    SetSearchText(s, c.text);
    s.search_first = 1;
    s.search_last = 2;
    s.repeat_search = true;
    Find(t.r(), s);
    EXPECT_EQ(s.last_hit_line == 2, c.found) << c.line << " / " << c.text;
  }
}

TEST(FindTest, TextInsideMarkersIsFoundButNotPainted) {
  RecordingReader t(BookOf({"-C-hidden text", "[Xprog -P]shown", "plain"}).Build());
  NewFind(t, "-c-h", Char('G'));
  EXPECT_EQ(t.r().search.last_hit_line, 1);
  EXPECT_EQ(HitColumns(t, 2), (std::vector<int>{9}));  // only the "h" is on screen
  NewFind(t, "prog", key::kEnter);
  EXPECT_EQ(t.r().search.last_hit_line, 2);
  EXPECT_EQ(t.r().search.last_hit_pos, 3);
  EXPECT_TRUE(HitColumns(t, 3).empty());
  NewFind(t, "P]sh", key::kEnter);
  EXPECT_EQ(HitColumns(t, 3), (std::vector<int>{9, 10}));
}

TEST(FindTest, HitGoesToRowTwelveOrStaysAtTheTopOfTheBook) {
  struct Case {
    int line, top, row;
  } cases[] = {{5, 1, 6}, {10, 1, 11}, {11, 1, 12}, {12, 2, 12}, {50, 40, 12}, {100, 90, 12}};
  for (const Case& c : cases) {
    RecordingReader t(BookOf(testing::NumberedLines(100)).Build());
    SetTopLine(t.r(), 95);  // a new search starts at the range's start, not here
    const std::string text = "Line " + std::to_string(c.line);
    NewFind(t, text, Char('G'));
    EXPECT_EQ(t.r().view.top_line, c.top) << c.line;
    EXPECT_EQ(t.Row(c.row).substr(8, text.size()), text) << c.line;
    std::vector<int> want;
    for (int k = 0; k < int(text.size()); ++k) want.push_back(9 + k);
    EXPECT_EQ(HitColumns(t, c.row), want) << c.line;
    EXPECT_EQ(t.r().nav.history[0].top_line, 95) << "the view before the jump is in the history";
  }
}

TEST(FindTest, PaintsExactlyTheCellsTheRendererShows) {
  struct Case {
    std::string line, text;
    int h_offset;
    std::vector<int> cols;
  } cases[] = {
      {"\x06" "bold\x05 x~yz", "yz", 0, {15, 16}},  // codes and the page-break character take no column
      {"\tab", "ab", 0, {17, 18}},
      {"abcdef", "cd", 2, {9, 10}},
      {"abcdef", "ab", 9, {}},  // a scrolled out, b under the shift mark
      {std::string(70, 'x') + "ENDING", "ending", 0, {79}},  // column 80 holds the continuation mark
      {std::string("\x00=\x05Q\x01", 5), "=q", 0, {5, 6}},  // a run line has no margin
  };
  for (const Case& c : cases) {
    RecordingReader t(BookOf({c.line}).Build());
    t.r().view.h_offset = uint8_t(c.h_offset);
    NewFind(t, c.text, Char('G'));
    EXPECT_EQ(t.r().search.last_hit_line, 1) << c.text;
    EXPECT_EQ(HitColumns(t, 2), c.cols) << c.text;
  }
}

RawBook TwoSections() {
  RawBook rb;
  for (int i = 1; i <= 40; ++i) rb.lines.push_back(i == 5 || i == 30 ? "a needle here" : "hay");
  rb.sections = {{"One", 1}, {"Two", 21}};
  return rb;
}

TEST(FindTest, LocalSearchStaysInTheSectionOfTheTopLine) {
  RecordingReader t(TwoSections().Build());
  Session& r = t.r();
  SetTopLine(r, 25);
  NewFind(t, "needle", Char('L'));
  EXPECT_EQ(r.search.last_hit_line, 30);
  EXPECT_EQ(r.search.search_first, 21);
  EXPECT_EQ(r.search.search_last, 40);
  RepeatFind(t);
  NewFind(t, "needle", Char('G'));
  EXPECT_EQ(r.search.last_hit_line, 5);
  RepeatFind(t);
  EXPECT_EQ(r.search.last_hit_line, 30);
  ASSERT_EQ(t.backend->pauses.size(), 1u) << "only the local repeat failed";
  EXPECT_NE(t.backend->pauses[0].find("- Repeat (local) search unsuccessful -"), std::string::npos);
}

TEST(FindTest, EachFailureShowsItsMessageInYellowAndLeavesTheView) {
  struct Case {
    bool repeat;
    Key scope;
    const char* message;
  } cases[] = {
      {false, Char('G'), "- Global search unsuccessful -"},
      {false, Char('L'), "- Local search unsuccessful -"},
      {true, Char('G'), "- Repeat (global) search unsuccessful -"},
      {true, Char('L'), "- Repeat (local) search unsuccessful -"},
  };
  for (const Case& c : cases) {
    RecordingReader t(TwoSections().Build());
    SetTopLine(t.r(), 3);
    uint16_t hit = 0, top = 3;
    if (c.repeat) {
      NewFind(t, "needle", c.scope);
      if (c.scope == Char('G')) RepeatFind(t);  // the global range holds two
      hit = t.r().search.last_hit_line;
      top = t.r().view.top_line;
      RepeatFind(t);
    } else {
      NewFind(t, "thread", c.scope);
    }
    ASSERT_EQ(t.backend->pauses.size(), 1u) << c.message;
    const std::string& shown = t.backend->pauses[0];
    const size_t at = shown.find(c.message);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(at, (80 - std::string(c.message).size()) / 2) << "centred";
    EXPECT_EQ(t.backend->pause_attrs[0], 0x0E);
    EXPECT_EQ(t.backend->PausedMs(), 1500);
    EXPECT_EQ(t.r().view.top_line, top);
    EXPECT_EQ(t.r().search.last_hit_line, hit);
  }
}

// The terminal grows while the failure message waits out its time.
struct GrowingAtPause : testing::RecordingBackend {
  using RecordingBackend::RecordingBackend;
  void Pause(int ms) override {
    RecordingBackend::Pause(ms);
    if (pauses.size() == 1) SetRows(30);
  }
};

TEST(FindTest, AFailureMessageMovesToTheNewStatusRowAtOnce) {
  testing::BasicTestReader<GrowingAtPause> t(BookOf({"one", "two"}).Build());
  t.backend->PushText("absent");
  t.backend->Push({key::kEnter, Char('G')});
  HandleKey(t.r(), Char('F'));
  EXPECT_EQ(t.r().view.screen_rows, 30);
  // The same message, now on row 30 (the one the back end notes), for the
  // rest of its time.
  ASSERT_EQ(t.backend->pauses.size(), 2u);
  EXPECT_NE(t.backend->pauses[0].find("- Global search unsuccessful -"), std::string::npos);
  EXPECT_NE(t.backend->pauses[1].find("- Global search unsuccessful -"), std::string::npos);
  EXPECT_EQ(t.backend->pause_attrs[1], 0x0E);
  EXPECT_EQ(t.Row(30).substr(0, 4), " L: ");
}

TEST(FindTest, EscAtThePromptsKeepsOrSetsTheRightState) {
  RecordingReader t(TwoSections().Build());
  Session& r = t.r();
  NewFind(t, "needle", key::kEsc);  // Esc at the scope question
  EXPECT_EQ(r.search.search_text, "needle");
  EXPECT_EQ(r.search.search_key, "needle");
  EXPECT_EQ(r.search.search_last, 40);
  EXPECT_EQ(r.search.last_hit_line, 0);
  EXPECT_EQ(r.view.top_line, 1);

  t.backend->PushText("other");
  t.backend->Push(key::kEsc);  // Esc in the text prompt
  HandleKey(r, Char('F'));
  EXPECT_EQ(r.search.search_text, "needle");
  EXPECT_EQ(t.backend->Pending(), 0u);

  // A repeat before any hit starts at the beginning of the range.
  RepeatFind(t);
  EXPECT_EQ(r.search.last_hit_line, 5);
}

TEST(FindTest, ScanPollsEveryEightiethLineShowsProgressAndStopsOnEsc) {
  RawBook rb;
  for (int i = 1; i <= 400; ++i) rb.lines.push_back(i == 390 ? "target" : "line");
  RecordingReader t(rb.Build());
  t.backend->PushText("target");
  t.backend->Push({key::kEnter, Char('G'), Char('x'), key::kEsc});
  HandleKey(t.r(), Char('F'));
  // The x is read (and dropped) at line 80 before any figure is shown; the
  // Esc at line 160, after line 80's figure: (80 - 1) / 400 = 20%.
  ASSERT_GE(t.backend->waits.size(), 2u);
  const size_t n = t.backend->waits.size();
  EXPECT_EQ(t.backend->waits[n - 2].substr(0, 18), " Searching (    ) ");
  EXPECT_EQ(t.backend->waits[n - 1].substr(0, 18), " Searching ( 20%) ");
  EXPECT_EQ(t.r().search.last_hit_line, 0);
  EXPECT_EQ(t.r().view.top_line, 1);
  EXPECT_TRUE(t.backend->pauses.empty()) << "no failure message after Esc";
}

TEST(FindTest, ProgressFigureRoundsHalvesUp) {
  // Local searches whose first figure, at line 80, is a whole number and a
  // half; the Esc at line 160 finds the figure still showing.
  struct Case {
    int first, last;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {1, 400, " 20%"},   // 79 / 400
      {22, 421, " 15%"},  // 58 / 400 = 14.5
      {23, 222, " 29%"},  // 57 / 200 = 28.5
      {51, 250, " 15%"},  // 29 / 200 = 14.5
  };
  for (const Case& c : cases) {
    RawBook rb;
    rb.lines = std::vector<std::string>(size_t(c.last + 10), "line");
    rb.sections = {{"Before", 1}, {"Searched", c.first}, {"After", c.last + 1}};
    if (c.first == 1) rb.sections.erase(rb.sections.begin());
    RecordingReader t(rb.Build());
    SetTopLine(t.r(), c.first);
    t.backend->PushText("absent");
    t.backend->Push({key::kEnter, Char('L'), Char('x'), key::kEsc});
    HandleKey(t.r(), Char('F'));
    ASSERT_EQ(t.r().search.search_first, c.first);
    ASSERT_EQ(t.r().search.search_last, c.last);
    ASSERT_FALSE(t.backend->waits.empty());
    EXPECT_EQ(t.backend->waits.back().substr(0, 18), std::string(" Searching (") + c.shown + ") ")
        << c.first << ".." << c.last;
  }
}

// A search through books of each layout, up to the most lines a book has,
// for a word on its last line only.
class FindSizeTest : public ::testing::TestWithParam<testing::BookSize> {};

TEST_P(FindSizeTest, EscStopsTheScanThenTheLastLineIsFoundAndARepeatFails) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  rb.lines.back() = "the quillback at the end";
  RecordingReader t(rb.Build());
  Session& r = t.r();

  // One key read at each poll, every 80 lines, to three quarters of the way;
  // each read sees the figure of the poll before, then Esc stops the scan.
  const int polls = 3 * lines / 4 / 80;
  t.backend->PushText("quillback");
  t.backend->Push({key::kEnter, Char('G')});
  for (int i = 1; i < polls; ++i) t.backend->Push(Char('x'));
  t.backend->Push(key::kEsc);
  HandleKey(r, Char('F'));
  const int shown_line = 80 * (polls - 1);
  const std::string percent = std::to_string(std::lround(100.0 * (shown_line - 1) / lines));
  ASSERT_FALSE(t.backend->waits.empty());
  EXPECT_EQ(t.backend->waits.back().substr(0, 18),
            " Searching (" + std::string(3 - percent.size(), ' ') + percent + "%) ");
  EXPECT_EQ(r.search.last_hit_line, 0);
  EXPECT_EQ(r.view.top_line, 1);
  EXPECT_TRUE(t.backend->pauses.empty());

  // The same search again, the text offered: the hit on row 12.
  NewFind(t, "", Char('G'));
  EXPECT_EQ(r.search.last_hit_line, lines);
  EXPECT_EQ(r.view.top_line, lines - 10);
  EXPECT_EQ(t.Row(12).substr(8, 24), "the quillback at the end");
  EXPECT_EQ(HitColumns(t, 12), (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21}));
  EXPECT_EQ(t.Row(25).substr(0, 8 + std::to_string(lines).size()), " L:" + std::to_string(lines) + " 100%");

  // Nothing after the last line: the repeat fails and leaves the view.
  RepeatFind(t);
  ASSERT_EQ(t.backend->pauses.size(), 1u);
  EXPECT_NE(t.backend->pauses[0].find("- Repeat (global) search unsuccessful -"), std::string::npos);
  EXPECT_EQ(r.search.last_hit_line, lines);
  EXPECT_EQ(r.view.top_line, lines - 10);
}

INSTANTIATE_TEST_SUITE_P(BookSizes, FindSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
