#include "builder/cli/shelf.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

// XDG_STATE_HOME for the length of a test.
struct StateHome {
  explicit StateHome(const std::string& dir) {
    if (const char* v = ::getenv("XDG_STATE_HOME")) old = v;
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  }
  ~StateHome() {
    if (old)
      ::setenv("XDG_STATE_HOME", old->c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
  }
  std::optional<std::string> old;
};

// The newest first, one line per manuscript, the oldest dropped past the
// shelf's size; a damaged line is passed over, not the whole shelf.
TEST(ShelfTest, KeepsTheManuscriptsReadLatelyNewestFirst) {
  testing::TempDir dir;
  const std::string shelf = ShelfFile(dir.File("state/bindery"));
  EXPECT_TRUE(ReadShelf(shelf).empty());
  ASSERT_TRUE(PutOnShelf(shelf, {"/books/a.txt", "Alice", 10}));
  ASSERT_TRUE(PutOnShelf(shelf, {"/books/b.md", "Notes\twith a tab", 50}));
  ASSERT_TRUE(PutOnShelf(shelf, {"/books/a.txt", "Alice", 70}));  // read again: first, once
  EXPECT_EQ(ReadShelf(shelf),
            (std::vector<ShelfEntry>{{"/books/a.txt", "Alice", 70}, {"/books/b.md", "Notes with a tab", 50}}));
  struct stat st;
  ASSERT_EQ(::stat(shelf.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  for (int i = 0; i < int(kShelfSize) + 5; ++i) PutOnShelf(shelf, {"/books/" + std::to_string(i), "T", i % 101});
  const std::vector<ShelfEntry> full = ReadShelf(shelf);
  ASSERT_EQ(full.size(), kShelfSize);
  EXPECT_EQ(full.front().path, "/books/" + std::to_string(kShelfSize + 4));
  EXPECT_EQ(full.back().path, "/books/5");

  testing::WriteFileBytes(shelf, "12\tGood\t/a\nnot a line\n300\tBad percent\t/b\n5\tRelative\tc.txt\n7\tAlso good\t/d\n");
  EXPECT_EQ(ReadShelf(shelf), (std::vector<ShelfEntry>{{"/a", "Good", 12}, {"/d", "Also good", 7}}));
  // A name that would break the file's lines is not shelved.
  EXPECT_FALSE(PutOnShelf(shelf, {"/books/line\nbreak", "X", 1}));
}

// How far, as the status row of an 80 x 25 screen says it: by the last line
// on the page, from either kind of record.
TEST(ShelfTest, PercentReadFromEitherKindOfRecord) {
  testing::TempDir dir;
  testing::RawBook rb;
  rb.lines = testing::NumberedLines(200);
  const Book book = rb.Build();
  auto classic = [](uint16_t top) {
    std::string r(kConfigRecordSize, '\0');
    r[1] = 1;
    r[2] = char(top & 0xFF);
    r[3] = char(top >> 8);
    return r;
  };
  auto unicode = [](uint32_t top) {
    std::string r(96, '\0');
    r.replace(0, 4, "BCFU");
    r[4] = 1;
    r[7] = 1;
    for (int i = 0; i < 4; ++i) r[8 + i] = char((top >> (8 * i)) & 0xFF);
    return r;
  };
  struct Case {
    std::string record;
    int percent;
  } cases[] = {
      {classic(1), 11},   // lines 1 to 23 of 200
      {classic(100), 61},
      {classic(178), 100},
      {classic(0), 0},    // no place kept
      {unicode(89), 55},
      {std::string(68, '\1'), 0},
      {"BCFX" + std::string(92, '\1'), 0},
  };
  const std::string record = dir.File("book.CFG");
  for (const Case& c : cases) {
    testing::WriteFileBytes(record, c.record);
    EXPECT_EQ(PercentRead(record, book), c.percent) << c.record.size();
  }
  EXPECT_EQ(PercentRead(dir.File("missing.CFG"), book), 0);
}

// What is asked when nothing, or nothing sensible, can be read.
TEST(ShelfTest, AnEmptyShelfOrAChoiceNotOnItReadsNothing) {
  testing::TempDir dir;
  const StateHome state(dir.path);
  std::istringstream none("");
  std::ostringstream out;
  EXPECT_EQ(ShelfCommand({}, false, "", none, out), 1);
  EXPECT_NE(out.str().find("No manuscript has been read yet"), std::string::npos);

  ASSERT_TRUE(PutOnShelf(ShelfFile(dir.path + "/bindery"), {"/books/a.txt", "Alice", 42}));
  ASSERT_TRUE(PutOnShelf(ShelfFile(dir.path + "/bindery"), {"/books/b.txt", "Bob", 7}));
  for (const char* answer : {"3\n", "zero\n", "q\n", ""}) {
    std::istringstream in(answer);
    std::ostringstream listed;
    EXPECT_EQ(ShelfCommand({}, false, "", in, listed), 1) << answer;
    EXPECT_NE(listed.str().find("   1    7%  Bob  (/books/b.txt)\n   2   42%  Alice  (/books/a.txt)\n"),
              std::string::npos)
        << listed.str();
  }
}

}  // namespace
}  // namespace bindery
