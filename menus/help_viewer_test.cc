#include "menus/help_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/test_reader.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

constexpr uint8_t kPanel = 0x1F;   // white on blue
constexpr uint8_t kLabel = 0x1E;   // yellow on blue

struct HelpViewerTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;
  Session& Make(const std::string& help, int rows = 25, bool colour = true) {
    RawBook rb;
    rb.lines = testing::NumberedLines(100);
    t = std::make_unique<TestReader>(rb.Build(), rows, colour);
    testing::WriteFileBytes(dir.File("HELP.DOC"), help);
    t->r().startup.help_path = dir.File("HELP.DOC");
    t->r().startup.help_found = true;
    return t->r();
  }
  // Shows the panel and stops while it waits for its key.
  void ShowPanel() { EXPECT_THROW(HelpViewer(t->r()), ScriptExhausted); }
};

std::string ManyLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "Key " + std::to_string(i) + ": what it does\r\n";
  return s;
}

TEST_F(HelpViewerTest, FirstScreenfulFillsRowsThreeToTwoAboveTheBottom) {
  for (int rows : {25, 50}) {
    SCOPED_TRACE(rows);
    Session& r = Make(ManyLines(60), rows);
    r.nav.auto_scroll = true;
    ShowPanel();
    EXPECT_FALSE(r.nav.auto_scroll);
    EXPECT_EQ(t->Row(1), "\xDA" + std::string(36, '\xC4') + " Help " + std::string(36, '\xC4') + "\xBF");
    EXPECT_EQ(t->Attr(38, 1), kLabel);
    EXPECT_EQ(t->Attr(1, 1), kPanel);
    EXPECT_EQ(t->Row(2), "\xB3" + std::string(78, ' ') + "\xB3");
    for (int n = 1; n <= rows - 4; ++n) {
      const std::string text = "Key " + std::to_string(n) + ": what it does";
      EXPECT_EQ(t->Row(n + 2).substr(0, text.size() + 2), "\xB3" + text + " ");
    }
    EXPECT_EQ(t->Row(rows - 1), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(t->Row(rows), "\xC0" + std::string(31, '\xC4') + " Press any key " + std::string(32, '\xC4') + "\xD9");
    EXPECT_EQ(t->Attr(40, rows), kLabel);
  }
}

TEST_F(HelpViewerTest, LabelUpToTheFirstColourIsYellow) {
  struct Case {
    std::string line;
    int label_end;  // last yellow column, 1 when there is no label
  } cases[] = {
      {"ab:cd", 4}, {"Find: F, then: the text", 6}, {"no label at all", 1}, {":x", 2},
      {std::string(90, 'k') + ":", 79},  // a label beyond the frame is cut like the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Make(c.line + "\r\n");
    ShowPanel();
    const size_t shown = std::min<size_t>(c.line.size(), 78);
    EXPECT_EQ(t->Row(3).substr(1, shown), c.line.substr(0, shown));
    for (int col = 2; col <= 1 + int(shown); ++col)
      EXPECT_EQ(t->Attr(col, 3), col <= c.label_end ? kLabel : kPanel) << "column " << col;
  }
}

TEST_F(HelpViewerTest, LinesAreCutAtTheFrameAndEndingsStripped) {
  // LF endings, a CR LF ending, a last line without an end, a tab, a long line.
  const std::string long_line = "Long: " + std::string(100, 'x');
  Make("unix\nwindows\r\n\tTabbed\n" + long_line + "\nlast");
  ShowPanel();
  EXPECT_EQ(t->Row(3), "\xB3unix" + std::string(74, ' ') + "\xB3");
  EXPECT_EQ(t->Row(4), "\xB3windows" + std::string(71, ' ') + "\xB3");
  EXPECT_EQ(t->Row(5).substr(1, 14), "        Tabbed");
  EXPECT_EQ(t->Row(6), "\xB3" + long_line.substr(0, 78) + "\xB3");
  EXPECT_EQ(t->Row(7).substr(0, 6), "\xB3last ");
  EXPECT_EQ(t->Row(8), "\xB3" + std::string(78, ' ') + "\xB3");
}

// Help files written today are UTF-8, shown as they are; older ones are code
// page 437 bytes, shown as the glyphs of that set.
TEST_F(HelpViewerTest, Utf8FilesAreShownAsTheyAreAndAnythingElseTakenAsBytes) {
  struct Case {
    std::string file, row3, row4;  // rows in UTF-8, after the frame
  } cases[] = {
      {"Caf\u00e9: cr\u00e8me br\u00fbl\u00e9e \u2014 \u20ac \u2022 \u2192 \u2603 \u0142\u00f3d\u017a \u65e5\u672c\r\n"
       "\u2554\u2550\n",
       "Caf\u00e9: cr\u00e8me br\u00fbl\u00e9e \u2014 \u20ac \u2022 \u2192 \u2603 \u0142\u00f3d\u017a \u65e5\u672c",
       "\u2554\u2550"},
      {"\xEF\xBB\xBFKey: a BOM is no character\n", "Key: a BOM is no character", ""},
      // Not UTF-8: every byte is the book's own character.
      {"Caf\x82: \xC9\xCD\xBB\n", "Caf\u00e9: \u2554\u2550\u2557", ""},
      // One invalid byte anywhere makes the whole file bytes.
      {"Caf\xC3\xA9\nlater \xFF\n", "Caf\u251c\u2310", "later \u00a0"},
  };
  const std::string frame = "\u2502";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row3);
    Make(c.file);
    ShowPanel();
    EXPECT_EQ(t->RowText(3).substr(frame.size(), c.row3.size() + 1), c.row3 + " ");
    EXPECT_EQ(t->RowText(4).substr(frame.size(), c.row4.size() + 1), c.row4 + " ");
  }
}

// Lines are cut by columns inside the frame, never through a wide
// character, and the label's colour covers the columns the label takes.
TEST_F(HelpViewerTest, WideCharactersAreCutAndColouredByColumns) {
  std::string forty, thirty_nine, thirty_eight;
  for (int i = 0; i < 40; ++i) forty += "語";
  thirty_nine = forty.substr(0, 39 * 3);
  thirty_eight = forty.substr(0, 38 * 3);
  Make(forty + "\n" + "a" + forty + "\n" + "鍵盤: 押す\n");
  ShowPanel();
  const std::string frame = "\u2502";
  EXPECT_EQ(t->RowText(3), frame + thirty_nine + frame);
  EXPECT_EQ(t->RowText(4), frame + "a" + thirty_eight + " " + frame);  // 77 columns and a blank
  const std::string label_line = frame + "鍵盤: 押す ";
  EXPECT_EQ(t->RowText(5).substr(0, label_line.size()), label_line);
  for (int col = 2; col <= 6; ++col) EXPECT_EQ(t->Attr(col, 5), kLabel) << col;
  EXPECT_EQ(t->Attr(7, 5), kPanel);
}

TEST_F(HelpViewerTest, EmptyFileShowsThePanelOnly) {
  Make("");
  ShowPanel();
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(t->Row(row), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_NE(t->Row(1).find(" Help "), std::string::npos);
  EXPECT_NE(t->Row(25).find(" Press any key "), std::string::npos);
}

TEST_F(HelpViewerTest, MonochromePanelIsGreyOnBlack) {
  Make("Key: text\n", 25, false);
  ShowPanel();
  EXPECT_EQ(t->Attr(2, 3), 0x0E);
  EXPECT_EQ(t->Attr(7, 3), 0x07);
  EXPECT_EQ(t->Attr(40, 10), 0x07);
}

TEST_F(HelpViewerTest, AnyKeyGivesTheReadingScreenBack) {
  Session& r = Make(ManyLines(5));
  r.view.top_line = 40;
  t->backend->Push(Char('z'));
  HelpViewer(r);
  EXPECT_EQ(t->Row(2).substr(0, 16), "        Line 40 ");
  EXPECT_EQ(t->Row(1).substr(0, 9), "Test Book");
  EXPECT_EQ(t->Row(25).substr(0, 4), " L: ");
}

TEST_F(HelpViewerTest, MissingFileIsReportedOnTheStatusRow) {
  for (bool deleted_since_start : {false, true}) {
    SCOPED_TRACE(deleted_since_start);
    Session& r = Make(ManyLines(5));
    if (deleted_since_start) {
      std::filesystem::remove(r.startup.help_path);
    } else {
      r.startup.help_found = false;
    }
    const std::string text_row = t->Row(10);
    t->backend->Push(Char(' '));
    t->backend->Push(Char(' '));  // one for the message, one left over
    HelpViewer(r);
    EXPECT_EQ(t->backend->Pending(), 1u);
    EXPECT_EQ(t->Row(10), text_row);  // the text window is left alone
    EXPECT_EQ(t->Row(25).substr(0, 4), " L: ");
  }
  // The message itself, while it waits.
  Session& r = Make("");
  r.startup.help_found = false;
  EXPECT_THROW(HelpViewer(r), ScriptExhausted);
  EXPECT_EQ(t->Row(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ");
}

// What we ship must be read whole on the smallest screen: no line lost below
// the panel, none cut at its edge, every one a key and what it does.
TEST(ShippedHelpTest, FitsThePanelOfTwentyFiveRows) {
  const std::string text = testing::ReadFileBytes(std::string(BINDERY_SOURCE_DIR) + "/HELP.DOC");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 78u);
    EXPECT_NE(line.find(':'), std::string::npos);
    EXPECT_EQ(line.find('\t'), std::string::npos);
    ++lines;
    start = end + 2;
  }
  EXPECT_LE(lines, 21);
}

TEST(FindHelpFileTest, CurrentDirectoryFirstThenPathInOrder) {
  TempDir here, a, b;
  const std::string list = "/nonexistent::" + a.path + ":" + b.path;
  EXPECT_EQ(FindHelpFile(here.path, list), "");
  testing::WriteFileBytes(b.File("HELP.DOC"), "b");
  EXPECT_EQ(FindHelpFile(here.path, list), b.File("HELP.DOC"));
  testing::WriteFileBytes(a.File("HELP.DOC"), "a");
  EXPECT_EQ(FindHelpFile(here.path, list), a.File("HELP.DOC"));
  testing::WriteFileBytes(here.File("HELP.DOC"), "here");
  EXPECT_EQ(FindHelpFile(here.path, list), here.File("HELP.DOC"));
  // The book's own directory comes after the current one and before PATH.
  TempDir shelf;
  testing::WriteFileBytes(shelf.File("HELP.DOC"), "beside the book");
  EXPECT_EQ(FindHelpFile(here.path, list, shelf.path), here.File("HELP.DOC"));
  std::filesystem::remove(here.File("HELP.DOC"));
  EXPECT_EQ(FindHelpFile(here.path, list, shelf.path), shelf.File("HELP.DOC"));
  EXPECT_EQ(FindHelpFile(here.path, list, ""), a.File("HELP.DOC"));
  // A directory of that name is no help file; a relative entry counts from here.
  TempDir c;
  std::filesystem::create_directory(c.File("HELP.DOC"));
  std::filesystem::create_directory(c.File("docs"));
  testing::WriteFileBytes(c.File("docs/HELP.DOC"), "docs");
  EXPECT_EQ(FindHelpFile(c.path, "docs"), c.File("docs/HELP.DOC"));
  EXPECT_EQ(FindHelpFile(c.path, ""), "");
  // The lower-case name where the upper-case one is not there.
  TempDir d;
  testing::WriteFileBytes(d.File("help.doc"), "lower");
  EXPECT_EQ(FindHelpFile(d.path, ""), d.File("help.doc"));
  testing::WriteFileBytes(d.File("HELP.DOC"), "upper");
  EXPECT_EQ(FindHelpFile(d.path, ""), d.File("HELP.DOC"));
}

// After the current directory and PATH: bindery/ under each data directory,
// in order, absolute ones only.
TEST(FindHelpFileTest, InstalledHelpUnderEachDataDirectoryInOrder) {
  TempDir local, system;
  std::filesystem::create_directory(system.File("bindery"));
  testing::WriteFileBytes(system.File("bindery/HELP.DOC"), "system");
  const std::string list = "relative:" + local.path + "::" + system.path;
  EXPECT_EQ(FindInstalledHelpFile(list), system.File("bindery/HELP.DOC"));
  // A help file directly in a data directory is not the installed one.
  testing::WriteFileBytes(local.File("HELP.DOC"), "stray");
  EXPECT_EQ(FindInstalledHelpFile(list), system.File("bindery/HELP.DOC"));
  std::filesystem::create_directory(local.File("bindery"));
  testing::WriteFileBytes(local.File("bindery/help.doc"), "local");
  EXPECT_EQ(FindInstalledHelpFile(list), local.File("bindery/help.doc"));
  EXPECT_EQ(FindInstalledHelpFile("relative"), "");
}

}  // namespace
}  // namespace bindery
