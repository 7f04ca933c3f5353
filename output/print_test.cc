#include "output/print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/book_sizes.h"
#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;
using testing::RawBook;
using testing::ReadFileBytes;
using testing::RecordingReader;
using testing::TempDir;

const std::string kMargin(8, ' ');
const std::string kEsc = "\x1B";

std::string Header(int page) {
  std::string n = std::to_string(page) + ".";
  return std::string(74 - n.size(), ' ') + n + "\r\n" + "\r\n\r\n\r\n\r\n\r\n";
}
std::string Blank(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}
std::string EpsonStart(int page_length) { return kEsc + "C" + std::string(1, char(page_length)); }
std::string Printed(const std::string& text) { return kMargin + text + "\r\n"; }

// The printer is a file in a fresh directory for each test.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = dir_.File("printer");
    ::setenv("BINDERY_PRINTER", printer_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("BINDERY_PRINTER"); }

  // P with the keys given; returns what reached the printer.
  std::string Run(RecordingReader& t, std::vector<Key> keys) {
    for (Key k : keys) t.backend->Push(k);
    HandleKey(t.r(), Char('P'));
    EXPECT_EQ(t.backend->Pending(), 0u);
    return fs::exists(printer_) ? ReadFileBytes(printer_) : std::string();
  }

  TempDir dir_;
  std::string printer_;
};

const Key kEnter = key::kEnter;

TEST_F(PrintTest, WholeManuscriptPagesWithHeadersFormFeedsAndAFilledLastPage) {
  RawBook rb;
  rb.lines = testing::NumberedLines(60);
  RecordingReader t(rb.Build());
  // Epson (Enter), whole manuscript, length 66, no pause, plain line drawing.
  const std::string out = Run(t, {kEnter, Char('W'), kEnter, kEnter, kEnter});
  std::string want = EpsonStart(66) + Header(1);
  for (int i = 1; i <= 54; ++i) want += Printed("Line " + std::to_string(i));
  want += "\f" + Header(2);
  for (int i = 55; i <= 60; ++i) want += Printed("Line " + std::to_string(i));
  want += Blank(66 - 6 - 6);
  EXPECT_EQ(out, want);
  EXPECT_EQ(Header(1).substr(0, 74), std::string(72, ' ') + "1.");
}

TEST_F(PrintTest, EmphasisCodesBecomeThePrintersOwnSequences) {
  struct Case {
    Key kind;
    std::string start, line;
  } cases[] = {
      {Char('h'), "",
       kEsc + "(s5BB" + kEsc + "(s0B" + kEsc + "(s1SI" + kEsc + "(s0S" + kEsc + "&dDU" + kEsc + "&d@"},
      {Char('E'), EpsonStart(66),
       kEsc + "EB" + kEsc + "F" + kEsc + "4I" + kEsc + "5" + kEsc + "-\x01U" + kEsc + "-" + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    fs::remove(printer_);
    RawBook rb;
    rb.lines = {"\x06" "B\x05\x10I\x11\x03U\x04"};
    RecordingReader t(rb.Build());
    const std::string out = Run(t, {c.kind, Char('W'), kEnter, kEnter, kEnter});
    EXPECT_EQ(out, c.start + Header(1) + Printed(c.line) + Blank(66 - 6 - 1));
  }
}

TEST_F(PrintTest, MarkedTextHasShortHeadersNoNumbersAndNoFilling) {
  RawBook rb;
  rb.lines = testing::NumberedLines(30);
  rb.lines[23] = "-C-screen only";  // line 24: neither printed nor counted
  RecordingReader t(rb.Build());
  Session& r = t.r();
  HandleKey(r, Char('B'));  // line 23, the bottom line
  HandleKey(r, key::kDown);
  HandleKey(r, key::kDown);
  HandleKey(r, key::kDown);  // block 23..26
  // Epson, the offered M, page length 14 (two book lines a page).
  const std::string out = Run(t, {kEnter, kEnter, Char('1'), Char('4'), kEnter, kEnter, kEnter});
  EXPECT_EQ(out, EpsonStart(14) + "\r\n\r\n" + Printed("Line 23") + Printed("Line 25") + "\f" + "\r\n\r\n" +
                     Printed("Line 26"));
}

// The printer takes code page 437: a Unicode book's letters print as that
// set has them, or as their base letters, its symbols in a plain form.
TEST_F(PrintTest, AUnicodeBookPrintsInTheCharactersThePrinterHas) {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  rb.lines = {"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144", "caf\u00e9 \u2501\u2705 \u65e5"};
  RecordingReader t(rb.Build());
  // Epson, the whole manuscript, length 66, no pause, plain line drawing.
  const std::string out = Run(t, {kEnter, Char('W'), kEnter, kEnter, kEnter});
  EXPECT_EQ(out, EpsonStart(66) + Header(1) + Printed("Zaz\xA2lc gesla jazn") + Printed("caf\x82 \xCD[x] ?") +
                     Blank(66 - 6 - 2));
}

TEST_F(PrintTest, AlternativeLineDrawingTranslatesOnlyTheListedCharacters) {
  struct Case {
    Key answer;
    std::string top, side, bottom;
  } cases[] = {
      {Char('y'), "+-\xC2+", "| |", "+-+"},
      {Char('n'), "\xDA\xC4\xC2\xBF", "\xB3 \xBA", "\xC0\xCD\xD9"},
  };
  for (const Case& c : cases) {
    fs::remove(printer_);
    RawBook rb;
    rb.lines = {"\x01\xDA\xC4\xC2\xBF", "\x01\xB3 \xBA", "\x01\xC0\xCD\xD9"};  // verbatim lines
    RecordingReader t(rb.Build());
    const std::string out = Run(t, {kEnter, Char('W'), kEnter, kEnter, c.answer});
    EXPECT_EQ(out, EpsonStart(66) + Header(1) + Printed(c.top) + Printed(c.side) + Printed(c.bottom) +
                       Blank(66 - 6 - 3));
    EXPECT_EQ(t.r().print.alt_line_drawing, c.answer == Char('y'));
  }
}

TEST_F(PrintTest, FormFeedsAlwaysBreakPageBreakCharactersOnlyAfterText) {
  RawBook rb;
  // Line 2, just before the first section, keeps its break out of the print;
  // line 4's form feed breaks at once, its "~" then stands on an empty page.
  // A break that opens a line comes before the line's margin, so the line
  // keeps its margin and the old page ends with the line before; inside a
  // line it breaks where it stands.
  rb.lines = {"title", "~", "a", "\x0C~z", "b~c", "~\x06" "d\x05", "\x01~\xC4"};
  rb.sections = {{"S", 3}};
  RecordingReader t(rb.Build());
  const std::string out = Run(t, {kEnter, Char('W'), kEnter, kEnter, kEnter});
  EXPECT_EQ(out, EpsonStart(66) + Header(1) + Printed("title") + Printed("") + Printed("a") + "\f" + Header(2) +
                     Printed("z") + kMargin + "b" + "\f" + Header(3) + "c\r\n" + "\f" + Header(4) +
                     Printed(kEsc + "Ed" + kEsc + "F") + "\f" + Header(5) + Printed("\xC4") + Blank(66 - 6 - 1));
}

TEST_F(PrintTest, PageLengthAnswersOutsideTheRangeAreAskedForAgain) {
  struct Case {
    std::vector<Key> typed;
    bool accepted;
    int page_length;
  } cases[] = {
      {{Char('1'), Char('2')}, false, 12},
      {{Char('2'), Char('0'), Char('0')}, false, 200},
      {{Char('a'), Char('b'), Char('c')}, false, 66},
      {{key::kBackspace, key::kBackspace}, false, 66},  // empty
      {{Char('2'), Char('0'), Char(' ')}, false, 66},
      {{Char('-'), Char('5')}, false, -5},
      {{Char('1'), Char('3')}, true, 13},
      {{Char('1'), Char('9'), Char('9')}, true, 199},
      {{Char('$'), Char('4'), Char('2')}, true, 66},
      {{Char(' '), Char('+'), Char('2'), Char('0')}, true, 20},
  };
  for (const Case& c : cases) {
    fs::remove(printer_);
    RawBook rb;
    rb.lines = {"x"};
    RecordingReader t(rb.Build());
    std::vector<Key> keys = {kEnter, Char('W')};
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    keys.push_back(kEnter);
    // Refused: the range question comes again, then Esc at the length.
    // Accepted: the two yes/no questions, then the printout.
    if (c.accepted)
      keys.insert(keys.end(), {kEnter, kEnter});
    else
      keys.insert(keys.end(), {Char('W'), key::kEsc});
    const std::string out = Run(t, keys);
    EXPECT_EQ(t.r().print.page_length, c.page_length) << c.page_length;
    if (c.accepted) {
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.substr(0, 3), EpsonStart(c.page_length));
    } else {
      EXPECT_TRUE(out.empty()) << c.page_length;
    }
  }
}

TEST_F(PrintTest, PauseAfterEachPageAsksAndNoStopsAfterTheFormFeed) {
  RawBook rb;
  rb.lines = testing::NumberedLines(10);
  RecordingReader t(rb.Build());
  t.backend->polls_find_keys = false;
  // Length 13 puts one line on a page; continue after page 1, stop after 2.
  const std::string out =
      Run(t, {Char('E'), Char('W'), Char('1'), Char('3'), kEnter, Char('Y'), kEnter, kEnter, Char('N')});
  EXPECT_EQ(out, EpsonStart(13) + Header(1) + Printed("Line 1") + "\f" + Header(2) + Printed("Line 2") + "\f");
  EXPECT_TRUE(t.backend->Showed(" Continue with next page ? (Y/N) Y "));
  EXPECT_FALSE(t.r().print.continue_next_page) << "the last answer is offered next time";
}

TEST_F(PrintTest, EscWhilePrintingSendsNothingMore) {
  RawBook rb;
  rb.lines = testing::NumberedLines(200);
  RecordingReader t(rb.Build());
  const std::string out = Run(t, {kEnter, Char('W'), kEnter, kEnter, kEnter, Char('x'), key::kEsc});
  EXPECT_EQ(out, EpsonStart(66) + Header(1) + Printed("Line 1"));
}

TEST_F(PrintTest, PrinterNotReadyRingsAndAsksNothing) {
  ::setenv("BINDERY_PRINTER", dir_.File("no/such/dir/printer").c_str(), 1);
  RawBook rb;
  rb.lines = {"x"};
  RecordingReader t(rb.Build());
  t.backend->Push(Char(' '));
  HandleKey(t.r(), Char('P'));
  EXPECT_EQ(t.backend->Bells(), 1);
  ASSERT_EQ(t.backend->waits.size(), 1u);
  EXPECT_EQ(t.backend->waits[0].substr(0, 38), "  Printer not ready.  Press any key.  ");
}

// Without BINDERY_PRINTER the printout goes to lp along PATH: here a script
// that notes its arguments and keeps what it reads, or one that reads nothing
// and leaves (the reader must not die of the broken pipe).
TEST_F(PrintTest, WithoutAPrinterDeviceTheJobGoesToTheSpooler) {
  ::unsetenv("BINDERY_PRINTER");
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string bin = dir_.File("bin");
  fs::create_directory(bin);
  ::setenv("PATH", bin.c_str(), 1);
  RawBook rb;
  rb.lines = testing::NumberedLines(300);  // more than a pipe holds
  {
    RecordingReader t(rb.Build());
    t.backend->Push(Char(' '));
    HandleKey(t.r(), Char('P'));
    EXPECT_TRUE(t.backend->Showed("  Printer not ready.  Press any key.  ")) << "no lp along PATH";
  }
  const std::string job = dir_.File("job"), args = dir_.File("args");
  // A spooler that takes the job, and one that refuses it: the reader hears
  // that the printout went nowhere.
  struct Case {
    std::string script;
    bool reads;
  } cases[] = {
      {"#!/bin/sh\necho \"$@\" >'" + args + "'\n/bin/cat >'" + job + "'\necho request id is 1\n", true},
      {"#!/bin/sh\nexit 1\n", false},
  };
  for (const Case& c : cases) {
    testing::WriteFileBytes(bin + "/lp", c.script);
    fs::permissions(bin + "/lp", fs::perms::owner_all);
    RecordingReader t(rb.Build());
    std::vector<Key> keys = {kEnter, Char('W'), kEnter, kEnter, kEnter};
    if (!c.reads) keys.push_back(Char(' '));  // for the message
    t.backend->polls_find_keys = false;       // the printout's own look at the keyboard finds none
    const std::string out = Run(t, keys);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(t.backend->Showed("Printer not ready:"), !c.reads);
    if (c.reads) {
      EXPECT_EQ(ReadFileBytes(args), "-o raw\n");
      const std::string printed = ReadFileBytes(job);
      EXPECT_EQ(printed.substr(0, 3), EpsonStart(66));
      EXPECT_NE(printed.find(Printed("Line 300")), std::string::npos);
    }
  }
  ::setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(PrintTest, EscAtAQuestionSendsNothing) {
  const std::vector<std::vector<Key>> scripts = {{key::kEsc}, {kEnter, key::kEsc}, {kEnter, Char('W'), key::kEsc}};
  for (const auto& keys : scripts) {
    RawBook rb;
    rb.lines = {"x"};
    RecordingReader t(rb.Build());
    EXPECT_EQ(Run(t, keys), "") << keys.size();
  }
}

// The whole book of every size, at the shortest page length: one line a
// page, and a form feed in front that puts the last line one page further
// on, past the page numbers sixteen bits can count in the largest book.
class PrintSizeTest : public PrintTest, public ::testing::WithParamInterface<testing::BookSize> {};

TEST_P(PrintSizeTest, TheWholeBookPrintsALineAPageWithItsPageNumber) {
  RawBook rb = testing::NumberedBook(GetParam());
  rb.lines[0] = "\x0C";
  RecordingReader t(rb.Build());
  const std::string out = Run(t, {kEnter, Char('W'), Char('1'), Char('3'), kEnter, kEnter, kEnter});
  std::string want = EpsonStart(13) + Header(1) + "\f" + Header(2) + Printed("");
  for (int n = 2; n <= GetParam().lines; ++n) want += "\f" + Header(n + 1) + Printed("Line " + std::to_string(n));
  want += Blank(13 - 6 - 1);
  ASSERT_EQ(out.size(), want.size());
  EXPECT_TRUE(out == want) << "first difference at byte "
                           << std::mismatch(out.begin(), out.end(), want.begin()).first - out.begin();
  EXPECT_EQ(t.r().print.page_number, unsigned(GetParam().lines + 1));
}

INSTANTIATE_TEST_SUITE_P(BookSizes, PrintSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
