/*
 * Checks the path, file, directory and pipe helpers against the real file system rather than
 * fakes. Tests that need files build them in their own TempDir, call the helper, then look at the
 * result through an independent route such as stat, a directory listing or raw reads. Expected
 * values partly depend on process state: the environment, the umask, the effective user and the
 * name of the test executable. State that a test changes for the whole process is put back before
 * it ends.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

using testing::TempDir;

// Copies by iterator, so zero bytes inside the string are kept.
std::vector<uint8_t> Data(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The listing includes hidden names, so a leftover temporary file would show. Its order is
// unspecified, so callers compare it only with a single expected name.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(Files, UserStateDirectoryFollowsXdgThenHome) {
  struct Case {
    const char *state, *home, *want;
  };
  const Case cases[] = {
      {"/st", "/home/ana", "/st"},
      {nullptr, "/home/ana", "/home/ana/.local/state"},
      {"relative", "/home/ana", "/home/ana/.local/state"},  // not an absolute path: ignored
      {"", "/home/ana", "/home/ana/.local/state"},
      {nullptr, "home", ""},
      {nullptr, nullptr, ""},
  };
  // The variables belong to the whole process, and the last row leaves both unset, so later tests
  // would see that without the restore. EnvironmentValue returns an empty string for an unset
  // variable, which is why empty is restored as unset.
  const std::string saved_state = EnvironmentValue("XDG_STATE_HOME"), saved_home = EnvironmentValue("HOME");
  // A null value removes the variable, while "" sets it to empty; the table needs both, as they
  // are different inputs with the same expected result.
  auto put = [](const char* name, const char* value) { value ? ::setenv(name, value, 1) : ::unsetenv(name); };
  for (const Case& c : cases) {
    put("XDG_STATE_HOME", c.state);
    put("HOME", c.home);
    EXPECT_EQ(UserStateDirectory(), c.want) << (c.state ? c.state : "unset") << " " << (c.home ? c.home : "unset");
  }
  put("XDG_STATE_HOME", saved_state.empty() ? nullptr : saved_state.c_str());
  put("HOME", saved_home.empty() ? nullptr : saved_home.c_str());
}

TEST(Files, WriteFileAtomicallyCreatesAndReplaces) {
  TempDir dir;
  std::string path = dir.File("out");
  ASSERT_TRUE(WriteFileAtomically(path, Data("first version, longer"), 0644));
  // The length 8 counts six letters, the zero byte and 0xff; without it the string would end at
  // the zero. The new contents are shorter than the first 21 bytes, so any old tail left behind
  // would fail the comparison.
  ASSERT_TRUE(WriteFileAtomically(path, Data(std::string("second\0\xff", 8)), 0700));
  EXPECT_EQ(ReadWholeFile(path), Data(std::string("second\0\xff", 8)));
  // Nothing but the file itself is left behind.
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out"});

  // The umask can be read only by setting it, so it is cleared and put back at once. With 022 the
  // expected mode stays 0700, which also shows that the second call's mode replaced 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u & ~mask);
}

TEST(Files, FailedWriteLeavesNoTrace) {
  TempDir dir;
  // The parent directory does not exist, and the write must fail rather than create it; the
  // listing at the end would show "missing" otherwise.
  EXPECT_FALSE(WriteFileAtomically(dir.File("missing/out"), Data("x"), 0644));
  // A directory in the way of the rename: the old directory stays, and the
  // temporary file is removed.
  std::filesystem::create_directory(dir.File("busy"));
  testing::WriteFileBytes(dir.File("busy/keep"), "k");
  EXPECT_FALSE(WriteFileAtomically(dir.File("busy"), Data("x"), 0644));
  EXPECT_EQ(testing::ReadFileBytes(dir.File("busy/keep")), "k");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"busy"});
}

TEST(Files, ReadWholeFile) {
  TempDir dir;
  // The zero byte deep inside shows that the contents are taken by length, not up to a terminator.
  std::string big(200000, 'q');
  big[123456] = '\0';
  testing::WriteFileBytes(dir.File("big"), big);
  testing::WriteFileBytes(dir.File("empty"), "");
  EXPECT_EQ(ReadWholeFile(dir.File("big")), Data(big));
  EXPECT_EQ(ReadWholeFile(dir.File("empty")), std::vector<uint8_t>{});
  // An absent file gives no value at all, which callers can tell from the empty vector of an empty
  // file.
  EXPECT_EQ(ReadWholeFile(dir.File("absent")), std::nullopt);
}

TEST(Files, FileForReadingReadsAtOffsets) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("f"), "0123456789");
  const FileForReading f(dir.File("f"));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.size(), 10u);
  uint8_t out[4] = {};
  // Offset 6 plus 4 bytes ends exactly at the size, 10, so the last byte is still readable. From 7
  // the end would be 11, and the read is refused instead of shortened.
  ASSERT_TRUE(f.ReadAt(6, 4, out));
  EXPECT_EQ(std::string(out, out + 4), "6789");
  EXPECT_FALSE(f.ReadAt(7, 4, out));   // past the end
  EXPECT_FALSE(f.ReadAt(11, 0, out));  // starts past it
  const FileForReading absent(dir.File("absent"));
  EXPECT_FALSE(absent.ok());
  EXPECT_EQ(absent.problem(), "No such file or directory");
}

TEST(Files, SameFileFollowsLinks) {
  TempDir dir;
  testing::WriteFileBytes(dir.File("a"), "same");
  // Equal contents on purpose: only the identity of the file counts, not its bytes.
  testing::WriteFileBytes(dir.File("b"), "same");
  std::filesystem::create_symlink(dir.File("a"), dir.File("sym"));
  std::filesystem::create_hard_link(dir.File("a"), dir.File("hard"));
  EXPECT_TRUE(SameFile(dir.File("a"), dir.File("a")));
  EXPECT_TRUE(SameFile(dir.File("a"), dir.File("sym")));
  EXPECT_TRUE(SameFile(dir.File("hard"), dir.path + "/./a"));
  EXPECT_FALSE(SameFile(dir.File("a"), dir.File("b")));
  EXPECT_FALSE(SameFile(dir.File("a"), dir.File("absent")));
}

TEST(Files, DirectoryAndStemOfPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* stem;
    const char* name;
  };
  // Only a dot in the last component can start an extension, and only the last such dot:
  // "notes.tar.gz" gives "notes.tar", and the dot in "v2.0" is left alone. A leading dot, as in
  // ".notes", starts no extension.
  for (const Case& c : {Case{"notes.md", ".", "notes", "notes.md"}, Case{"/book", "/", "book", "book"},
                        Case{"drafts/v2.0/notes.tar.gz", "drafts/v2.0", "notes.tar", "notes.tar.gz"},
                        Case{"drafts/.notes", "drafts", ".notes", ".notes"},
                        Case{"drafts.d/notes", "drafts.d", "notes", "notes"}}) {
    EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(FileName(c.path), c.name) << c.path;
  }
}

TEST(Files, SelfExePathIsThisProgram) {
  std::string self = SelfExePath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  // Tied to the name of the test binary: renaming that target means changing this string.
  EXPECT_EQ(std::filesystem::path(self).filename(), "platform_tests");
}

// Without /proc the book finds its file from the name it was started by.
TEST(Files, ExecutableFromNameResolvesHowTheProgramWasStarted) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("other"));
  std::filesystem::create_directories(dir.File("other/book"));  // a directory is no program
  ASSERT_TRUE(WriteFileAtomically(dir.File("bin/book"), Data("x"), 0755));
  ASSERT_TRUE(WriteFileAtomically(dir.File("here"), Data("x"), 0755));
  // The directory "other/book" comes first in the list, so the search must pass over it to reach
  // "bin/book".
  const std::string path_list = dir.File("other") + ":" + dir.File("bin");
  struct Case {
    std::string name, cwd;
    bool search_path;
    std::string want;
  };
  // The two "here" rows differ only in search_path: false resolves against cwd, true looks along
  // the list alone and finds nothing. Results are joined without being normalised, so "./here"
  // keeps its "/./".
  for (const Case& c : {
           Case{dir.File("bin/book"), "/nowhere", true, dir.File("bin/book")},  // absolute: as written
           Case{"bin/book", dir.path, true, dir.path + "/bin/book"},             // relative: from cwd
           Case{"./here", dir.path, false, dir.path + "/./here"},
           Case{"book", "/nowhere", true, dir.File("bin/book")},  // a bare name along PATH, past a directory
           Case{"here", dir.path, false, dir.path + "/here"},     // as exec took it: from cwd
           Case{"here", dir.path, true, ""},                      // not on PATH
           Case{"bin/absent", dir.path, true, ""},
           Case{"bin", dir.path, false, ""},
           Case{"bin/book", "", true, ""},  // no directory to resolve against
           Case{"", dir.path, true, ""},
       }) {
    EXPECT_EQ(ExecutableFromName(c.name, c.cwd, path_list, c.search_path), c.want)
        << c.name << " in " << c.cwd << (c.search_path ? " (search)" : "");
  }
}

// Only a "~" that is the whole path or stands before the first slash is replaced. A home ending in
// a slash must not double it, and an empty home leaves the path as written.
TEST(Files, ExpandHomeReadsATildeAsAShellDoes) {
  struct Case {
    const char *path, *home, *want;
  } cases[] = {
      {"~/notes.txt", "/home/ana", "/home/ana/notes.txt"}, {"~", "/home/ana", "/home/ana"},
      {"~/a", "/home/ana/", "/home/ana/a"},                 {"~ana/x", "/home/ana", "~ana/x"},
      {"notes~/x", "/home/ana", "notes~/x"},               {"/tmp/~/x", "/home/ana", "/tmp/~/x"},
      {"~/x", "", "~/x"},                                   {"", "/home/ana", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandHome(c.path, c.home), c.want) << c.path << " / " << c.home;
}

// A pipe whose reader has gone away is a write error, and the program (this
// test) lives on to see it; a pipe with a reader gets every byte.
// A directory is private when it is this user's, nobody else may write it,
// and nobody else may change the directory it stands in.
TEST(Files, PrivateDirectoryProblemSaysWhyADirectoryIsNotPrivate) {
  TempDir dir;
  namespace fs = std::filesystem;
  // The chmod sets the exact mode, since creation is subject to the umask: under 022 a requested
  // 0777 would come out as 0755.
  auto make = [&](const std::string& name, unsigned mode) {
    const std::string path = dir.File(name);
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
  };
  EXPECT_EQ(PrivateDirectoryProblem(make("own", 0700)), "");
  EXPECT_EQ(PrivateDirectoryProblem(make("readable", 0755)), "") << "others may read, not write";
  EXPECT_EQ(PrivateDirectoryProblem(make("open", 0777)), "can be written by others (mode 0777)");
  EXPECT_EQ(PrivateDirectoryProblem(make("group", 0770)), "can be written by others (mode 0770)");
  // The temporary directory is open to all, but sticky: nobody can take a
  // name of ours away in it.
  make("sticky", 01777);
  EXPECT_EQ(PrivateDirectoryProblem(make("sticky/mine", 0700)), "");
  const std::string shared = make("shared", 0777);
  // The directory itself is 0700, but in a parent that is writable and not sticky another user
  // could rename it and put their own in its place.
  EXPECT_EQ(PrivateDirectoryProblem(make("shared/mine", 0700)), "stands in " + shared + ", which another user can change");
  // A link is followed, and judged by where it leads and where it stands.
  fs::create_directory_symlink(dir.File("own"), dir.File("link"));
  EXPECT_EQ(PrivateDirectoryProblem(dir.File("link")), "");
  fs::create_directory_symlink(dir.File("own"), dir.File("shared/link"));
  // The target "own" passed above, so this refusal comes solely from where the link stands.
  EXPECT_EQ(PrivateDirectoryProblem(dir.File("shared/link")), "stands in " + shared + ", which another user can change");
  fs::create_directory_symlink(dir.File("gone"), dir.File("dangling"));
  EXPECT_EQ(PrivateDirectoryProblem(dir.File("dangling")), "is a link to nothing");
  testing::WriteFileBytes(dir.File("file"), "x");
  EXPECT_EQ(PrivateDirectoryProblem(dir.File("file")), "is not a directory");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the rest of the message open.
  EXPECT_EQ(PrivateDirectoryProblem(dir.File("absent")).rfind("cannot be examined (No such file", 0), 0u);
  // Giving a directory away needs privileges, so this case runs only as root. The mode stays 0700,
  // leaving ownership as the reason for refusal.
  if (::geteuid() == 0) {
    const std::string theirs = make("theirs", 0700);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrivateDirectoryProblem(theirs), "belongs to another user (uid 65534)");
  }
}

TEST(Files, PrivateTemporaryDirectoryIsNewAndOwn) {
  const std::string a = CreatePrivateTemporaryDirectory("bindery-test-"), b = CreatePrivateTemporaryDirectory("bindery-test-");
  ASSERT_NE(a, "");
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("bindery-test-", 0), 0u);
  EXPECT_EQ(PrivateDirectoryProblem(a), "");
  struct stat st;
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // These directories are not inside a TempDir, so the test removes them itself.
  std::filesystem::remove(a);
  std::filesystem::remove(b);
}

TEST(Files, WritesToPipesWithAndWithoutReader) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(WriteAllWithoutSigpipe(fds[1], "page"));
  char got[8] = {};
  // Asks for 8 bytes but returns with the 4 available. The write end is still open, so a second
  // read would block instead of reporting the end.
  ASSERT_EQ(read(fds[0], got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "page");
  // This was the only read end, so the next write meets a broken pipe; an unhandled SIGPIPE would
  // end the whole test program here.
  close(fds[0]);
  EXPECT_FALSE(WriteAllWithoutSigpipe(fds[1], "lost"));
  close(fds[1]);
}

}  // namespace
}  // namespace bindery
