// The Win32 half's files and programs, as the reader uses them; built with
// mingw-w64 and run under wine (tests/e2e/windows_e2e.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/win32/wide.h"

namespace bindery {
namespace {

TEST(Win32Paths, NamesSplitAtEitherSlashAndAfterADrive) {
  struct Case {
    std::string path, directory, name, stem, config;
  };
  // The rows cover the special cases of the splitters: a drive without a slash, a root that keeps
  // its separator, a share, and a dot in a directory's name that must not pass for an extension.
  const std::vector<Case> cases = {
      {"C:\\Books\\novel.exe", "C:\\Books", "novel.exe", "novel", "C:\\Books\\novel.CFG"},
      {"C:/Books/novel.exe", "C:/Books", "novel.exe", "novel", "C:/Books/novel.CFG"},
      {"C:\\novel.exe", "C:\\", "novel.exe", "novel", "C:\\novel.CFG"},
      {"C:novel.exe", "C:", "novel.exe", "novel", "C:novel.CFG"},
      {"novel.exe", ".", "novel.exe", "novel", "novel.CFG"},
      {"\\\\server\\share\\book.exe", "\\\\server\\share", "book.exe", "book", "\\\\server\\share\\book.CFG"},
      {"D:\\my.books\\novel", "D:\\my.books", "novel", "novel", "D:\\my.books\\novel.CFG"},
      {"\\novel.exe", "\\", "novel.exe", "novel", "\\novel.CFG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(FileName(c.path), c.name) << c.path;
    EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(ConfigFileName(c.path), c.config) << c.path;
  }
}

TEST(Win32Paths, StateGoesToTheLocalApplicationData) {
  struct Case {
    const wchar_t *local, *profile;
    std::string want;
  };
  // A relative LOCALAPPDATA is treated like a missing one and the profile is used instead. The
  // Cyrillic row expects UTF-8 bytes back, and with neither variable set the answer is empty.
  const Case cases[] = {
      {L"C:\\Users\\ana\\AppData\\Local", L"C:\\Users\\ana", "C:\\Users\\ana\\AppData\\Local"},
      {nullptr, L"C:\\Users\\ana", "C:\\Users\\ana\\AppData\\Local"},
      {L"relative", L"C:\\Users\\ana", "C:\\Users\\ana\\AppData\\Local"},
      {L"C:\\Users\\\u043a\u043d\u0438\u0433\u0430\\AppData\\Local", nullptr,
       "C:\\Users\\\xD0\xBA\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0\\AppData\\Local"},
      {nullptr, nullptr, ""},
  };
  wchar_t local[512], profile[512];
  // A variable that is not set gives 0, which is remembered so that it can be unset again at the
  // end.
  const bool had_local = GetEnvironmentVariableW(L"LOCALAPPDATA", local, 512) > 0;
  const bool had_profile = GetEnvironmentVariableW(L"USERPROFILE", profile, 512) > 0;
  for (const Case& c : cases) {
    // A null value removes the variable.
    SetEnvironmentVariableW(L"LOCALAPPDATA", c.local);
    SetEnvironmentVariableW(L"USERPROFILE", c.profile);
    // EXPECT and not ASSERT, so that a failed row still reaches the lines that restore the
    // environment.
    EXPECT_EQ(UserStateDirectory(), c.want) << c.want;
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // row's values.
  SetEnvironmentVariableW(L"LOCALAPPDATA", had_local ? local : nullptr);
  SetEnvironmentVariableW(L"USERPROFILE", had_profile ? profile : nullptr);
}

TEST(Win32Paths, ADirectoryOrDriveInAProgramsNameStopsTheSearch) {
  // "C:x.exe" has no slash, but its drive already says where to look.
  for (const char* name : {"C:\\tools\\x.exe", "tools\\x.exe", "tools/x", "C:x.exe"})
    EXPECT_TRUE(NameHasDirectory(name)) << name;
  // A dot alone does not make a name a path.
  for (const char* name : {"cmd", "cmd.exe", "my.tool"}) EXPECT_FALSE(NameHasDirectory(name)) << name;
}

TEST(Win32Paths, ProgramExtensionsFollowPathext) {
  struct Case {
    const wchar_t* pathext;  // nullptr: unset
    std::vector<std::string> want;
  };
  // The list expected when PATHEXT is unset or empty.
  const std::vector<std::string> standard = {".com", ".exe", ".bat", ".cmd", ".vbs", ".vbe",
                                            ".js",  ".jse", ".wsf", ".wsh", ".msc"};
  // The order of PATHEXT is kept and the names come out in lower case. A repeat is dropped even in
  // another case (".exe" after ".EXE"), as are an empty entry, one without a dot ("bad") and one
  // with two (".a.b").
  const std::vector<Case> cases = {
      {L".COM;.EXE;.BAT;.CMD", {".com", ".exe", ".bat", ".cmd"}},
      {L".EXE;.BAT;.COM;.exe", {".exe", ".bat", ".com"}},
      {L".bat;;.cmd;bad;.a.b", {".bat", ".cmd"}},  // only the names of extensions count
      {L"", standard},
      {nullptr, standard},
  };
  for (const Case& c : cases) {
    SetEnvironmentVariableW(L"PATHEXT", c.pathext);
    EXPECT_EQ(ProgramExtensions(), c.want) << (c.pathext ? Utf8(c.pathext) : "unset");
  }
  // Sets a fixed list rather than the earlier value; the job.bat row of the program search below
  // needs .BAT in it.
  SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
}

TEST(Win32Paths, CmdsOwnCommandsAreKnownInAnyCase) {
  for (const char* name : {"date", "DATE", "Echo", "dir", "type", "ver", "cd", "mklink"})
    EXPECT_TRUE(IsShellCommand(name)) << name;
  // The whole name has to match: an extension, a drive or one more letter makes it something else,
  // and cmd itself is a program and not one of its own commands.
  for (const char* name : {"date.exe", "notepad", "cmd", "", "dates", "C:date"}) EXPECT_FALSE(IsShellCommand(name)) << name;
}

// книга.txt
constexpr const char* kBook = "\\\xd0\xba\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0.txt";

// Gives each test its own fresh directory tree and removes it afterwards. The names to remove are
// listed by hand, so a test that makes a new file must add it to TearDown, or the directories stay
// behind.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time out of each other's files.
    dir = TemporaryDirectory() + "\\bindery-test-" + std::to_string(GetCurrentProcessId());
    // Only the deepest directory is named; dir and bin are made on the way to it.
    ASSERT_TRUE(CreatePrivateDirectories(dir + "\\bin\\sub"));
  }
  void TearDown() override {
    // Most tests make only some of these files, so the results of RemoveEntry are not checked.
    for (const char* f : {"\\bin\\prog.exe", "\\bin\\prog", "\\bin\\tool.com", "\\bin\\note.txt", "\\bin\\job.bat",
                          "\\bin\\out.txt", "\\echoed.txt", "\\swap", kBook})
      RemoveEntry(dir + f);
    // Innermost first, since a directory can be removed only when it is empty.
    RemoveEntry(dir + "\\bin\\sub");
    RemoveEntry(dir + "\\bin");
    RemoveEntry(dir);
  }
  // The contents are never run; the searches only need a file of that name. A failed ASSERT here
  // ends Touch but not the test that called it.
  void Touch(const std::string& name) {
    ASSERT_TRUE(WriteFileAtomically(dir + name, {'M', 'Z'}, 0755)) << name;
  }
  std::string dir;
};

TEST_F(Win32Files, TheTemporaryDirectoryEndsWithoutASeparator) {
  const std::string tmp = TemporaryDirectory();
  ASSERT_FALSE(tmp.empty());
  // Callers such as SetUp add their own "\", which would otherwise be doubled.
  EXPECT_NE(tmp.back(), '\\');
  EXPECT_TRUE(PathExists(tmp));
}

TEST_F(Win32Files, ProgramsAreFoundByTheirExeOrComNameAlongAbsoluteEntriesOnly) {
  Touch("\\bin\\prog.exe");
  Touch("\\bin\\prog");
  Touch("\\bin\\tool.com");
  Touch("\\bin\\note.txt");
  Touch("\\bin\\job.bat");
  const std::string bin = dir + "\\bin";
  struct Case {
    std::string name, list;
    std::optional<std::string> executable, any;
  };
  // executable is what SearchExecutable should find and any what SearchDirectories should, so
  // note.txt is found only by the second. The result keeps the spelling asked for, as PROG.EXE
  // shows. An entry may end in a separator or stand in quotes, and neither reaches the result.
  const std::vector<Case> cases = {
      {"prog.exe", bin, bin + "\\prog.exe", bin + "\\prog.exe"},
      {"PROG.EXE", bin, bin + "\\PROG.EXE", bin + "\\PROG.EXE"},  // names do not tell case apart
      {"prog", bin, std::nullopt, bin + "\\prog"},                // no program without its extension
      {"tool.com", "C:\\nowhere;" + bin + "\\", bin + "\\tool.com", bin + "\\tool.com"},
      {"note.txt", bin, std::nullopt, bin + "\\note.txt"},
      {"job.bat", bin, bin + "\\job.bat", bin + "\\job.bat"},  // PATHEXT names it: cmd runs it
      {"prog.exe", "bin;.;" + std::string("\"") + bin + "\"", bin + "\\prog.exe", bin + "\\prog.exe"},
      {"prog.exe", "bin;.", std::nullopt, std::nullopt},  // relative entries: never the current directory
      {"sub", bin, std::nullopt, std::nullopt},           // a directory is no file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchExecutable(c.name, c.list), c.executable) << c.name << " in " << c.list;
    EXPECT_EQ(SearchDirectories(c.name, c.list), c.any) << c.name << " in " << c.list;
  }
}

TEST_F(Win32Files, TheSwapFileIsNewAndReadsBackWhatWasWritten) {
  const std::string swap = dir + "\\swap";
  const int fd = CreatePrivateFile(swap);
  ASSERT_GE(fd, 0);
  // The name is still in use here, so a second creation must fail rather than open the same file.
  EXPECT_LT(CreatePrivateFile(swap), 0) << "a second file of the name was made";
  std::vector<uint8_t> data(300000);
  // The bytes run through all 256 values before repeating, since 7 is odd; i = 37 gives 259,
  // stored as 3.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  ASSERT_TRUE(WriteAllAt(fd, data.data(), data.size()));
  std::vector<uint8_t> back(data.size());
  // Nothing moves the file position between writing and reading, so ReadAllAt has to begin at the
  // start by itself.
  ASSERT_TRUE(ReadAllAt(fd, back.data(), back.size()));
  EXPECT_EQ(back, data);
  CloseFile(fd);
  EXPECT_TRUE(RemoveEntry(swap));
  EXPECT_FALSE(PathExists(swap));
}

TEST_F(Win32Files, NamesOutsideTheAnsiCodePageAreKept) {
  // Cyrillic: no Western (or any single-byte Latin) ANSI code page holds it,
  // so a narrow call would turn the name into question marks.
  const std::string name = dir + kBook;
  ASSERT_TRUE(WriteFileAtomically(name, {'h', 'i'}, 0644));
  EXPECT_TRUE(IsFileEntry(name));
  const std::optional<std::vector<uint8_t>> back = ReadWholeFile(name);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<uint8_t>{'h', 'i'}));
  // The same name in capitals must reach the same file, so the match of case has to work beyond
  // ASCII.
  EXPECT_TRUE(SameFile(name, dir + "\\\xd0\x9a\xd0\x9d\xd0\x98\xd0\x93\xd0\x90.TXT"));  // КНИГА.TXT
  // A directory can be opened for its identity too, so this false comes from comparing two files
  // and not from a failed open.
  EXPECT_FALSE(SameFile(name, dir + "\\bin"));
  EXPECT_TRUE(FileDate(name).has_value());
}

TEST_F(Win32Files, AChildProgramRunsOrSaysWhyNot) {
  const std::string cmd = *SearchExecutable("cmd.exe", EnvironmentValue("PATH"));
  int handed = 0, taken = 0;
  // The child exits with 3 and the result is still kRan: it tells whether the program ran, not how
  // it ended. The first callback hands the console over and the second takes it back, once each.
  EXPECT_EQ(RunChildProgram(cmd, "cmd", {"/c", "exit", "3"}, [&] { ++handed; }, [&] { ++taken; }),
            exec_code::kRan);
  EXPECT_EQ(handed, 1);
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(RunChildProgram(dir + "\\missing.exe", "missing", {}, [&] { ++handed; }, nullptr), exec_code::kNotFound);
  EXPECT_EQ(RunChildProgram(dir + "\\bin", "bin", {}, [&] { ++handed; }, nullptr), exec_code::kAccessDenied);
  // Still 1 after the two failed starts, so neither of them called the first callback.
  EXPECT_EQ(handed, 1) << "the console was handed over for a program that could not start";
}

TEST_F(Win32Files, CmdRunsItsOwnCommandsAndBatchFiles) {
  // DATE, ECHO and the rest are no files: cmd runs them, with what the
  // book left unquoted (here a redirection) for cmd to read.
  const std::string echoed = dir + "\\echoed.txt";
  // The ">" must reach cmd without quotes to act as a redirection. Quoted, it would be printed as
  // text and no file would appear.
  EXPECT_EQ(RunChildProgram("echo", "echo", {"from", "the", "book>" + echoed}, nullptr, nullptr), exec_code::kRan);
  std::optional<std::vector<uint8_t>> text = ReadWholeFile(echoed);
  ASSERT_TRUE(text) << "echo wrote nothing";
  EXPECT_EQ(std::string(text->begin(), text->end()), "from the book\r\n");

  // A batch file, its argument with a blank kept whole.
  const std::string bat = dir + "\\bin\\job.bat";
  // %~1 is the first argument without its quotes, and %~dp0 is the batch file's own directory with
  // a closing "\". If the argument were split at the blank, only "two" would be written.
  const std::string script = "@echo %~1> \"%~dp0out.txt\"\r\n";
  ASSERT_TRUE(WriteFileAtomically(bat, std::vector<uint8_t>(script.begin(), script.end()), 0644));
  EXPECT_EQ(RunChildProgram(bat, "job", {"two words"}, nullptr, nullptr), exec_code::kRan);
  text = ReadWholeFile(dir + "\\bin\\out.txt");
  ASSERT_TRUE(text) << "the batch file did not run";
  EXPECT_EQ(std::string(text->begin(), text->end()), "two words\r\n");
  // A missing batch file has to be reported as not found, although cmd is what would run it.
  EXPECT_EQ(RunChildProgram(dir + "\\bin\\missing.bat", "missing", {}, nullptr, nullptr), exec_code::kNotFound);
}

}  // namespace
}  // namespace bindery
