#include "launch/program_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "book/decoder.h"
#include "tests/book_sizes.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr Key kEnter = key::kEnter, kEsc = key::kEsc, kUp = key::kUp, kDown = key::kDown;

// Books whose lines name programs; each program leaves a file saying it ran.
struct ProgramMenuTest : ::testing::Test {
  std::string Program(const std::string& name) {
    const std::string path = t.File(name);
    testing::WriteFileBytes(path, "#!/bin/sh\necho ran > \"" + path + ".ran\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  bool Ran(const std::string& name) { return fs::exists(t.File(name) + ".ran"); }

  std::unique_ptr<testing::TestReader> MakeReader(std::vector<std::pair<int, std::string>> entries) {
    testing::RawBook raw;
    raw.lines = testing::NumberedLines(60);
    for (auto& [line, text] : entries) raw.lines[size_t(line - 1)] = text;
    auto tr = std::make_unique<testing::TestReader>(raw.Build());
    tr->r().launch.swap_directory = t.path;
    return tr;
  }
  std::unique_ptr<testing::TestReader> ThreeEntries() {
    return MakeReader({{3, "[X:" + Program("one") + "]One"},
                       {7, "[X -P:" + Program("two") + "]Two"},
                       {12, "[X:" + Program("three") + "]Three"}});
  }
  // Whether screen row `row` carries the highlight across all columns.
  static bool Highlighted(testing::TestReader& tr, int row) {
    for (int c = 1; c <= kScreenColumns; ++c)
      if (tr.Attr(c, row) != 0x30) return false;
    return true;
  }
  TempDir t;
};

TEST_F(ProgramMenuTest, SingleEntryRunsAtOnceAndReturnsToThePage) {
  auto tr = MakeReader({{5, "[X:" + Program("solo") + "]Solo"}});
  tr->r().view.top_line = 2;
  tr->backend->Push(Char('q'));  // the key for "Press any key to return"
  ProgramMenu(tr->r(), tr->r().launch);
  EXPECT_TRUE(Ran("solo"));
  EXPECT_EQ(tr->backend->Pending(), 0u);
  EXPECT_EQ(tr->r().view.top_line, 2);
  EXPECT_NE(tr->Row(2).find("Line 2"), std::string::npos);
  EXPECT_EQ(tr->Row(25).find("Select program"), std::string::npos);
}

TEST_F(ProgramMenuTest, PauseAfterARunUnlessNoPause) {
  auto tr = MakeReader({{5, "[X:" + Program("solo") + "]Solo"}});
  EXPECT_THROW(ProgramMenu(tr->r(), tr->r().launch), ScriptExhausted);  // waiting for the key
  EXPECT_NE(tr->Row(25).find("Press any key to return to text viewer"), std::string::npos);
  EXPECT_EQ(tr->Attr(30, 25), 0x0E);

  auto quick = MakeReader({{5, "[X -p:" + Program("quick") + "]Quick"}});
  ProgramMenu(quick->r(), quick->r().launch);  // no key needed
  EXPECT_TRUE(Ran("quick"));
}

// A back end that can ask below the child's output, noting the order of events.
struct PausingBackend : HeadlessBackend {
  std::string events;
  std::vector<uint8_t> attrs;  // of each pause
  void Suspend() override { events += "suspend;"; }
  void Resume() override { events += "resume;"; }
  bool PauseWhileSuspended(std::string_view message, uint8_t attr) override {
    events += "pause:" + std::string(message) + ";";
    attrs.push_back(attr);
    return true;
  }
};

TEST_F(ProgramMenuTest, PauseBelowTheProgramsOutputWhereTheBackEndCan) {
  testing::RawBook raw;
  raw.lines = {"Intro", "[X:" + Program("solo") + "]Solo"};
  auto backend = std::make_unique<PausingBackend>();
  PausingBackend* b = backend.get();
  Console console(std::move(backend));
  Session r(raw.Build(), console);
  r.launch.swap_directory = t.path;
  ProgramMenu(r, r.launch);  // no scripted key: the back end answered the pause
  EXPECT_TRUE(Ran("solo"));
  EXPECT_EQ(b->events, "suspend;pause:Press any key to return to text viewer;resume;");
  // In the prompt's colours on the reader's own screen, for the back end to map.
  EXPECT_EQ(b->attrs, std::vector<uint8_t>{0x0E});

  // A program that cannot start never gets the display.
  b->events.clear();
  b->Push(Char(' '));
  Session missing(testing::RawBook{.lines = {"[X:bindery-missing-tool]Missing"}}.Build(), console);
  ProgramMenu(missing, missing.launch);
  EXPECT_EQ(b->events, "");
}

TEST_F(ProgramMenuTest, NoEntryRunsNothing) {
  auto tr = MakeReader({{40, "[X:" + Program("far") + "]Far below"}});
  ProgramMenu(tr->r(), tr->r().launch);
  EXPECT_FALSE(Ran("far"));
  EXPECT_NE(tr->Row(2).find("Line 1"), std::string::npos);
}

TEST_F(ProgramMenuTest, HighlightStartsOnTopAndWraps) {
  struct Case { std::vector<Key> keys; int row; } cases[] = {
      {{}, 4},                 // line 3 on row 4
      {{kDown}, 8},            // line 7
      {{kUp}, 13},             // from the first entry up to the last
      {{kUp, kDown}, 4},       // from the last down to the first
      {{key::kRight, key::kRight, key::kLeft}, 8},
      {{Char('A'), key::kPgDn}, 4},  // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto tr = ThreeEntries();
    for (Key k : c.keys) tr->backend->Push(k);
    EXPECT_THROW(ProgramMenu(tr->r(), tr->r().launch), ScriptExhausted);
    for (int row : {4, 8, 13}) EXPECT_EQ(Highlighted(*tr, row), row == c.row) << row;
    EXPECT_EQ(tr->Row(25).substr(0, 80),
              " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ");
    EXPECT_EQ(tr->Attr(1, 25), 0x4E);
  }
}

TEST_F(ProgramMenuTest, WhichKeysRunTheEntry) {
  // Entries one and three pause after the run (the last key answers that);
  // two has -P.
  struct Case { std::vector<Key> keys; const char* ran; } cases[] = {
      {{kDown, kEnter}, "two"},
      {{Char('x'), Char(' ')}, "one"},
      {{kUp, Char('X'), Char('k')}, "three"},
      {{kEsc}, ""},
      // Keys with the letter's or Enter's old codes neither run nor leave.
      {{kDown, Shift(FunctionKey(5)), Alt('1'), Ctrl('x'), Alt(kEnter), kEnter}, "two"},
      // A click on an entry's line runs it, wherever the bar is; the wheel
      // steps the bar and is no answer to "Press any key".
      {{MousePress(mouse_button::kLeft, 70, 8)}, "two"},
      {{MousePress(mouse_button::kLeft, 1, 13), Wheel(false, 1, 1), Char('k')}, "three"},
      {{Wheel(false, 40, 4), kEnter}, "two"},
      // Clicks on other lines, with other buttons, or on the bottom row run nothing.
      {{MousePress(mouse_button::kLeft, 5, 5), MousePress(mouse_button::kRight, 5, 8),
        Ctrl(MousePress(mouse_button::kLeft, 5, 8)), MousePress(mouse_button::kLeft, 5, 25),
        MousePress(mouse_button::kLeft, 5, 1), kEsc}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("expected to run: ") + c.ran);
    auto tr = ThreeEntries();
    for (Key k : c.keys) tr->backend->Push(k);
    ProgramMenu(tr->r(), tr->r().launch);
    EXPECT_EQ(tr->backend->Pending(), 0u);
    for (const char* name : {"one", "two", "three"}) {
      EXPECT_EQ(Ran(name), std::string(c.ran) == name) << name;
      fs::remove(t.File(name) + ".ran");
    }
    EXPECT_NE(tr->Row(4).find("One"), std::string::npos);  // the page is back, unhighlighted
    EXPECT_FALSE(Highlighted(*tr, 4));
  }
}

TEST_F(ProgramMenuTest, FailureMessages) {
  // A missing program: its upper-cased name on row 10, centred, on a cleared screen.
  {
    auto tr = MakeReader({{5, "[X:bindery-Missing-tool arg]Missing"}});
    EXPECT_THROW(ProgramMenu(tr->r(), tr->r().launch), ScriptExhausted);
    const std::string text = "BINDERY-MISSING-TOOL not found.  Press any key.";
    const size_t col = (80 - text.size()) / 2;
    EXPECT_EQ(tr->Row(10), std::string(col, ' ') + text + std::string(80 - col - text.size(), ' '));
    EXPECT_EQ(tr->Attr(int(col) + 1, 10), 0x0E);
    EXPECT_EQ(tr->Row(6), std::string(80, ' '));
  }
  // A directory cannot be executed.
  {
    fs::create_directory(t.File("dir"));
    auto tr = MakeReader({{5, "[X:" + t.File("dir") + "]Dir"}});
    EXPECT_THROW(ProgramMenu(tr->r(), tr->r().launch), ScriptExhausted);
    EXPECT_NE(tr->Row(10).find("Cannot execute /"), std::string::npos);
    EXPECT_NE(tr->Row(10).find("/DIR   Press any key."), std::string::npos);
  }
  // After the key the same page is back.
  {
    auto tr = MakeReader({{5, "[X:bindery-missing-tool]Missing"}});
    tr->backend->Push(Char(' '));
    ProgramMenu(tr->r(), tr->r().launch);
    EXPECT_NE(tr->Row(6).find("Missing"), std::string::npos);
    EXPECT_EQ(tr->Row(10).find("not found"), std::string::npos);
  }
}

// A program run from near the end of a book of each layout, the large one
// a payload of megabytes: the swap file holds the payload byte for byte
// while the program runs, and the book read back is the same book.
class SwappedRunTest : public ProgramMenuTest, public ::testing::WithParamInterface<ImageLayout> {};

TEST_P(SwappedRunTest, TheWholePayloadGoesOutAndComesBackTheSameBook) {
  const bool large = GetParam() != ImageLayout::kClassic;
  const int lines = GetParam() == ImageLayout::kUnicode ? 70000 : large ? kMaxLargeStoredLines : 2000;
  testing::RawBook raw;
  raw.layout = GetParam();
  for (int n = 1; n <= lines; ++n) raw.lines.push_back("Line " + std::to_string(n) + std::string(52, '.'));
  const std::string swap = t.File("btswap1.$$$"), copy = t.File("copy");
  const std::string program = t.File("keep");
  testing::WriteFileBytes(program, "#!/bin/sh\ncp \"$1\" \"$2\"\n");
  fs::permissions(program, fs::perms::owner_all);
  raw.lines[size_t(lines - 2)] = "[X:" + program + " " + swap + " " + copy + "]Keep the swap file";
  testing::TestReader tr(raw.Build());
  Session& r = tr.r();
  r.launch.swap_directory = t.path;
  const std::vector<uint8_t> before = r.book.Payload();
  if (GetParam() == ImageLayout::kLarge) {
    ASSERT_GT(before.size(), size_t(3) << 20);
  }

  r.view.top_line = lines - 22;
  tr.backend->Push(Char('q'));  // the key for "Press any key to return"
  ProgramMenu(r, r.launch);
  EXPECT_EQ(tr.backend->Pending(), 0u);
  const std::string kept = testing::ReadFileBytes(copy);
  ASSERT_EQ(kept.size(), before.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), before.begin(), [](char a, uint8_t b) { return uint8_t(a) == b; }));
  EXPECT_FALSE(fs::exists(swap));

  EXPECT_EQ(r.book.layout(), GetParam());
  EXPECT_TRUE(r.book.Payload() == before);
  const std::string last = "Line " + std::to_string(lines) + std::string(52, '.');
  EXPECT_EQ(DecodeLine(r.book, lines, true), last);
  EXPECT_EQ(tr.Row(24).substr(8, last.size()), last);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SwappedRunTest,
                         ::testing::Values(ImageLayout::kClassic, ImageLayout::kLarge, ImageLayout::kUnicode),
                         testing::LayoutName);

}  // namespace
}  // namespace bindery
