// The reader under long random use and under termination signals arriving in
// the middle of long commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_loop.h"
#include "platform/cp437.h"
#include "tests/headless_backend.h"
#include "platform/key_decoder.h"
#include "platform/signals.h"
#include "tests/headless_backend.h"
#include "tests/recording_console.h"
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

// The key a terminal sends byte b for: a letter, a sign, Enter, Tab,
// Backspace, Esc or Ctrl with a letter.
Key ByteKey(char b) { return DecodeKey(std::string_view(&b, 1), false).key; }

// Any named key with any modifiers.
Key AnyNamedKey(std::mt19937& rng) {
  const int n = std::uniform_int_distribution<int>(int(KeyName::kEnter), int(KeyName::kF12))(rng);
  return WithMods(Named(KeyName(n)), uint8_t(std::uniform_int_distribution<int>(0, 7)(rng)));
}

// A key a reader might press in the text: mostly moves, then every command
// letter, digits, Enter and Esc, the mouse, and now and then any key or
// character at all.
Key ReaderKey(std::mt19937& rng) {
  static const Key kNamed[] = {key::kUp,         key::kDown,        key::kLeft,       key::kRight,
                               key::kPgUp,       key::kPgDn,        key::kHome,       key::kEnd,
                               Ctrl(key::kPgUp), Ctrl(key::kPgDn),  Ctrl(key::kRight), Ctrl(key::kLeft),
                               Shift(key::kTab), key::kDel,         key::kIns,        Alt('c'),
                               FunctionKey(1),   FunctionKey(10),   Shift(FunctionKey(1)), Shift(FunctionKey(3)),
                               Ctrl(FunctionKey(7)), Ctrl(FunctionKey(10)), Alt(FunctionKey(1)), Alt(FunctionKey(10))};
  static const char kChars[] = "FRBTPMHISQ+-1234567890 \t\b\r\x1b\x13\x0cGLWSCMAOEYNabc";
  std::uniform_int_distribution<int> pick(0, 99);
  int p = pick(rng);
  if (p < 45) return kNamed[size_t(pick(rng)) % std::size(kNamed)];
  if (p < 50) {
    // The mouse anywhere on the screen and a little past it: the wheel, or
    // a press of any button.
    const int col = std::uniform_int_distribution<int>(1, 90)(rng), row = std::uniform_int_distribution<int>(1, 30)(rng);
    const int kind = pick(rng) % 4;
    return kind < 2 ? Wheel(kind == 0, col, row) : MousePress(uint8_t(1 + pick(rng) % 3), col, row);
  }
  if (p < 95) return ByteKey(kChars[size_t(pick(rng)) % (sizeof kChars - 1)]);
  if (p < 98) return AnyNamedKey(rng);
  uint8_t any = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
  // Never a program run, never a path: files land in the scratch directory.
  if (any == 'X' || any == 'x' || any == '/') any = ' ';
  return any < 0x80 ? ByteKey(char(any)) : Char(Cp437ToUnicode(any));
}

// A key a reader might press when a dialogue asks: mostly its answers (Enter,
// Esc, the letters the questions offer), then typed text, editing keys and
// the keys of the lists, and now and then any key or character. Enter and
// Esc come often enough that a dialogue ends within a few keys.
Key DialogueKey(std::mt19937& rng) {
  static const Key kNamed[] = {key::kLeft, key::kRight, key::kHome, key::kEnd, key::kDel,
                               key::kIns,  key::kUp,    key::kDown, key::kPgUp, key::kPgDn};
  static const char kAnswers[] = "YNGLAOWSCMEHQ";
  static const char kTyped[] = "\b abc123";
  std::uniform_int_distribution<int> pick(0, 99);
  int p = pick(rng);
  if (p < 35) return key::kEnter;
  if (p < 50) return key::kEsc;
  if (p < 75) return Char(char32_t(kAnswers[size_t(pick(rng)) % (sizeof kAnswers - 1)]));
  if (p < 85) return ByteKey(kTyped[size_t(pick(rng)) % (sizeof kTyped - 1)]);
  if (p < 96) return kNamed[size_t(pick(rng)) % std::size(kNamed)];
  if (p < 97) return AnyNamedKey(rng);
  uint8_t any = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
  // Never a path: a typed file name stays in the scratch directory.
  if (any == '/') any = ' ';
  return any < 0x80 ? ByteKey(char(any)) : Char(Cp437ToUnicode(any));
}

// The soak's back end: every key the reader reads for itself (a dialogue's
// answer, a key typed while a long command polls the keyboard) is made up
// there and then from the dialogue mix and counted. The test hands the key
// loop its keys directly, so `reads` is exactly the keys that did not reach
// HandleKey. A dialogue that is still reading at `read_limit` never let go:
// the back end throws ScriptExhausted rather than feed it for ever.
class SoakBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  std::mt19937* rng = nullptr;
  long reads = 0;
  long read_limit = 0;

  bool KeyWaiting() override {
    // Now and then the reader types while a search or an output command runs.
    if (Pending() == 0 && std::uniform_int_distribution<int>(0, 255)(*rng) == 0) Push(DialogueKey(*rng));
    return HeadlessBackend::KeyWaiting();
  }
  Key ReadKey() override {
    if (reads >= read_limit) throw ScriptExhausted();
    if (Pending() == 0) Push(DialogueKey(*rng));
    ++reads;
    return HeadlessBackend::ReadKey();
  }
};

long SoakKeys() {
  const char* env = std::getenv("BINDERY_SOAK_KEYS");
  return env ? std::atol(env) : 200000;
}

class SoakTest : public ::testing::TestWithParam<bool> {};

TEST_P(SoakTest, RandomKeysLeaveTheReaderConsistent) {
  const bool sections = GetParam();
  TempDir dir;
  fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path);
  setenv("BINDERY_PRINTER", (dir.path + "/printer").c_str(), 1);
  testing::WriteFileBytes(dir.File("HELP.DOC"), "Soak help\r\nArrows move\r\n");

  testing::BasicTestReader<SoakBackend> tr(VariedBook(sections).Build());
  Session& r = tr.r();
  r.startup.exe_path = dir.File("book");
  r.startup.config_path = dir.File("book.CFG");
  r.startup.help_path = dir.File("HELP.DOC");
  r.startup.help_found = true;
  ApplyStartupColours(r);
  DrawBars(r);
  Redraw(r);

  std::mt19937 rng(sections ? 1234 : 5678);
  SoakBackend& be = *tr.backend;
  be.rng = &rng;
  // Every command that asks something, and whether this book has it.
  struct Opener {
    Key key;
    const char* what;
    bool present;
  };
  const Opener openers[] = {
      {Char('F'), "F: the find prompt", true},
      {Char('T'), "T: the send-to-file dialogue", true},
      {Char('P'), "P: the print dialogue", true},
      {Char('I'), "I: the info box", true},
      {Char('H'), "H: the help screen", true},
      {FunctionKey(1), "F1: the help screen", true},
      {key::kEsc, sections ? "Esc: the section menu" : "Esc: the quit question", true},
      {Char('M'), "M: the section menu", sections},
      {FunctionKey(10), "F10: the section menu", sections},
  };
  // How often each key (letters in capitals) was followed by a dialogue
  // reading at least one key.
  std::map<std::string, long> asked;

  const long total = SoakKeys();
  long handled = 0, quits = 0, exits = 0;
  while (handled + be.reads < total) {
    const Key k = ReaderKey(rng);
    const long reads_before = be.reads;
    be.read_limit = be.reads + 10000;
    ++handled;
    try {
      if (!HandleKey(r, k)) ++quits;
    } catch (const ProgramExit&) {
      ++exits;
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "a dialogue opened by key " << KeyLabel(k) << " was still reading after 10000 keys";
      break;
    }
    if (be.reads > reads_before) ++asked[KeyLabel(FoldLetterCase(k))];
    // Files the output commands wrote do not pile up.
    if (handled % 50000 == 0)
      for (auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename() != "book.CFG" && e.path().filename() != "HELP.DOC") fs::remove_all(e.path());
  }
  // Every dialogue closed before its command returned: a plain move now reads
  // no key and ends with the text view drawn.
  const long reads_before_home = be.reads;
  HandleKey(r, key::kHome);
  EXPECT_EQ(be.reads, reads_before_home);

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
  // Both ways out were taken and the reader went on: Q in the text, and a
  // confirmed quit (the quit question, or Q and Esc Y in the section menu).
  EXPECT_GT(quits, 0);
  EXPECT_GT(exits, 0);
  // A soak whose keys mostly land in text fields tests the line editor, not
  // the reader's moves and commands: most keys must reach the key loop.
  EXPECT_GT(handled, total / 2);
  // And the dialogues were really entered: each command that asks something
  // read its answers from the back end.
  for (const Opener& o : openers) {
    if (!o.present) continue;
    EXPECT_GT(asked[KeyLabel(FoldLetterCase(o.key))], 0) << o.what;
  }
  RecordProperty("keys_in_key_loop", int(handled));
  RecordProperty("keys_in_dialogues", int(be.reads));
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
  t.backend->Push({key::kEnter, Char('W'), key::kEnter, key::kEnter, key::kEnter});
  t.backend->TerminateAtPoll(100);
  EXPECT_THROW(HandleKey(t.r(), Char('P')), TerminationRequested);
  const std::string out = testing::ReadFileBytes(printer);
  EXPECT_NE(out.find("printed line 99\r\n"), std::string::npos);
  EXPECT_EQ(out.find("printed line 101\r\n"), std::string::npos);
  unsetenv("BINDERY_PRINTER");
}

}  // namespace
}  // namespace bindery
