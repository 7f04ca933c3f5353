#include "builder/cli/read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "book/payload.h"
#include "book/runtime_mark.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;

class ReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto mark = MakeRuntimeMark(kThisTarget);
    testing::WriteFileBytes(runtime, "#!runtime\n" + std::string(mark.begin(), mark.end()));
  }
  ReadingPlan Prepare(const std::string& file) { return PrepareReading(file, cache, runtime); }
  testing::TempDir dir;
  std::string cache = dir.File("cache/bindery");
  std::string runtime = dir.File("runtime");
};

// The cache holds one book per manuscript, bound again only when the file or
// the runtime changed.
TEST_F(ReadTest, BindsOnceAndAgainOnlyWhenTheFileOrTheRuntimeChanged) {
  const std::string novel = dir.File("novel.txt");
  testing::WriteFileBytes(novel, "It was a dark night.\n");
  const ReadingPlan first = Prepare(novel);
  ASSERT_EQ(first.error, "") << first.messages;
  EXPECT_TRUE(first.bound);
  EXPECT_EQ(first.source, fs::absolute(novel).string());
  EXPECT_EQ(fs::path(first.book).parent_path(), fs::path(cache));
  EXPECT_EQ(fs::path(first.book).filename().string().rfind("novel-", 0), 0u);
  const LoadResult loaded = LoadPayloadFromFile(first.book);
  ASSERT_TRUE(loaded.book) << loaded.error;
  EXPECT_EQ(loaded.book->LineCount(), 1);
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);

  const ReadingPlan again = Prepare(novel);
  EXPECT_FALSE(again.bound);
  EXPECT_EQ(again.book, first.book);

  testing::WriteFileBytes(novel, "It was a dark and stormy night.\n");
  EXPECT_TRUE(Prepare(novel).bound) << "the file changed";
  EXPECT_FALSE(Prepare(novel).bound);

  const auto mark = MakeRuntimeMark(kThisTarget);
  testing::WriteFileBytes(runtime, "#!a newer runtime\n" + std::string(mark.begin(), mark.end()));
  EXPECT_TRUE(Prepare(novel).bound) << "the runtime changed";

  // A book lost from the cache is bound again, whatever the key says.
  fs::remove(first.book);
  EXPECT_TRUE(Prepare(novel).bound);
}

TEST_F(ReadTest, TwoFilesOfOneNameKeepTheirOwnBooks) {
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b"));
  testing::WriteFileBytes(dir.File("a/notes.md"), "# One\n\ntext\n");
  testing::WriteFileBytes(dir.File("b/notes.md"), "# Two\n\ntext\n");
  const ReadingPlan a = Prepare(dir.File("a/notes.md")), b = Prepare(dir.File("b/notes.md"));
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(b.error, "");
  EXPECT_NE(a.book, b.book);
  EXPECT_NE(a.source, b.source);
}

TEST_F(ReadTest, ABoundBookRunsAsItIs) {
  testing::WriteFileBytes(dir.File("novel.txt"), "Bound already.\n");
  const ReadingPlan first = Prepare(dir.File("novel.txt"));
  ASSERT_EQ(first.error, "");
  const ReadingPlan plan = Prepare(first.book);
  EXPECT_EQ(plan.book, first.book);
  EXPECT_EQ(plan.source, "");
  EXPECT_FALSE(plan.bound);
}

TEST_F(ReadTest, WhatCannotBeReadOrBoundIsAnErrorAndNothingIsCached) {
  EXPECT_NE(Prepare(dir.File("absent.txt")).error.find("absent.txt: cannot read the file (No such file"),
            std::string::npos);
  testing::WriteFileBytes(dir.File("bad.txt"), "fine\n\xFF\n");
  const ReadingPlan bad = Prepare(dir.File("bad.txt"));
  EXPECT_EQ(bad.error, "the book could not be bound");
  EXPECT_NE(bad.messages.find("bad.txt:2:1: error"), std::string::npos) << bad.messages;
  EXPECT_FALSE(fs::exists(bad.book));
  EXPECT_FALSE(fs::exists(bad.book + ".key"));
  EXPECT_EQ(PrepareReading(dir.File("bad.txt"), "", runtime).error.rfind("no cache directory", 0), 0u);
}

}  // namespace
}  // namespace bindery
