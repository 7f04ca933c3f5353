#include "builder/cli/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "book/payload.h"
#include "book/runtime_mark.h"
#include "platform/files.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned Mode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

class ReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto mark = MakeRuntimeMark(kThisTarget);
    testing::WriteFileBytes(runtime, "#!runtime\n" + std::string(mark.begin(), mark.end()));
  }
  ReadingPlan Prepare(const std::string& file, BuildRequest request = {}) {
    request.manuscript = file;
    request.runtime = runtime;
    return PrepareReading(request, places);
  }
  // A manuscript read and left: the reader's record written where the
  // plan says, as the reader would.
  ReadingPlan ReadAndLeave(const std::string& file, const std::string& record) {
    ReadingPlan plan = Prepare(file);
    if (!plan.state.empty()) testing::WriteFileBytes(plan.state, record);
    FinishReading(plan);
    return plan;
  }
  testing::TempDir dir;
  std::string runtime = dir.File("runtime");
  ReadPlaces places{dir.File("cache/bindery"), dir.File("state/bindery")};
};

// The cache keeps the payload alone, run by the runtime, and binds again
// only when what the book comes from has changed.
TEST_F(ReadTest, KeepsThePayloadAndBindsAgainOnlyWhenItsSourceChanged) {
  const std::string novel = dir.File("novel.txt");
  testing::WriteFileBytes(novel, "It was a dark night.\n");
  const ReadingPlan first = Prepare(novel);
  ASSERT_EQ(first.error, "") << first.messages;
  EXPECT_TRUE(first.bound);
  EXPECT_EQ(first.program, fs::absolute(runtime).string());
  EXPECT_EQ(fs::path(first.book).parent_path(), fs::path(places.cache_dir));
  EXPECT_EQ(fs::path(first.book).filename().string().rfind("novel-", 0), 0u);
  const LoadResult loaded = LoadPayloadFromFile(first.book);
  ASSERT_TRUE(loaded.book) << loaded.error;
  EXPECT_EQ(loaded.book->LineCount(), 1);
  // No runtime in it: the payload and what it was bound from, nothing more.
  const std::string stored = testing::ReadFileBytes(first.book);
  EXPECT_LT(stored.size(), loaded.book->Payload().size() + 1024);
  EXPECT_EQ(stored.rfind("bindery read cache", 0), 0u);
  EXPECT_EQ(Mode(first.book), 0600u);
  EXPECT_EQ(Mode(places.cache_dir), 0700u);

  const ReadingPlan again = Prepare(novel);
  EXPECT_FALSE(again.bound);
  EXPECT_EQ(again.book, first.book);
  EXPECT_EQ(again.messages, "");

  testing::WriteFileBytes(novel, "It was a dark and stormy night.\n");
  const ReadingPlan changed = Prepare(novel);
  EXPECT_TRUE(changed.bound) << "the file changed";
  EXPECT_FALSE(Prepare(novel).bound);
  BuildRequest wider;
  wider.options.width = 60;
  wider.options.given.insert("width");
  EXPECT_TRUE(Prepare(novel, wider).bound) << "another option";
  EXPECT_FALSE(Prepare(novel, wider).bound);
  EXPECT_FALSE(Prepare(novel).bound) << "each binding of the file is kept";
}

// What a reader expects of a file that a build would refuse: its control
// characters as '?', a title too long for the top row cut, with warnings.
TEST_F(ReadTest, BindsWithTheDefaultsAReaderExpects) {
  testing::WriteFileBytes(dir.File("log.txt"), "a bell \a in the text\n");
  const ReadingPlan plan = Prepare(dir.File("log.txt"));
  ASSERT_EQ(plan.error, "") << plan.messages;
  EXPECT_NE(plan.messages.find("warning"), std::string::npos) << plan.messages;
  BuildRequest strict;
  strict.options.unknown = UnknownCharacters::kError;
  strict.options.given.insert("unknown");
  EXPECT_EQ(Prepare(dir.File("log.txt"), strict).error, "the book could not be bound");

  BuildRequest titled;
  titled.options.title = "A title far too long for the top row of any book, even a Unicode one";
  titled.options.given.insert("title");
  const ReadingPlan cut = Prepare(dir.File("log.txt"), titled);
  ASSERT_EQ(cut.error, "") << cut.messages;
  EXPECT_NE(cut.messages.find("warning: --title"), std::string::npos) << cut.messages;
  const LoadResult loaded = LoadPayloadFromFile(cut.book);
  ASSERT_TRUE(loaded.book);
  EXPECT_EQ(loaded.book->TitleText(), "A title far too long for the top row of any book");
}

// A cached book runs only when it is whole and the book of this manuscript;
// any other is bound again, and damage is reported.
TEST_F(ReadTest, ACachedBookIsCheckedBeforeItRuns) {
  const std::string notes = dir.File("notes.md");
  testing::WriteFileBytes(notes, "# Notes\n\nSome text.\n");
  const std::string book = Prepare(notes).book;
  const std::string good = testing::ReadFileBytes(book);
  testing::WriteFileBytes(dir.File("other.md"), "# Other\n\nOther text.\n");
  const std::string other = testing::ReadFileBytes(Prepare(dir.File("other.md")).book);
  struct Case {
    const char* what;
    std::string bytes;
    bool damaged;
  };
  std::string flipped = good;
  flipped[flipped.size() - 100] ^= 0x20;
  const Case cases[] = {
      {"a byte of its payload changed", flipped, true},
      {"cut short", good.substr(0, good.size() - 10), true},
      {"empty", "", true},
      {"another manuscript's book in its place", other, false},
      {"its key rewritten", "X" + good.substr(1), false},
  };
  for (const Case& c : cases) {
    testing::WriteFileBytes(book, c.bytes);
    const ReadingPlan plan = Prepare(notes);
    EXPECT_TRUE(plan.bound) << c.what;
    EXPECT_EQ(plan.book, book) << c.what;
    EXPECT_EQ(plan.messages.find("the cached book was damaged") != std::string::npos, c.damaged)
        << c.what << ": " << plan.messages;
    EXPECT_EQ(testing::ReadFileBytes(book), good) << c.what;
  }
}

// A book drawn with a backdrop from a file of its own is bound again when
// that file changes.
TEST_F(ReadTest, AnotherFileTheBindReadIsPartOfTheKey) {
  testing::WriteFileBytes(dir.File("back.art"), "xxxx\n1111\n");
  testing::WriteFileBytes(dir.File("menu.md"), "---\nbackdrop: back.art\n---\n# One\n\na\n\n# Two\n\nb\n");
  ASSERT_EQ(Prepare(dir.File("menu.md")).error, "");
  EXPECT_FALSE(Prepare(dir.File("menu.md")).bound);
  testing::WriteFileBytes(dir.File("back.art"), "yyyy\n2222\n");
  EXPECT_TRUE(Prepare(dir.File("menu.md")).bound);
  EXPECT_FALSE(Prepare(dir.File("menu.md")).bound);
  fs::remove(dir.File("back.art"));
  EXPECT_EQ(Prepare(dir.File("menu.md")).error, "the book could not be bound") << "the cached book is not taken";
}

// The position is kept under the file's path and under its content: a
// moved file goes on where it was left, a debris record does not stop it.
TEST_F(ReadTest, AMovedFileKeepsItsPlace) {
  const std::string record(kConfigRecordSize, '\x07');
  testing::WriteFileBytes(dir.File("tale.txt"), "Once upon a time.\n");
  const ReadingPlan first = ReadAndLeave(dir.File("tale.txt"), record);
  ASSERT_NE(first.state, "");
  EXPECT_EQ(fs::path(first.state).parent_path(), fs::path(places.state_dir));
  EXPECT_EQ(testing::ReadFileBytes(first.content_state), record);
  EXPECT_EQ(Mode(first.content_state), 0600u);
  EXPECT_EQ(Mode(places.state_dir + "/read"), 0700u);

  fs::create_directories(dir.File("shelf"));
  fs::rename(dir.File("tale.txt"), dir.File("shelf/tale.txt"));
  const ReadingPlan moved = Prepare(dir.File("shelf/tale.txt"));
  EXPECT_NE(moved.state, first.state);
  EXPECT_EQ(testing::ReadFileBytes(moved.state), record) << "the place came with the content";
  EXPECT_FALSE(moved.bound) << "the same book, found by its content";

  // What a write that never finished left is not a record: it goes, and
  // the place kept under the content is taken.
  testing::WriteFileBytes(moved.state, "");
  EXPECT_EQ(testing::ReadFileBytes(Prepare(dir.File("shelf/tale.txt")).state), record);
  // A record of the file's own path wins over the content's.
  const std::string later(kConfigRecordSize, '\x09');
  ReadAndLeave(dir.File("shelf/tale.txt"), later);
  EXPECT_EQ(testing::ReadFileBytes(Prepare(dir.File("shelf/tale.txt")).state), later);
}

// Directories that are not this user's own are never trusted with the book
// or the position; reading goes on all the same, and says why.
TEST_F(ReadTest, ACacheOthersCouldWriteIsNotUsed) {
  testing::WriteFileBytes(dir.File("tale.txt"), "Once upon a time.\n");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
    std::string said;
  };
  std::vector<Case> cases = {
      {"open to all", [](const std::string& d) { fs::create_directories(d); ::chmod(d.c_str(), 0777); },
       "can be written by others (mode 0777)"},
      {"a link to nothing", [this](const std::string& d) {
         fs::create_directories(fs::path(d).parent_path());
         fs::create_directory_symlink(dir.File("nowhere"), d);
       },
       "is a link to nothing"},
  };
  if (::geteuid() == 0)
    cases.push_back({"another user's", [](const std::string& d) {
                       fs::create_directories(d);
                       ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
                     },
                     "belongs to another user (uid 65534)"});
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    places = ReadPlaces{dir.File("cache" + std::to_string(k) + "/bindery"), dir.File("state" + std::to_string(k) + "/bindery")};
    c.spoil(places.cache_dir);
    c.spoil(places.state_dir);
    const ReadingPlan plan = Prepare(dir.File("tale.txt"));
    ASSERT_EQ(plan.error, "") << c.what;
    EXPECT_TRUE(plan.bound) << c.what;
    EXPECT_NE(plan.messages.find("the cache directory " + places.cache_dir + " " + c.said +
                                 "; the book was bound into a temporary file for this reading"),
              std::string::npos)
        << c.what << ": " << plan.messages;
    EXPECT_NE(plan.messages.find("the reading position is not kept: the state directory " + places.state_dir + " " +
                                 c.said),
              std::string::npos)
        << c.what << ": " << plan.messages;
    EXPECT_EQ(plan.state, "") << c.what;
    EXPECT_EQ(fs::path(plan.book).parent_path(), fs::path(plan.temporary_dir)) << c.what;
    EXPECT_EQ(PrivateDirectoryProblem(plan.temporary_dir), "") << c.what;
    EXPECT_TRUE(LoadPayloadFromFile(plan.book).book) << c.what;
    EXPECT_EQ(Names(places.cache_dir), std::vector<std::string>{}) << c.what << ": nothing written there";
    FinishReading(plan);
    EXPECT_FALSE(fs::exists(plan.temporary_dir)) << c.what;
  }
}

// The books read last are kept, the others go; so do the whole executables
// an earlier cache kept, with their keys.
TEST_F(ReadTest, TheCacheKeepsTheBooksReadLast) {
  fs::create_directories(places.cache_dir);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (int k = 0; k < kCachedBooks + 5; ++k) {
    const std::string name = places.cache_dir + "/old" + std::to_string(100 + k) + ".book";
    testing::WriteFileBytes(name, "x");
    fs::last_write_time(name, old + std::chrono::minutes(k));
  }
  testing::WriteFileBytes(places.cache_dir + "/novel-1a2b3c4d", "a whole executable");
  testing::WriteFileBytes(places.cache_dir + "/novel-1a2b3c4d.key", "its key");
  testing::WriteFileBytes(dir.File("tale.txt"), "Once upon a time.\n");
  const ReadingPlan plan = Prepare(dir.File("tale.txt"));
  ASSERT_EQ(plan.error, "");
  const std::vector<std::string> names = Names(places.cache_dir);
  ASSERT_EQ(names.size(), size_t(kCachedBooks));
  EXPECT_EQ(names.front(), "old106.book") << "the oldest went";
  EXPECT_NE(std::find(names.begin(), names.end(), fs::path(plan.book).filename().string()), names.end());
  // A book read again counts as read last.
  fs::last_write_time(plan.book, old - std::chrono::hours(1));
  EXPECT_FALSE(Prepare(dir.File("tale.txt")).bound);
  EXPECT_GT(fs::last_write_time(plan.book), old);
}

TEST_F(ReadTest, ABoundBookRunsAsItIs) {
  testing::WriteFileBytes(dir.File("novel.txt"), "Bound already.\n");
  const ReadingPlan cached = Prepare(dir.File("novel.txt"));
  ASSERT_EQ(cached.error, "");
  // A book with a runtime of its own runs itself.
  const auto mark = MakeRuntimeMark(kThisTarget);
  std::string bound = "#!a book\n" + std::string(mark.begin(), mark.end());
  const std::string payload = testing::ReadFileBytes(cached.book);
  bound += payload.substr(payload.find("end\n") + 4);
  testing::WriteFileBytes(dir.File("bound"), bound);
  const ReadingPlan plan = Prepare(dir.File("bound"));
  EXPECT_EQ(plan.program, fs::absolute(dir.File("bound")).string());
  EXPECT_EQ(plan.book, "");
  EXPECT_EQ(plan.state, "");
  EXPECT_FALSE(plan.bound);
  // A cached book, given itself, is run by the runtime.
  const ReadingPlan again = Prepare(cached.book);
  EXPECT_EQ(again.program, fs::absolute(runtime).string());
  EXPECT_EQ(again.book, cached.book);
  EXPECT_FALSE(again.bound);
}

TEST_F(ReadTest, WhatCannotBeReadOrBoundIsAnErrorAndNothingIsCached) {
  EXPECT_NE(Prepare(dir.File("absent.txt")).error.find("absent.txt: cannot read the file (No such file"),
            std::string::npos);
  testing::WriteFileBytes(dir.File("bad.txt"), "fine\n\xFF\n");
  const ReadingPlan bad = Prepare(dir.File("bad.txt"));
  EXPECT_EQ(bad.error, "the book could not be bound");
  EXPECT_NE(bad.messages.find("bad.txt:2:1: error"), std::string::npos) << bad.messages;
  EXPECT_EQ(Names(places.cache_dir), std::vector<std::string>{});
  testing::WriteFileBytes(runtime, "#!no mark\n");
  EXPECT_EQ(Prepare(dir.File("bad.txt")).error, runtime + " is not a reader runtime (it carries no runtime mark)");
}

TEST(ReadPlaces, FollowTheEnvironment) {
  const ReadPlaces xdg = ReadPlacesFor("/c", "/s", "/home/ana");
  EXPECT_EQ(xdg.cache_dir, "/c/bindery");
  EXPECT_EQ(xdg.state_dir, "/s/bindery");
  const ReadPlaces home = ReadPlacesFor("relative", "", "/home/ana");
  EXPECT_EQ(home.cache_dir, "/home/ana/.cache/bindery");
  EXPECT_EQ(home.state_dir, "/home/ana/.local/state/bindery");
  EXPECT_EQ(ReadPlacesFor("", "", "").state_dir, "");
}

}  // namespace
}  // namespace bindery
