#include "output/output_range.h"

#include <gtest/gtest.h>

#include <string>

#include "app/key_loop.h"
#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::RecordingReader;

// Level 2, the default, is one at which the question is asked; level 3 goes straight to the marked
// block.
RawBook Numbered(int lines, int level = 2) {
  RawBook rb;
  rb.lines = testing::NumberedLines(lines);
  rb.output_level = level;
  return rb;
}

void Press(Session& r, Key k, int times = 1) {
  for (int i = 0; i < times; ++i) HandleKey(r, k);
}

TEST(OutputRangeTest, RangeQuestionSetsTheRangeForEachAnswer) {
  struct Case {
    const char* name;
    bool sections, block;
    int top;
    Key key;
    int first, last;
    bool marked;
    Key exit_key;
  } cases[] = {
      {"whole", true, false, 50, Char('w'), 1, 100, false, Key{}},
      {"section", true, false, 50, Char('S'), 41, 100, false, Key{}},
      {"section before the first", true, false, 1, Char('S'), 5, 40, false, Key{}},
      {"screen", true, false, 50, Char('c'), 50, 72, false, Key{}},
      {"screen at the end", true, false, 90, Char('C'), 90, 100, false, Key{}},
      {"marked", true, true, 50, Char('M'), 72, 72, true, Key{}},
      {"enter takes M with a block", true, true, 50, key::kEnter, 72, 72, true, Key{}},
      {"enter takes S without one", true, false, 50, key::kEnter, 41, 100, false, Key{}},
      {"S without sections is W", false, false, 50, Char('S'), 1, 100, false, Key{}},
      {"Esc leaves the range", true, false, 50, key::kEsc, 7, 9, false, key::kEsc},
  };
  for (const Case& c : cases) {
    RawBook rb = Numbered(100);
    if (c.sections) rb.sections = {{"First", 5}, {"Second", 41}};
    RecordingReader t(rb.Build());
    Session& r = t.r();
    SetTopLine(r, c.top);
    if (c.block) Press(r, Char('B'));
    r.range = OutputRange{7, 9, false};
    // Other keys, letters with Alt and letters outside the question are ignored.
    t.backend->Push({Shift(FunctionKey(8)), Alt('w'), Char('x'), c.key});
    ChooseOutputRange(r, r.range);
    EXPECT_EQ(r.range.range_first, c.first) << c.name;
    EXPECT_EQ(r.range.range_last, c.last) << c.name;
    EXPECT_EQ(r.range.marked_range_chosen, c.marked) << c.name;
    EXPECT_EQ(r.prompt_exit_key, c.exit_key) << c.name;
    EXPECT_EQ(t.backend->Pending(), 0u) << c.name;
    const std::string question =
        std::string(" <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) ") + (c.block ? "M " : "S ");
    EXPECT_EQ(t.backend->waits.at(0).substr(0, question.size()), question) << c.name;
  }
}

TEST(OutputRangeTest, MarkedTextWithoutABlockEndsTheCommandWithTheMessage) {
  const std::string message = "  No text has been marked.  Press \"B\" to mark a block.  Press any key.  ";
  {
    RecordingReader t(Numbered(100).Build());
    t.backend->Push({Char('M'), Char(' ')});
    ChooseOutputRange(t.r(), t.r().range);
    EXPECT_EQ(t.r().prompt_exit_key, key::kEsc);
    EXPECT_TRUE(t.backend->Showed(message));
  }
  {
    // Level 3 asks nothing: without a block the message, with one the block.
    RecordingReader t(Numbered(100, 3).Build());
    Session& r = t.r();
    t.backend->Push(Char(' '));
    ChooseOutputRange(r, r.range);
    EXPECT_EQ(r.prompt_exit_key, key::kEsc);
    ASSERT_EQ(t.backend->waits.size(), 1u);
    EXPECT_EQ(t.backend->waits[0].substr(0, message.size()), message);
    Press(r, Char('B'));
    Press(r, key::kDown, 2);
    ChooseOutputRange(r, r.range);
    EXPECT_EQ(r.prompt_exit_key, Key{});
    EXPECT_EQ(r.range.range_first, 23);
    EXPECT_EQ(r.range.range_last, 25);
    EXPECT_TRUE(r.range.marked_range_chosen);
    EXPECT_EQ(t.backend->waits.size(), 1u) << "no question was asked";
  }
}

}  // namespace
}  // namespace bindery
