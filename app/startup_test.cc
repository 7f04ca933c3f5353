#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/test_reader.h"
#include "viewer/config_file.h"
#include "viewer/navigation.h"
#include "viewer/session.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

struct StartupTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;
  Session& Make(const RawBook& rb, int rows = 25, bool colour = true) {
    t = std::make_unique<TestReader>(rb.Build(), rows, colour);
    t->r().startup.config_path = dir.File("book.CFG");
    return t->r();
  }
};

RawBook Plain(int lines = 100) {
  RawBook rb;
  rb.lines = testing::NumberedLines(lines);
  return rb;
}

TEST_F(StartupTest, OneSectionStartsInTheTextView) {
  RawBook rb = Plain();
  rb.sections = {{"Only", 1}};
  Session& r = Make(rb, 43);
  Startup(r, {});
  EXPECT_EQ(r.view.screen_rows, 43);
  EXPECT_EQ(t->Row(2), "        Line 1" + std::string(66, ' '));
  EXPECT_EQ(t->Row(43).substr(0, 16), " L:   41  41% \x18/");
  EXPECT_FALSE(r.con().CursorVisible());
  EXPECT_EQ(r.con().TextAttr(), r.colours.normal);
}

TEST_F(StartupTest, TwoArgumentsAreNoColourChoice) {
  Session& two = Make(Plain());
  Startup(two, {"$F", "x"});
  EXPECT_EQ(two.colours.normal, 0x07);
  EXPECT_EQ(t->Row(25).find(" L: "), 0u);
}

TEST_F(StartupTest, ArgumentColoursTheRunButIsNotSaved) {
  Session& r = Make(Plain());
  Startup(r, {"$F"});
  EXPECT_EQ(r.colours.normal, 0x9F);
  EXPECT_EQ(t->Attr(20, 2), 0x9F);
  EXPECT_EQ(r.book.SchemeNumber(), 0);
  EXPECT_EQ(r.colours.prompt, 0x1F);
}

TEST_F(StartupTest, AttributesOnColourAndMonochrome) {
  Session& colour = Make(Plain());
  Startup(colour, {});
  EXPECT_EQ(colour.colours.hit, 0x30);
  EXPECT_EQ(colour.colours.mark, 0x70);
  Session& mono = Make(Plain(), 25, false);
  Startup(mono, {});
  EXPECT_EQ(mono.colours.hit, 0x70);
  EXPECT_EQ(mono.colours.prompt, 0x0F);
  EXPECT_EQ(mono.colours.emphasis2, 0x0E);

  // A book whose own scheme has a light grey background marks in grey on black.
  RawBook rb = Plain();
  rb.scheme = 1;
  Session& grey = Make(rb);
  grey.book.SetU8(hdr::kCustomNormal, 0x71);
  Startup(grey, {});
  EXPECT_EQ(grey.colours.normal, 0x71);
  EXPECT_EQ(grey.colours.mark, 0x07);
}

TEST_F(StartupTest, MarkAttrFollowsTheSchemeTheConfigFileBringsBack) {
  // The book starts on scheme 0; the reader's last choice was the book's own
  // scheme, black on light grey like the mark colour would be.
  RawBook rb = Plain();
  Session& first = Make(rb);
  first.book.SetSchemeNumber(1);
  SaveConfig(first, 0);

  Session& r = Make(rb);
  r.book.SetU8(hdr::kCustomNormal, 0x70);
  t->backend->Push(Char('n'));  // no resume
  Startup(r, {});
  HandleKey(r, Char('B'));
  EXPECT_EQ(r.colours.normal, 0x70);
  EXPECT_EQ(r.colours.mark, 0x07);
  EXPECT_EQ(t->Attr(9, 24), 0x07);
}

TEST_F(StartupTest, SectionNamesArePaddedToOneWidth) {
  RawBook rb = Plain();
  rb.sections = {{"Intro  ", 1}, {"A longer name", 20}, {"End", 60}};
  Session& r = Make(rb);
  try {
    Startup(r, {});
  } catch (const ScriptExhausted&) {
    // the section menu waits for a key
  }
  EXPECT_EQ(r.menu.section_name_width, 13);
  EXPECT_EQ(r.book.SectionText(1), "Intro        ");
  EXPECT_EQ(r.book.SectionText(2), "A longer name");
  EXPECT_EQ(r.book.SectionText(3), "End          ");
}

TEST_F(StartupTest, QuitSavesAndGivesTheScreenBack) {
  Session& r = Make(Plain());
  t->backend->Push({key::kPgDn, Char('q')});
  EXPECT_EQ(MainProcedure(r, {}), 0);
  const std::string saved = testing::ReadFileBytes(dir.File("book.CFG"));
  ASSERT_EQ(saved.size(), kConfigRecordSize);
  EXPECT_EQ(uint8_t(saved[2]), 23);  // the exit position heads the history
  EXPECT_EQ(saved[1], 10);
  EXPECT_TRUE(r.con().CursorVisible());
  EXPECT_EQ(t->Row(1), std::string(80, ' '));

  // The next run asks, and Y comes back to the same place.
  Session& next = Make(Plain());
  t->backend->Push({Char('y'), Char('q')});
  EXPECT_EQ(MainProcedure(next, {}), 0);
  EXPECT_EQ(next.view.top_line, 23);
}

TEST_F(StartupTest, QuitProgramThrowsAfterSaving) {
  Session& r = Make(Plain());
  Startup(r, {});
  try {
    QuitProgram(r, 1);
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(testing::ReadFileBytes(dir.File("book.CFG"))[0], 1);
}

// Where neither place can take the record, the reader says so over the
// first page (a key takes the notice away) and then goes on as it would;
// a menu book still opens on its menu.
TEST_F(StartupTest, APlaceThatCannotBeKeptIsSaidOnceAtTheStart) {
  for (int sections : {1, 3}) {
    SCOPED_TRACE(sections);
    RawBook rb = Plain();
    for (int k = 1; k <= sections && sections > 1; ++k) rb.sections.push_back({"Part " + std::to_string(k), 1 + 30 * (k - 1)});
    std::filesystem::create_directories(dir.File("book.CFG"));
    Session& r = Make(rb);
    r.startup.state_config_path = dir.File("book.CFG");
    EXPECT_THROW(Startup(r, {}), ScriptExhausted);  // waiting on the notice
    EXPECT_EQ(t->Row(25).substr(0, 72),
              "  Your place will not be kept: book.CFG is in the way.  Press any key.  ");
    EXPECT_NE(t->Row(2).find("Line 1"), std::string::npos);  // over the first page
    Session& again = Make(rb);
    again.startup.state_config_path = dir.File("book.CFG");
    t->backend->Push(Char('x'));
    bool in_menu = false;
    try {
      Startup(again, {});
    } catch (const ScriptExhausted&) {
      in_menu = true;  // the key took the notice away and the menu waits
    }
    EXPECT_EQ(in_menu, sections > 1);
    EXPECT_EQ(t->Row(25).find("Your place"), std::string::npos);
    bool menu_drawn = false;
    for (int row = 1; row <= 25; ++row) menu_drawn = menu_drawn || t->Row(row).find("Part 3") != std::string::npos;
    EXPECT_EQ(menu_drawn, sections > 1);
    // A place that can be kept is not talked about.
    std::filesystem::remove_all(dir.File("book.CFG"));
    Session& fine = Make(rb);
    if (sections == 1) {
      Startup(fine, {});
    } else {
      EXPECT_THROW(Startup(fine, {}), ScriptExhausted);  // in the menu's wait
    }
    EXPECT_EQ(t->Row(25).find("Your place"), std::string::npos);
  }
}

// A signal ends the run at some wait (here: where the key script runs out);
// the position is saved as Q saves it, unless no page or menu was shown yet.
TEST_F(StartupTest, AnEndBySignalSavesOnlyOnceTheFirstScreenWasShown) {
  struct Case {
    const char* where;
    bool earlier_run;  // a run before left the reader at line 23
    int sections;
    std::vector<Key> keys;
    bool saved;
    int top = 0, second = 0;  // history entries 1 and 2 when saved
  };
  const Case cases[] = {
      {"the resume question", true, 1, {}, false},
      {"the text view after N", true, 1, {Char('n')}, true, 1, 23},
      {"the text view", false, 1, {key::kPgDn}, true, 23, 0},
      {"the first section menu", false, 3, {}, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    std::filesystem::remove(dir.File("book.CFG"));
    RawBook rb = Plain();
    for (int k = 1; k <= c.sections && c.sections > 1; ++k)
      rb.sections.push_back({"Part " + std::to_string(k), 1 + 30 * (k - 1)});
    if (c.earlier_run) {
      Session& before = Make(rb);
      t->backend->Push({key::kPgDn, Char('q')});
      ASSERT_EQ(MainProcedure(before, {}), 0);
    }
    const std::string file_before = testing::ReadFileBytes(dir.File("book.CFG"));

    Session& r = Make(rb);
    for (Key k : c.keys) t->backend->Push(k);
    EXPECT_THROW(MainProcedure(r, {}), ScriptExhausted);
    EndAfterSignal(r);
    const std::string file_after = testing::ReadFileBytes(dir.File("book.CFG"));
    if (!c.saved) {
      EXPECT_EQ(file_after, file_before);
    } else {
      ASSERT_EQ(file_after.size(), kConfigRecordSize);
      EXPECT_EQ(file_after[0], 0);
      EXPECT_EQ(uint8_t(file_after[2]), c.top);
      EXPECT_EQ(uint8_t(file_after[8]), c.second);
    }
    // The screen is given back either way.
    EXPECT_TRUE(r.con().CursorVisible());
    EXPECT_EQ(t->Row(12), std::string(80, ' '));
  }
}

}  // namespace
}  // namespace bindery
