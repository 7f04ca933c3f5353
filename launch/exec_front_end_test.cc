#include "launch/exec_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "launch/swap_exec.h"
#include "tests/pty.h"
#include "platform/signals.h"
#include "tests/test_reader.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void Touch(const std::string& path, bool executable = true) {
  testing::WriteFileBytes(path, "#!/bin/sh\nexit 0\n");
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// Two empty directories, a and b, and the PATH "a:b".
struct SearchPath {
  TempDir t;
  std::string a = t.File("a"), b = t.File("b"), list = a + ":" + b;
  SearchPath() {
    fs::create_directories(a);
    fs::create_directories(b);
  }
};

TEST(ResolveProgramTest, SearchOrder) {
  const SearchPath dirs;
  const std::string &a = dirs.a, &b = dirs.b, &path = dirs.list;

  EXPECT_EQ(ResolveProgram("edit", path), std::nullopt);
  Touch(b + "/edit.exe");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit.exe");
  // Every directory is searched for edit.com before any for edit.exe.
  Touch(a + "/edit.exe");
  Touch(b + "/edit.com");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit.com");
  // The name as written comes first, and a directory of that name is no program.
  fs::create_directories(a + "/edit");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit.com");
  Touch(b + "/edit");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit");
  // With a '.' no extension is tried; the book's case is the file's case.
  EXPECT_EQ(ResolveProgram("edit.txt", path), std::nullopt);
  EXPECT_EQ(ResolveProgram("EDIT", path), std::nullopt);
  EXPECT_EQ(ResolveProgram("", path), std::nullopt);
}

// As exec and shells do, a file that cannot be executed is passed over; only
// when there is nothing else is it taken, so that running it says why not.
TEST(ResolveProgramTest, PassesOverFilesThatCannotBeExecuted) {
  const SearchPath dirs;
  const std::string &a = dirs.a, &b = dirs.b, &path = dirs.list;
  Touch(a + "/edit", false);
  EXPECT_EQ(ResolveProgram("edit", path), a + "/edit");
  Touch(b + "/edit.com");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit.com");
  Touch(b + "/edit");
  EXPECT_EQ(ResolveProgram("edit", path), b + "/edit");
}

TEST(SplitArgumentsTest, DoubleQuotesGroupBlanksAndNothingElseIsSpecial) {
  struct Case {
    std::string tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  one \t two  ", {"one", "two"}},
      {"\"two words\" three", {"two words", "three"}},
      {"a\"b c\"d", {"ab cd"}},                   // quotes may stand inside an argument
      {"\"\" x \"\"", {"", "x", ""}},             // an empty pair is an empty argument
      {"\"open to the end", {"open to the end"}},  // a quote left open runs to the end
      {"$HOME *.txt a|b >out 'single'", {"$HOME", "*.txt", "a|b", ">out", "'single'"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.tail), c.args) << c.tail;
}

TEST(ResolveProgramTest, NameWithADirectoryIsUsedAsWritten) {
  EXPECT_EQ(ResolveProgram("tools/view.exe", "/usr/bin"), "tools/view.exe");
  EXPECT_EQ(ResolveProgram("/no/such/prog", "/usr/bin"), "/no/such/prog");
}

TEST(ResolveProgramTest, CurrentDirectoryIsNeverSearched) {
  TempDir t;
  Touch(t.File("edit"));
  const fs::path before = fs::current_path();
  fs::current_path(t.path);
  // Empty and relative PATH entries would mean the current directory.
  const auto found = ResolveProgram("edit", ":.:./:" + t.path.substr(1));
  fs::current_path(before);
  EXPECT_EQ(found, std::nullopt);
  EXPECT_EQ(ResolveProgram("edit", "/nonexistent:" + t.path + "/"), t.File("edit"));
}

TEST(SwapFileTest, StaleOnceWrittenBeforeYesterday) {
  struct Case {
    CalendarDate file, today;
    bool stale;
  } cases[] = {
      {{15, 3, 2024}, {15, 3, 2024}, false},
      {{14, 3, 2024}, {15, 3, 2024}, false},
      {{13, 3, 2024}, {15, 3, 2024}, true},
      {{20, 2, 2024}, {15, 3, 2024}, true},
      {{10, 2, 2024}, {15, 3, 2024}, true},
      {{20, 1, 2024}, {15, 3, 2024}, true},
      {{20, 3, 2019}, {15, 3, 2024}, true},   // the same day of an earlier year
      {{16, 3, 2024}, {15, 3, 2024}, false},  // from after today: the clock went back
      {{31, 3, 2024}, {1, 4, 2024}, false},   // yesterday, in the month before
      {{30, 3, 2024}, {1, 4, 2024}, true},
      {{29, 2, 2024}, {1, 3, 2024}, false},   // a leap day
      {{31, 12, 2023}, {1, 1, 2024}, false},  // yesterday, in the year before
      {{30, 12, 2023}, {1, 1, 2024}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file.day) + "." + std::to_string(c.file.month) + "." +
                 std::to_string(c.file.year));
    EXPECT_EQ(IsStaleSwapFile(c.file, c.today), c.stale);
  }
}

TEST(SwapFileTest, NameChoice) {
  TempDir t;
  LaunchState st;
  const std::string one = t.File("btswap1.$$$"), two = t.File("btswap2.$$$");
  ChooseSwapFileName(st, t.path, Today());
  EXPECT_EQ(st.swap_file_name, one);

  // A fresh file of another reader: the next digit, kept for later runs.
  testing::WriteFileBytes(one, "x");
  const CalendarDate file_day = *FileDate(one);
  ChooseSwapFileName(st, t.path, file_day);
  EXPECT_EQ(st.swap_file_name, two);
  fs::remove(one);
  ChooseSwapFileName(st, t.path, file_day);
  EXPECT_EQ(st.swap_file_name, two);

  // A stale file is removed and its name used.
  testing::WriteFileBytes(two, "x");
  const CalendarDate two_days_on{file_day.day + 2, file_day.month, file_day.year};
  ChooseSwapFileName(st, t.path, two_days_on);
  EXPECT_EQ(st.swap_file_name, two);
  EXPECT_FALSE(fs::exists(two));

  // A stale entry that cannot be removed does not hold the search up.
  fs::create_directory(two);
  ChooseSwapFileName(st, t.path, two_days_on);
  EXPECT_EQ(st.swap_file_name, t.File("btswap3.$$$"));

  // All names fresh: the last one is taken untested.
  for (char d = '3'; d <= '9'; ++d) testing::WriteFileBytes(t.File(std::string("btswap") + d + ".$$$"), "x");
  ChooseSwapFileName(st, t.path, file_day);
  EXPECT_EQ(st.swap_file_name, t.File("btswap9.$$$"));
  EXPECT_EQ(st.swap_digit, '9');
}

TEST(SwapFileTest, PrepareNeverReusesAnExistingFile) {
  TempDir t;
  LaunchState st;
  testing::WriteFileBytes(t.File("taken"), "keep");
  EXPECT_FALSE(PrepareSwap(st, 100, t.File("taken")));
  EXPECT_EQ(testing::ReadFileBytes(t.File("taken")), "keep");
  EXPECT_FALSE(PrepareSwap(st, 0, t.File("new")));
  EXPECT_FALSE(PrepareSwap(st, 100, ""));

  ASSERT_TRUE(PrepareSwap(st, 100, t.File("new")));
  EXPECT_EQ(fs::status(t.File("new")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(PrepareSwap(st, 100, t.File("other")));  // one medium at a time
  ReleaseSwap(st);
  EXPECT_FALSE(fs::exists(t.File("new")));
  EXPECT_FALSE(st.swap_file_in_use);
}

TEST(SwapFileTest, PreparedFileIsRemovedWhenTheProgramEnds) {
  TempDir t;
  const std::string name = t.File("btswap1.$$$");
  EXPECT_EXIT(
      {
        LaunchState st;
        if (!PrepareSwap(st, 100, name)) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(name));
}

// A reader whose swap files go to a directory of the test's own.
struct RunProgramTest : ::testing::Test {
  RunProgramTest() : tr(MakeBook()) { tr.r().launch.swap_directory = t.path; }
  static Book MakeBook() {
    testing::RawBook raw;
    raw.lines = testing::NumberedLines(40);
    return raw.Build();
  }
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = t.File(name);
    testing::WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  int Run(const std::string& entry_text) { return RunProgram(tr.r(), tr.r().launch, ParseProgramEntry(entry_text)); }
  TempDir t;
  testing::TestReader tr;
};

TEST_F(RunProgramTest, ResultCodes) {
  const std::string plain = t.File("notes.txt");
  testing::WriteFileBytes(plain, "not a program");
  const std::string garbage = t.File("garbage");
  testing::WriteFileBytes(garbage, "\x01\x02\x03 not a known format");
  fs::permissions(garbage, fs::perms::owner_all);
  Script("ok", "exit 3");  // the child's own status is not looked at

  struct Case { std::string entry; int result; } cases[] = {
      {"[X:bindery-surely-missing-program]", 2},
      {"[X:" + t.File("missing") + "]", 2},
      {"[X:" + plain + "/inside]", 3},
      {"[X:" + t.path + "]", 5},
      {"[X:" + plain + "]", 5},
      {"[X:" + garbage + "]", 11},
      {"[X:" + t.File("ok") + " a b]", 0},
      {"[X -S:" + t.File("ok") + "]", 0},
      {"[X:true]", 0},  // a bare name found along PATH
      {"[X " + t.File("ok") + "]", 2},  // malformed: never run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(Run(c.entry), c.result);
    EXPECT_EQ(tr.r().launch.exec_result, c.result);
    EXPECT_FALSE(tr.r().launch.swap_file_in_use);
  }
}

TEST_F(RunProgramTest, ArgumentsArriveSplitWithoutAShell) {
  const std::string out = t.File("args");
  const std::string script = Script("show", "for a in \"$@\"; do echo \"<$a>\"; done > \"$1\"");
  EXPECT_EQ(Run("[X:" + script + " " + out + "   two  $HOME;*]"), 0);
  EXPECT_EQ(testing::ReadFileBytes(out), "<" + out + ">\n<two>\n<$HOME;*>\n");

  // A long command tail and a long program path reach the child whole, in a
  // swapped run as in a plain one.
  const std::string long_arg(200, 'a');
  const std::string deep = t.File(std::string(70, 'd'));
  fs::create_directory(deep);
  const std::string long_path = deep + "/show";
  fs::copy_file(script, long_path);
  for (const char* options : {"", " -S"}) {
    SCOPED_TRACE(options);
    fs::remove(out);
    EXPECT_EQ(Run(std::string("[X") + options + ":" + long_path + " " + out + " " + long_arg + "]"), 0);
    EXPECT_EQ(testing::ReadFileBytes(out), "<" + out + ">\n<" + long_arg + ">\n");
  }
}

// Ctrl-C typed at the terminal reaches the child and the reader alike; it is
// the child's, and the reader lives on.
TEST_F(RunProgramTest, CtrlCTypedAtTheChildDoesNotEndTheReader) {
  const std::string out = t.File("after");
  const std::string script = Script("interrupted", "echo ready; sleep 10; echo done > \"$1\"");
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallTerminationHandlers();
    if (Run("[X -S:" + script + " " + out + "]") != 0) std::_Exit(10);
    std::_Exit(PendingTermination() == 0 ? 0 : 11);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  PtyChild child{master, pid};
  std::string seen;
  const double deadline = NowSeconds() + 10;
  while (seen.find("ready") == std::string::npos && NowSeconds() < deadline && PtyRead(child, seen, 50) >= 0) {
  }
  ASSERT_NE(seen.find("ready"), std::string::npos);
  // A Ctrl-C that comes while the shell starts sleep is lost in the shell's
  // fork; typed again until the child has gone, each one must be ignored.
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    ASSERT_TRUE(PtyWrite(child, "\x03"));
    PtyRead(child, seen, 100);
  }
  child.pid = -1;
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(out));  // the child ended at the Ctrl-C
}

// A signal that ends the reader, sent to it while the child runs, is passed
// on to the child: the child ends there, and the reader keeps the signal to
// end as Q does. The keyboard's interrupt and quit are the child's alone.
TEST_F(RunProgramTest, ASignalSentToTheReaderIsPassedOnToTheChild) {
  const std::string out = t.File("after");
  const std::tuple<const char*, int, const char*> signals[] = {
      {"TERM", SIGTERM, ""}, {"HUP", SIGHUP, ""}, {"INT", 0, "done\n"}, {"QUIT", 0, "done\n"}};
  for (const auto& [name, pending, written] : signals) {
    SCOPED_TRACE(name);
    fs::remove(out);
    const std::string script =
        Script("signaller", std::string("kill -") + name + " $PPID; sleep 0.3; echo done > \"$1\"");
    EXPECT_EXIT(
        {
          InstallTerminationHandlers();
          if (Run("[X -S:" + script + " " + out + "]") != 0) std::_Exit(10);
          if (testing::ReadFileBytes(out) != written) std::_Exit(11);
          std::_Exit(PendingTermination() == pending ? 0 : 12);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(RunProgramTest, SwapFileLivesOnlyWhileTheChildRuns) {
  const std::vector<uint8_t> book_before = tr.r().book.Payload();
  const std::string swap = t.File("btswap1.$$$"), seen = t.File("seen");
  const std::string script = Script(
      "check", "if [ -f \"$1\" ]; then echo \"$(wc -c < \"$1\") $(stat -c %a \"$1\")\"; else echo absent; fi > \"$2\"");

  EXPECT_EQ(Run("[X:" + script + " " + swap + " " + seen + "]"), 0);
  EXPECT_EQ(testing::ReadFileBytes(seen), std::to_string(kPayloadSize) + " 600\n");
  EXPECT_FALSE(fs::exists(swap));
  EXPECT_EQ(tr.r().book.Payload(), book_before);

  // -S leaves the book in memory: no swap file at all.
  EXPECT_EQ(Run("[X -S:" + script + " " + swap + " " + seen + "]"), 0);
  EXPECT_EQ(testing::ReadFileBytes(seen), "absent\n");

  // A swap file that cannot be created (all names taken) runs the child unswapped.
  for (char d = '1'; d <= '9'; ++d) testing::WriteFileBytes(t.File(std::string("btswap") + d + ".$$$"), "x");
  EXPECT_EQ(Run("[X:" + script + " " + t.File("btswap9.$$$") + " " + seen + "]"), 0);
  EXPECT_EQ(testing::ReadFileBytes(seen), "1 644\n");
  EXPECT_EQ(testing::ReadFileBytes(t.File("btswap9.$$$")), "x");
  EXPECT_EQ(tr.r().book.Payload(), book_before);
}

TEST_F(RunProgramTest, BookThatCannotBeReadBackEndsTheReader) {
  const std::string swap = t.File("btswap1.$$$");
  const char* damages[] = {
      ": > \"$1\"",                                                      // truncated
      "rm \"$1\"",                                                       // gone (the open file still reads)
      "printf 'ZZZZ' | dd of=\"$1\" bs=1 seek=3 conv=notrunc 2>/dev/null",  // same size, other bytes
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    testing::TestReader fresh(MakeBook());
    fresh.r().launch.swap_directory = t.path;
    const std::string script = Script("damage", damage);
    int code = -1;
    try {
      RunProgram(fresh.r(), fresh.r().launch, ParseProgramEntry("[X:" + script + " " + swap + "]"));
    } catch (const ProgramExit& e) {
      code = e.code;
    }
    if (std::string(damage).rfind("rm", 0) == 0) {
      EXPECT_EQ(code, -1);  // the reader holds the file open, so nothing is lost
    } else {
      EXPECT_EQ(code, kExitSwapUnreadable);
    }
    EXPECT_FALSE(fs::exists(swap));
    EXPECT_FALSE(fresh.r().launch.swap_file_in_use);
  }
}

}  // namespace
}  // namespace bindery
