// The reader under long random use and under termination signals arriving in
// the middle of long commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/recording_console.h"
#include "platform/headless_backend.h"
#include "platform/signals.h"
#include "tests/test_reader.h"
#include "viewer/colours.h"
#include "viewer/navigation.h"
#include "viewer/reader.h"
#include "viewer/render.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;
using testing::RawBook;
using testing::TempDir;

RawBook VariedBook(bool sections) {
  RawBook rb;
  rb.dictionary.assign(kDictionaryEntries, "");
  for (size_t k = 0; k < kDictionaryEntries; ++k) rb.dictionary[k] = std::string(1 + k % 6, char('a' + k % 26));
  for (int n = 1; n <= 400; ++n) {
    switch (n % 8) {
      case 0: rb.lines.push_back(""); break;
      case 1: rb.lines.push_back("Line " + std::to_string(n) + " \x06" "bold\x05 and \x10" "it\x11 \x03u\x04"); break;
      case 2: rb.lines.push_back(std::string("\x00=\x2a\x00\x00" "3", 6)); break;
      case 3: rb.lines.push_back(std::string("\x1b\x1f*\x05\x70 \x00\x00" "2", 9)); break;
      case 4: rb.lines.push_back("-C-screen only " + std::to_string(n)); break;
      case 5: rb.lines.push_back("\t\xC4~\x0C" + std::string(200, 'w') + "\xF0\xFE"); break;
      case 6: rb.lines.push_back(std::string("\x01\xDA\xC4\xBF verbatim", 13)); break;
      default: rb.lines.push_back("find me here, page " + std::to_string(n)); break;
    }
  }
  if (sections) {
    for (int k = 1; k <= 20; ++k) rb.sections.push_back({"Section " + std::to_string(k), 1 + (k - 1) * 20});
    rb.banner_lines = {"Soak"};
  }
  rb.info_lines = {"Info"};
  rb.mark_limit = 9;
  return rb;
}

// A key a reader might press: mostly moves, then every command letter,
// digits, Enter and Esc, and now and then any byte or scan code at all.
Key RandomKey(std::mt19937& rng) {
  static const uint8_t kScans[] = {0x48, 0x50, 0x4B, 0x4D, 0x49, 0x51, 0x47, 0x4F, 0x84, 0x76, 0x74, 0x73,
                                   0x0F, 0x53, 0x52, 0x2E, 0x3B, 0x44, 0x54, 0x56, 0x64, 0x67, 0x68, 0x71};
  static const char kChars[] = "FRBTPMHISQ+-1234567890 \t\b\r\x1b\x13\x0cGLWSCMAOEYNabc";
  std::uniform_int_distribution<int> pick(0, 99);
  int p = pick(rng);
  if (p < 45) return Ext(kScans[size_t(pick(rng)) % sizeof kScans]);
  if (p < 95) return Char(uint8_t(kChars[size_t(pick(rng)) % (sizeof kChars - 1)]));
  uint8_t any = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
  if (p < 98) return Ext(any);
  // Never a program run, never a path: files land in the scratch directory.
  if (any == 'X' || any == 'x' || any == '/') any = ' ';
  return Char(any);
}

long SoakKeys() {
  const char* env = std::getenv("BINDERY_SOAK_KEYS");
  return env ? std::atol(env) : 200000;
}

class SoakTest : public ::testing::TestWithParam<bool> {};

TEST_P(SoakTest, RandomKeysLeaveTheReaderConsistent) {
  TempDir dir;
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path);
  setenv("BINDERY_PRINTER", (dir.path + "/printer").c_str(), 1);

  testing::TestReader tr(VariedBook(GetParam()).Build());
  Reader& r = tr.r();
  r.startup.exe_path = dir.File("book");
  r.startup.config_path = dir.File("book.CFG");
  ApplyStartupColours(r);
  DrawBars(r);
  Redraw(r);

  std::mt19937 rng(GetParam() ? 1234 : 5678);
  const long total = SoakKeys();
  long fed = 0, quits = 0, handled = 0;
  while (fed < total) {
    for (int i = 0; i < 1000 && fed < total; ++i, ++fed) tr.backend->Push(RandomKey(rng));
    try {
      while (tr.backend->Pending() > 0)
        if (++handled, !HandleKey(r, tr.backend->ReadKey())) ++quits;
    } catch (const ScriptExhausted&) {
      // A dialogue still wants keys: the next batch answers it.
    } catch (const ProgramExit&) {
      ++quits;
    }
    // Files the output commands wrote do not pile up.
    if (fed % 50000 == 0)
      for (auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename() != "book.CFG") fs::remove_all(e.path());
  }
  // A quit may have left keys of the last batch unread.
  while (tr.backend->Pending() > 0) tr.backend->ReadKey();
  // Close whatever dialogue is open: Esc cancels prompts and opens the menu
  // from the text, N declines the quit questions, C leaves the menu.
  bool back_in_text = false;
  for (int attempt = 0; attempt < 50 && !back_in_text; ++attempt) {
    tr.backend->Push({Char(27), Char('N'), Char('C'), Char('N')});
    try {
      while (tr.backend->Pending() > 0) HandleKey(r, tr.backend->ReadKey());
      back_in_text = true;
    } catch (const ScriptExhausted&) {
    } catch (const ProgramExit&) {
    }
  }
  ASSERT_TRUE(back_in_text);
  HandleKey(r, Ext(0x47));  // Home: a plain move that ends with the text view drawn

  EXPECT_GE(r.view.top_line, 1);
  EXPECT_LE(r.view.top_line, r.LineCount());
  EXPECT_LE(r.view.h_offset, 193);
  EXPECT_LE(r.nav.history_count, 10);
  EXPECT_EQ(r.view.screen_rows, tr.console->Rows());
  const std::string title = tr.Row(1);
  const std::string status = tr.Row(r.view.screen_rows);
  EXPECT_EQ(title.rfind("Test Book", 0), 0u) << title;
  EXPECT_EQ(status.rfind(" L: ", 0), 0u) << status;
  EXPECT_EQ(status.substr(72), " <Q>uit ") << status;
  EXPECT_EQ(tr.Attr(1, 1), r.colours.bar);
  EXPECT_EQ(tr.Attr(80, r.view.screen_rows), r.colours.bar);
  EXPECT_GT(quits, 0);
  std::fprintf(stderr, "handled %ld of %ld keys in the key loop, %ld quits\n", handled, total, quits);  // the quit paths were taken and survived
  fs::current_path(old_cwd);
  unsetenv("BINDERY_PRINTER");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSections, SoakTest, ::testing::Bool());

// A signal noticed at a keyboard poll inside a long command ends that command
// by unwinding to the entry point, which saves and restores the screen.
TEST(TerminationTest, SignalDuringASearchUnwindsWithTheViewUnmoved) {
  RawBook rb;
  for (int i = 1; i <= 2000; ++i) rb.lines.push_back("nothing here " + std::to_string(i));
  rb.lines.push_back("needle");
  testing::RecordingReader t(rb.Build());
  t.r().search.search_text = "needle";
  t.r().search.search_key = "NEEDLE";
  t.r().search.global_scope = true;
  t.r().search.search_first = 1;
  t.r().search.search_last = t.r().LineCount();
  t.backend->TerminateAtPoll(3);
  t.r().search.repeat_search = true;
  EXPECT_THROW(HandleKey(t.r(), Char('R')), TerminationRequested);
  EXPECT_EQ(t.r().view.top_line, 1);
}

TEST(TerminationTest, SignalDuringAPrintoutStopsSending) {
  TempDir dir;
  const std::string printer = dir.File("printer");
  testing::WriteFileBytes(printer, "");
  setenv("BINDERY_PRINTER", printer.c_str(), 1);
  RawBook rb;
  for (int i = 1; i <= 500; ++i) rb.lines.push_back("printed line " + std::to_string(i));
  testing::RecordingReader t(rb.Build());
  t.backend->polls_find_keys = false;
  // Epson, whole manuscript, page length 66, no pause, no alternative drawing.
  t.backend->Push({Char(13), Char('W'), Char(13), Char(13), Char(13)});
  t.backend->TerminateAtPoll(100);
  EXPECT_THROW(HandleKey(t.r(), Char('P')), TerminationRequested);
  const std::string out = testing::ReadFileBytes(printer);
  EXPECT_NE(out.find("printed line 99\r\n"), std::string::npos);
  EXPECT_EQ(out.find("printed line 101\r\n"), std::string::npos);
  unsetenv("BINDERY_PRINTER");
}

}  // namespace
}  // namespace bindery
