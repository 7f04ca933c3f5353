#include "output/send_to_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "tests/book_sizes.h"
#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;
using testing::RawBook;
using testing::ReadFileBytes;
using testing::RecordingReader;
using testing::TempDir;
using testing::WriteFileBytes;

RawBook OneLine() {
  RawBook rb;
  rb.lines = {"one"};
  return rb;
}
const std::string kOneLineFile = "\n\n        one\n";

// Many lines, so that sending fills the file's buffer several times over.
RawBook LongBook() {
  RawBook rb;
  for (int i = 1; i <= 300; ++i) rb.lines.push_back("line number " + std::to_string(i) + " of a longer text");
  return rb;
}

// T with the whole manuscript, `name` offered and taken with Enter, then any
// further keys (the append/overwrite answer, an Esc while sending).
void Send(RecordingReader& t, const std::string& name, std::vector<Key> more = {}) {
  t.r().send.send_file_name = name;
  t.backend->Push({Char('W'), key::kEnter});
  for (Key k : more) t.backend->Push(k);
  HandleKey(t.r(), Char('T'));
}

// The file is UTF-8 whatever the book's layout: a code page 437 book's
// letters as their characters, a Unicode book's as they are.
TEST(SendToFileTest, TheFileIsUtf8InEveryLayout) {
  for (const ImageLayout layout : {ImageLayout::kClassic, ImageLayout::kUnicode}) {
    RawBook rb;
    rb.layout = layout;
    rb.dictionary_on = false;  // bytes from 127 up are characters
    rb.lines = {layout == ImageLayout::kClassic ? "Caf\x82 \xC9\xCD\xBB"
                                                : "Caf\u00e9 \u0142\u00f3d\u017a \u65e5\u672c \u2705"};
    RecordingReader t(rb.Build());
    TempDir dir;
    const std::string out = dir.File("out.txt");
    Send(t, out);
    EXPECT_EQ(ReadFileBytes(out), layout == ImageLayout::kClassic
                                      ? "\n\n        Caf\u00e9 \u2554\u2550\u2557\n"
                                      : "\n\n        Caf\u00e9 \u0142\u00f3d\u017a \u65e5\u672c \u2705\n");
  }
}

TEST(SendToFileTest, WritesTheBookLinesInTheFileFormat) {
  RawBook rb;
  rb.lines = {
      "plain",
      "\x06" "bold\x05 and \x10it\x11 \x03u\x04",
      "-C-screen only",
      "[Xprog]visible",
      "\x01\xDA\xC4\xBF",  // verbatim: box-drawing bytes, not dictionary words
      "a\x0C" "b",
      "c~d",
      "\tt",
      std::string("\x00=\x05", 3),
      "trailing  ",
  };
  RecordingReader t(rb.Build());
  TempDir dir;
  const std::string out = dir.File("out.txt");
  Send(t, out);
  EXPECT_EQ(ReadFileBytes(out),
            "\n\n"
            "        plain\n"
            "        <bold> and <it> <u>\n"
            "        [Xprog]visible\n"
            "        \u250c\u2500\u2510\n"
            "        a b\n"
            "        cd\n"
            "                t\n"
            "        =====\n"
            "        trailing  \n");
  EXPECT_FALSE(t.backend->Showed("already exists")) << "a new name is created without a question";
  EXPECT_FALSE(t.backend->Showed("error"));
  EXPECT_EQ(t.backend->Pending(), 0u);
}

TEST(SendToFileTest, ScreenRangeAndTypedName) {
  RawBook rb;
  rb.lines = testing::NumberedLines(40);
  rb.left_margin = 2;
  RecordingReader t(rb.Build());
  TempDir dir;
  SetTopLine(t.r(), 30);
  const std::string out = dir.File("s.txt");
  t.backend->Push(Char('C'));
  t.backend->PushText(out.c_str());
  t.backend->Push(key::kEnter);
  HandleKey(t.r(), Char('t'));
  std::string want = "\n\n";
  for (int i = 30; i <= 40; ++i) want += "  Line " + std::to_string(i) + "\n";
  EXPECT_EQ(ReadFileBytes(out), want);
  EXPECT_EQ(t.r().send.send_file_name, out);
}

TEST(SendToFileTest, AppendOrOverwriteAndTheOfferedAnswer) {
  RecordingReader t(OneLine().Build());
  TempDir dir;
  const std::string out = dir.File("old.txt");
  WriteFileBytes(out, "OLD\r\n");
  Send(t, out, {key::kEnter});  // the first offer is A
  EXPECT_TRUE(t.backend->Showed(" File already exists, <A>ppend or <O>verwrite ? (or Esc) A "));
  EXPECT_EQ(ReadFileBytes(out), "OLD\r\n" + kOneLineFile);
  Send(t, out, {Char('o')});
  EXPECT_EQ(ReadFileBytes(out), kOneLineFile);
  Send(t, out, {key::kEnter});  // now the offer is O
  EXPECT_EQ(ReadFileBytes(out), kOneLineFile);
  EXPECT_EQ(t.r().send.append_default, 'O');
  Send(t, out, {Char('a')});
  EXPECT_EQ(ReadFileBytes(out), kOneLineFile + kOneLineFile);
}

TEST(SendToFileTest, EscAtTheQuestionKeepsTheFileAndTheTypedName) {
  RecordingReader t(OneLine().Build());
  TempDir dir;
  const std::string out = dir.File("keep.txt");
  WriteFileBytes(out, "KEEP");
  t.backend->Push(Char('W'));
  t.backend->PushText(out.c_str());
  t.backend->Push({key::kEnter, key::kEsc});
  HandleKey(t.r(), Char('T'));
  EXPECT_EQ(ReadFileBytes(out), "KEEP");
  EXPECT_EQ(t.r().send.send_file_name, out) << "offered again by the next T";
}

TEST(SendToFileTest, NeverWritesTheProgramOrItsConfigFile) {
  TempDir dir;
  const std::string exe = dir.File("book"), cfg = dir.File("book.CFG");
  WriteFileBytes(exe, "PROGRAM");
  WriteFileBytes(cfg, "CONFIG");
  fs::create_directory(dir.File("sub"));
  fs::create_symlink(cfg, dir.File("cfg-link"));
  fs::create_hard_link(exe, dir.File("exe-hard"));
  fs::create_symlink(dir.File("later.CFG"), dir.File("dangling"));
  struct Case {
    std::string name, config;
  } cases[] = {
      {exe, cfg},
      {cfg, cfg},
      {dir.File("cfg-link"), cfg},
      {dir.File("exe-hard"), cfg},
      {dir.File("sub/../book.CFG"), cfg},
      {dir.File("dangling"), dir.File("later.CFG")},  // a ConfigFile not written yet
      {"", cfg},
  };
  for (const Case& c : cases) {
    RecordingReader t(OneLine().Build());
    t.r().startup.exe_path = exe;
    t.r().startup.config_path = c.config;
    Send(t, c.name, {Char('O'), Char(' ')});
    EXPECT_TRUE(t.backend->Showed("  Cannot create " + c.name + ".  Press any key.  ")) << c.name;
    EXPECT_FALSE(t.backend->Showed("already exists")) << c.name;
    EXPECT_EQ(ReadFileBytes(exe), "PROGRAM") << c.name;
    EXPECT_EQ(ReadFileBytes(cfg), "CONFIG") << c.name;
    EXPECT_FALSE(fs::exists(dir.File("later.CFG"))) << c.name;
  }
}

// The system's reason follows where there is one; a long name gives way to
// it from the front, keeping the file's own name.
TEST(SendToFileTest, CannotCreateInAMissingDirectoryOrOverADirectory) {
  TempDir dir;
  const std::string deep = dir.File(std::string(60, 'd') + "/notes.txt");
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"/nope/x.txt", "Cannot create /nope/x.txt: No such file or directory"},
      {dir.path, "Cannot create " + dir.path},
      {deep, "Cannot create ..." + deep.substr(deep.size() - 15) + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    RecordingReader t(OneLine().Build());
    Send(t, c.name, {Char(' ')});
    EXPECT_TRUE(t.backend->Showed("  " + c.shown + ".  Press any key.  ")) << c.name;
    EXPECT_FALSE(t.backend->Showed("already exists")) << c.name;
  }
}

TEST(SendToFileTest, AFullDiskIsAWriteError) {
  // A short text fails only when the last buffer is written at the close, a
  // long one while the lines are still being sent.
  // Keys typed while sending are read and dropped, so the message waits on
  // an empty script: the wait itself shows it was asked for.
  for (const RawBook& rb : {OneLine(), LongBook()}) {
    RecordingReader t(rb.Build());
    EXPECT_THROW(Send(t, "/dev/full", {Char('A')}), ScriptExhausted);
    EXPECT_EQ(t.backend->waits.back().substr(0, 62),
              "  File write error: No space left on device.  Press any key.  ") << rb.lines.size();
    EXPECT_TRUE(fs::exists("/dev/full"));
  }
}

TEST(SendToFileTest, EscWhileSendingUndoesOnlyThisCommand) {
  struct Case {
    const char* name;
    bool existed;
    std::vector<Key> answer;
    bool kept;
  } cases[] = {
      {"new file", false, {}, false},
      {"overwritten file", true, {Char('O')}, false},
      {"appended file", true, {Char('A')}, true},
  };
  for (const Case& c : cases) {
    RecordingReader t(LongBook().Build());
    TempDir dir;
    const std::string out = dir.File("esc.txt");
    if (c.existed) WriteFileBytes(out, "EARLIER");
    // Other keys are dropped; the Esc comes once several buffers are on disk.
    std::vector<Key> keys = c.answer;
    keys.insert(keys.end(), 100, Char('x'));
    keys.push_back(key::kEsc);
    Send(t, out, keys);
    EXPECT_EQ(t.backend->Pending(), 0u) << c.name;
    EXPECT_EQ(fs::exists(out), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(ReadFileBytes(out), "EARLIER") << c.name;
    }
    EXPECT_FALSE(t.backend->Showed("error")) << c.name;
  }
}

TEST(SendToFileTest, TerminationWhileSendingLeavesNoHalfWrittenFile) {
  for (bool existed : {false, true}) {
    RecordingReader t(LongBook().Build());
    TempDir dir;
    const std::string out = dir.File("signal.txt");
    if (existed) WriteFileBytes(out, "EARLIER");
    t.r().send.send_file_name = out;
    t.backend->Push({Char('W'), key::kEnter});
    if (existed) t.backend->Push(Char('A'));
    // Well past the first buffer, so that part of the text is on disk.
    t.backend->TerminateAtPoll(150);
    EXPECT_THROW(HandleKey(t.r(), Char('T')), TerminationRequested);
    EXPECT_EQ(fs::exists(out), existed);
    if (existed) {
      EXPECT_EQ(ReadFileBytes(out), "EARLIER");
    }
  }
}

// Sending from books of each layout, up to the most lines a book has.
class SendSizeTest : public ::testing::TestWithParam<testing::BookSize> {
 protected:
  // T with the range answer (none when the book asks none), into a new file;
  // returns what the file holds.
  std::string SendRange(RecordingReader& t, std::vector<Key> answer) {
    const std::string out = dir_.File("sent" + std::to_string(++files_) + ".txt");
    t.r().send.send_file_name = out;
    answer.push_back(key::kEnter);
    for (Key k : answer) t.backend->Push(k);
    HandleKey(t.r(), Char('T'));
    EXPECT_EQ(t.backend->Pending(), 0u);
    return ReadFileBytes(out);
  }
  // The file form of lines first..last of a numbered book.
  static std::string Expected(int first, int last) {
    std::string s = "\n\n";
    for (int n = first; n <= last; ++n) s += "        Line " + std::to_string(n) + "\n";
    return s;
  }
  TempDir dir_;
  int files_ = 0;
};

TEST_P(SendSizeTest, EachRangeReachesTheFileWhole) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  rb.sections = {{"Front", 1}, {"Back", lines - 1000}};
  RecordingReader t(rb.Build());
  Session& r = t.r();
  HandleKey(r, key::kEnd);
  EXPECT_EQ(SendRange(t, {Char('W')}), Expected(1, lines));
  EXPECT_EQ(SendRange(t, {Char('S')}), Expected(lines - 1000, lines));
  EXPECT_EQ(SendRange(t, {Char('C')}), Expected(lines - 22, lines));
  HandleKey(r, Char('B'));
  for (int i = 0; i < 30; ++i) HandleKey(r, key::kUp);
  EXPECT_EQ(SendRange(t, {Char('M')}), Expected(lines - 30, lines));
}

TEST_P(SendSizeTest, AMarkedOnlyBookSendsTheBlockItsLimitAllows) {
  const int lines = GetParam().lines;
  RawBook rb = testing::NumberedBook(GetParam());
  rb.output_level = kMarkedOnlyLevel;
  rb.mark_limit = lines / 2;
  RecordingReader t(rb.Build());
  Session& r = t.r();
  HandleKey(r, Char('B'));  // the anchor on line 23, the bottom row
  HandleKey(r, key::kEnd);
  EXPECT_EQ(r.mark.block_first, 23);
  EXPECT_EQ(r.mark.block_last, 23 + lines / 2 - 1);
  EXPECT_EQ(SendRange(t, {}), Expected(23, 23 + lines / 2 - 1));
}

INSTANTIATE_TEST_SUITE_P(BookSizes, SendSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
