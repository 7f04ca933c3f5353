#include "viewer/config_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "platform/files.h"
#include "tests/book_sizes.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

TEST(ConfigFileNameTest, ReplacesTheExtensionOfTheFileName) {
  EXPECT_EQ(ConfigFileName("/books/READER.EXE"), "/books/READER.CFG");
  EXPECT_EQ(ConfigFileName("/my.dir/reader"), "/my.dir/reader.CFG");
  EXPECT_EQ(ConfigFileName("/x/book.v2.bin"), "/x/book.v2.CFG");
  EXPECT_EQ(ConfigFileName("/x/.hidden"), "/x/.hidden.CFG");
  EXPECT_EQ(ConfigFileName("manual"), "manual.CFG");
}

TEST(ConfigFileNameTest, StateFileIsPerBookUnderTheStateDirectory) {
  const std::string a = StateConfigFileName("/usr/local/bin/novel", "/st");
  EXPECT_EQ(a.substr(0, 18), "/st/bindery/novel-");
  EXPECT_EQ(a.size(), 18u + 8 + 4);
  EXPECT_EQ(a.substr(a.size() - 4), ".CFG");
  // Another directory, another file; the same book, the same file.
  EXPECT_NE(StateConfigFileName("/opt/books/novel", "/st"), a);
  EXPECT_EQ(StateConfigFileName("/usr/local/bin/novel", "/st"), a);
  EXPECT_EQ(StateConfigFileName("/x/book.v2.bin", "/st").substr(0, 20), "/st/bindery/book.v2-");
  // No state directory, no state file.
  EXPECT_EQ(StateConfigFileName("/b/novel", ""), "");
}

// A 69-byte record as the reader writes it.
std::string Record(uint8_t menu_quit, uint8_t count, std::vector<PositionRecord> history,
                   PositionRecord bookmark, uint8_t scheme) {
  std::string rec(kConfigRecordSize, '\0');
  auto word = [&](size_t at, uint16_t v) {
    rec[at] = char(v & 0xFF);
    rec[at + 1] = char(v >> 8);
  };
  rec[0] = char(menu_quit);
  rec[1] = char(count);
  for (size_t i = 0; i < history.size() && i < 10; ++i) {
    word(2 + 6 * i, history[i].top_line);
    word(4 + 6 * i, history[i].top_line == 0 ? 0 : uint16_t(history[i].top_line - 1));
    word(6 + 6 * i, history[i].h_offset);
  }
  word(62, bookmark.top_line);
  word(64, bookmark.top_line == 0 ? 0 : uint16_t(bookmark.top_line - 1));
  word(66, bookmark.h_offset);
  rec[68] = char(scheme);
  return rec;
}

// A Unicode book's 96-byte record, spelt out field by field.
struct UnicodeRecordFields {
  uint8_t version = 1, menu_quit = 0, scheme = 0, count = 0;
  std::vector<PositionRecord> history;
  PositionRecord bookmark;
};

std::string UnicodeRecord(const UnicodeRecordFields& f) {
  std::string rec = "BCFU";
  auto put = [&rec](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) rec.push_back(char(v >> (8 * i)));
  };
  auto position = [&](const PositionRecord& p) {
    put(uint32_t(p.top_line), 4);
    put(p.line_offset, 2);
    put(p.h_offset, 2);
  };
  rec += char(f.version);
  rec += char(f.menu_quit);
  rec += char(f.scheme);
  rec += char(f.count);
  for (size_t i = 0; i < 10; ++i) position(i < f.history.size() ? f.history[i] : PositionRecord{});
  position(f.bookmark);
  return rec;
}

struct ConfigTest : ::testing::Test {
  TempDir dir;
  std::string path = dir.File("book.CFG");
  std::unique_ptr<TestReader> t;
  ImageLayout layout = ImageLayout::kClassic;
  int lines = 1000;
  void SetUp() override { Fresh(); }
  // A new run of the reader on the same book and the same ConfigFile.
  Session& Fresh() {
    RawBook rb;
    rb.lines = testing::NumberedLines(lines);
    rb.layout = layout;
    t = std::make_unique<TestReader>(rb.Build());
    t->r().startup.config_path = path;
    return t->r();
  }
  // The same run on the other kind of book (a classic one of 1000 lines).
  Session& Fresh(ImageLayout l) {
    if (l == ImageLayout::kClassic) lines = std::min(lines, 1000);
    layout = l;
    return Fresh();
  }
};

// A Unicode book past sixteen bits of line numbers.
struct UnicodeConfigTest : ConfigTest {
  void SetUp() override {
    layout = ImageLayout::kUnicode;
    lines = 70000;
    Fresh();
  }
};

TEST_F(UnicodeConfigTest, RecordHoldsThirtyTwoBitLinesAndComesBackWhole) {
  Reader& r = t->r();
  SetTopLine(r, 40000);
  PushHistory(r);
  SetTopLine(r, 69000);
  r.view.h_offset = 16;
  r.nav.bookmark = PositionRecord{66000, 8, 0};
  r.book.SetSchemeNumber(7);
  SaveConfig(r, 0);
  UnicodeRecordFields f;
  f.scheme = 7;
  f.count = 2;
  f.history = {{69000, 16, 0}, {40000, 0, 0}};
  f.bookmark = {66000, 8, 0};
  ASSERT_EQ(testing::ReadFileBytes(path), UnicodeRecord(f));

  Session& next = Fresh();
  t->backend->Push(Char('y'));
  ASSERT_TRUE(LoadConfig(next));
  EXPECT_EQ(next.view.top_line, 69000);
  EXPECT_EQ(next.view.h_offset, 16);
  EXPECT_EQ(next.nav.bookmark, (PositionRecord{66000, 8, 0}));
  EXPECT_EQ(next.book.SchemeNumber(), 7);
  LayOutTextView(next);
  EXPECT_EQ(t->RowText(2).substr(0, 4), "\u00AB0 ") << "the end of \"Line 69000\", 16 columns in";
  HandleKey(next, key::kBackspace);
  EXPECT_EQ(next.view.top_line, 40000);
}

// A place inside the top line, which a book shown at another width than it
// was bound for would start its top row with, survives every run that does
// not move from it; a move makes it the start of the new top line.
TEST_F(UnicodeConfigTest, PlaceInsideTheLineIsKeptAndWrittenBack) {
  UnicodeRecordFields f;
  f.count = 2;
  f.history = {{50000, 0, 120}, {300, 8, 44}};
  f.bookmark = {60000, 0, 9};
  testing::WriteFileBytes(path, UnicodeRecord(f));
  Reader& r = Fresh();
  t->backend->Push(Char('y'));
  ASSERT_TRUE(LoadConfig(r));
  EXPECT_EQ(r.view.top_line, 50000);
  EXPECT_EQ(r.view.line_offset, 120);
  SaveConfig(r, 0);
  // Going back put the place left (line 1) into the history, and the exit
  // the place resumed.
  UnicodeRecordFields saved = f;
  saved.count = 4;
  saved.history = {f.history[0], f.history[1], {1, 0, 0}, f.history[0]};
  EXPECT_EQ(testing::ReadFileBytes(path), UnicodeRecord(saved));

  // Going to the bookmark and back keeps both places as they were.
  Session& again = Fresh();
  t->backend->Push(Char('y'));
  ASSERT_TRUE(LoadConfig(again));
  HandleKey(again, Ctrl('s'));
  EXPECT_EQ(again.view.line_offset, 9);
  HandleKey(again, key::kBackspace);
  EXPECT_EQ(again.view.top_line, 50000);
  EXPECT_EQ(again.view.line_offset, 120);
  HandleKey(again, key::kDown);
  EXPECT_EQ(again.view.line_offset, 0);
  EXPECT_EQ(CurrentPosition(again), (PositionRecord{50001, 0, 0}));
}

TEST_F(UnicodeConfigTest, ARecordOfTheOtherKindIsNotObeyedButReplaced) {
  struct Case {
    ImageLayout book;
    std::string record;  // of the other kind
    size_t written;
  };
  UnicodeRecordFields f;
  f.count = 1;
  f.history = {{300, 0, 0}};
  const Case cases[] = {
      {ImageLayout::kUnicode, Record(0, 10, {{300, 0}}, {}, 2), kUnicodeConfigRecordSize},
      {ImageLayout::kClassic, UnicodeRecord(f), kConfigRecordSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    testing::WriteFileBytes(path, c.record);
    Reader& r = Fresh(c.book);
    t->backend->Push(Char('y'));
    EXPECT_FALSE(LoadConfig(r));
    EXPECT_EQ(t->backend->Pending(), 1u) << "nothing asked";
    EXPECT_EQ(r.nav.history[0].top_line, 0);
    SetTopLine(r, 42);
    SaveConfig(r, 0);
    const std::string saved = testing::ReadFileBytes(path);
    ASSERT_EQ(saved.size(), c.written);
    Session& next = Fresh();
    t->backend->Push(Char('y'));
    EXPECT_TRUE(LoadConfig(next));
    EXPECT_EQ(next.view.top_line, 42);
  }
}

TEST_F(UnicodeConfigTest, DamagedRecordsAreNotObeyedAndOnlyWholeOnesReplaced) {
  UnicodeRecordFields sound;
  sound.count = 1;
  sound.history = {{300, 0, 0}};
  struct Case {
    std::string name;
    std::string bytes;
    bool read, replaced;
  };
  auto with = [&](auto change) {
    UnicodeRecordFields f = sound;
    change(f);
    return UnicodeRecord(f);
  };
  const std::string whole = UnicodeRecord(sound);
  const Case cases[] = {
      {"sound", whole, true, true},
      {"longer", whole + "more", true, false},
      {"a later version", with([](auto& f) { f.version = 2; }), false, true},
      {"version 0", with([](auto& f) { f.version = 0; }), false, true},
      {"eleven entries", with([](auto& f) { f.count = 11; }), false, true},
      {"a flag of 2", with([](auto& f) { f.menu_quit = 2; }), false, true},
      {"cut short", whole.substr(0, 95), false, false},
      {"another tag", "BCFX" + whole.substr(4), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileBytes(path, c.bytes);
    Reader& r = Fresh();
    t->backend->Push(Char('y'));
    EXPECT_EQ(LoadConfig(r), c.read);
    EXPECT_EQ(r.view.top_line, c.read ? 300 : 1);
    SetTopLine(r, 42);
    SaveConfig(r, 0);
    const std::string after = testing::ReadFileBytes(path);
    EXPECT_EQ(after != c.bytes, c.replaced);
    if (c.replaced) {
      EXPECT_EQ(after.size(), kUnicodeConfigRecordSize);
    }
  }
}

TEST_F(UnicodeConfigTest, LinesPastTheBookAreIgnoredWhateverTheirSize) {
  UnicodeRecordFields f;
  f.count = 3;
  f.history = {{int(0xFFFFFFFFu), 0, 0}, {70001, 0, 0}, {65537, 500, 0}};
  f.bookmark = {int(0x80000000u), 0, 0};
  testing::WriteFileBytes(path, UnicodeRecord(f));
  Session& r = Fresh();
  t->backend->Push(Char('y'));
  EXPECT_TRUE(LoadConfig(r));
  EXPECT_EQ(r.view.top_line, 1);
  HandleKey(r, Ctrl('s'));
  EXPECT_EQ(r.view.top_line, 1);
  for (int i = 0; i < 3 && r.view.top_line != 65537; ++i) GoBack(r);
  EXPECT_EQ(r.view.top_line, 65537);
  EXPECT_EQ(r.view.h_offset, 193);
}

// `bindery read` keeps the position of a manuscript in the state directory
// under the manuscript's name; a manuscript bound again in another layout
// (it gained a letter code page 437 lacks) finds a record of the other kind
// there, passes it over and takes the place.
TEST_F(ConfigTest, StateRecordOfAnotherLayoutGivesWayToTheNewBook) {
  const std::string state = dir.File("state/bindery/notes-0123abcd.CFG");
  auto paths = [&](Reader& r) {
    r.startup.config_path = state;
    r.startup.state_config_path = state;
  };
  paths(Fresh(ImageLayout::kClassic));
  SetTopLine(t->r(), 300);
  SaveConfig(t->r(), 0);
  ASSERT_EQ(testing::ReadFileBytes(state).size(), kConfigRecordSize);

  paths(Fresh(ImageLayout::kUnicode));
  t->backend->Push(Char('y'));
  EXPECT_FALSE(LoadConfig(t->r()));
  SetTopLine(t->r(), 400);
  SaveConfig(t->r(), 0);
  ASSERT_EQ(testing::ReadFileBytes(state).size(), kUnicodeConfigRecordSize);

  paths(Fresh());
  t->backend->Push(Char('y'));
  EXPECT_TRUE(LoadConfig(t->r()));
  EXPECT_EQ(t->r().view.top_line, 400);
}

TEST_F(ConfigTest, SaveWritesOneRecordAndYResumesThere) {
  Reader& r = t->r();
  SetTopLine(r, 500);
  r.view.h_offset = 8;
  r.nav.bookmark = PositionRecord{77, 16};
  r.book.SetSchemeNumber(5);
  SaveConfig(r, 0);
  const std::string bytes = testing::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), kConfigRecordSize);
  EXPECT_EQ(bytes, Record(0, 10, {{500, 8}}, {77, 16}, 5));

  Reader& next = Fresh();
  t->backend->Push({Char('x'), Alt('y'), Ctrl('y'), Char('y')});  // only Y, N or Esc answer
  EXPECT_TRUE(LoadConfig(next));
  EXPECT_EQ(t->backend->Pending(), 0u);
  EXPECT_EQ(t->Row(12).find("Continue where you left off last time? (Y/N)"), 18u);
  EXPECT_EQ(t->Attr(19, 12), 0x0E);
  EXPECT_EQ(next.view.top_line, 500);
  EXPECT_EQ(next.view.h_offset, 8);
  EXPECT_EQ(next.nav.bookmark, (PositionRecord{77, 16}));
  EXPECT_EQ(next.book.SchemeNumber(), 5);
  EXPECT_EQ(next.colours.bar, 0x4F);
  EXPECT_EQ(next.nav.history_count, 10);
}

TEST_F(ConfigTest, NoOrEscStartsAtTheBeginning) {
  Reader& r = t->r();
  SetTopLine(r, 500);
  SaveConfig(r, 0);
  for (Key answer : {Char('n'), key::kEsc}) {
    Reader& next = Fresh();
    t->backend->Push(answer);
    EXPECT_FALSE(LoadConfig(next));
    EXPECT_EQ(next.view.top_line, 1);
    EXPECT_EQ(next.nav.history[0].top_line, 500);  // still there to go back to
  }
}

TEST_F(ConfigTest, AfterAQuitFromTheMenuNothingIsAsked) {
  SaveConfig(t->r(), 1);
  EXPECT_EQ(testing::ReadFileBytes(path)[0], 1);
  Reader& next = Fresh();
  t->backend->Push(Char('y'));
  EXPECT_FALSE(LoadConfig(next));
  EXPECT_EQ(t->backend->Pending(), 1u);
}

TEST_F(ConfigTest, FilesOfAnotherSizeAreReadIfWholeButNeverReplaced) {
  struct Case {
    size_t size;
    bool read;
    bool replaced;  // an empty file is a save cut short, and is the reader's
  };
  const std::string rec = Record(0, 10, {{300, 0}}, {}, 2);
  for (const Case& c : std::vector<Case>{{0, false, true}, {68, false, false}, {70, true, false}, {138, true, false}}) {
    std::string bytes = rec + rec;
    bytes.resize(c.size, 'Z');
    testing::WriteFileBytes(path, bytes);
    Reader& r = Fresh();
    t->backend->Push(Char('y'));
    EXPECT_EQ(LoadConfig(r), c.read) << c.size;
    EXPECT_EQ(r.view.top_line, c.read ? 300 : 1) << c.size;
    EXPECT_EQ(ConfigSaveProblem(r).empty(), c.replaced) << c.size;
    SetTopLine(r, 42);
    SaveConfig(r, 0);
    if (c.replaced) {
      EXPECT_EQ(testing::ReadFileBytes(path).size(), kConfigRecordSize) << c.size;
    } else {
      EXPECT_EQ(testing::ReadFileBytes(path), bytes) << c.size;
    }
  }
}

// Whatever stands beside the book that is not a record of the reader's is
// left exactly as it was, a link above all: the record goes to the state
// directory instead. Where that too is taken, the reader says so.
TEST_F(ConfigTest, WhatIsNotARecordBesideTheBookIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  const std::string victim = dir.File("victim.txt");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"a link to a file of the user's", [&] { fs::create_symlink(victim, path); }},
      {"a link to nothing", [&] { fs::create_symlink(dir.File("made-by-the-link"), path); }},
      {"a link to a record", [&] {
         testing::WriteFileBytes(dir.File("other.CFG"), Record(0, 1, {{7, 0}}, {}, 0));
         fs::create_symlink(dir.File("other.CFG"), path);
       }},
      {"a directory", [&] { fs::create_directory(path); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a longer file", [&] { testing::WriteFileBytes(path, std::string(1000, 'u')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir.File("state"));
    fs::remove_all(path);
    fs::remove(dir.File("other.CFG"));
    testing::WriteFileBytes(victim, "the user's own words");
    c.plant();
    const fs::file_status before = fs::symlink_status(path);
    const std::string state = dir.File("state/bindery/book-0123abcd.CFG");
    Reader& r = Fresh();
    r.startup.state_config_path = state;
    EXPECT_FALSE(LoadConfig(r));  // nor is anything read through a link or from a FIFO
    EXPECT_EQ(ConfigSaveProblem(r), "");
    SetTopLine(r, 300);
    SaveConfig(r, 0);
    EXPECT_EQ(testing::ReadFileBytes(victim), "the user's own words");
    EXPECT_FALSE(fs::exists(dir.File("made-by-the-link")));
    EXPECT_EQ(fs::symlink_status(path).type(), before.type());
    if (before.type() == fs::file_type::regular) {
      EXPECT_EQ(testing::ReadFileBytes(path), std::string(1000, 'u'));
    }
    EXPECT_EQ(testing::ReadFileBytes(state).size(), kConfigRecordSize);
    // Where the state directory's place is taken as well, nothing is kept,
    // and the reader can tell why before the run ends.
    fs::remove(state);
    fs::create_directory(state);
    Reader& again = Fresh();
    again.startup.state_config_path = state;
    EXPECT_NE(ConfigSaveProblem(again).find("is in the way"), std::string::npos);
    SaveConfig(again, 0);
    EXPECT_TRUE(fs::is_directory(state));
    EXPECT_EQ(fs::symlink_status(path).type(), before.type());
  }
}

TEST_F(ConfigTest, ValuesOutOfRangeAreHarmless) {
  std::vector<PositionRecord> history = {{60000, 5000}, {0, 0}, {250, 300}};
  testing::WriteFileBytes(path, Record(0, 200, history, {1001, 0}, 200));
  Session& r = Fresh();
  t->backend->Push(Char('Y'));
  EXPECT_TRUE(LoadConfig(r));
  EXPECT_EQ(r.nav.history_count, 10);  // 200 is taken as the table's size
  EXPECT_EQ(r.view.top_line, 1);       // entry 1 lies beyond the book: ignored
  EXPECT_EQ(r.colours.normal, 0xF0);   // scheme 200 shows as the last scheme
  // The bookmark beyond the book is not recalled.
  HandleKey(r, Ctrl('s'));
  EXPECT_EQ(r.view.top_line, 1);
  // Going back reaches the valid entry; its offset is kept within the view's range.
  for (int i = 0; i < 10 && r.view.top_line != 250; ++i) GoBack(r);
  EXPECT_EQ(r.view.top_line, 250);
  EXPECT_EQ(r.view.h_offset, 193);
  SaveConfig(r, 0);
  const std::string saved = testing::ReadFileBytes(path);
  ASSERT_EQ(saved.size(), kConfigRecordSize);
  EXPECT_EQ(saved[1], 10);
}

// A book whose directory cannot be written keeps its record in the state
// directory, and finds it there on its next start.
TEST_F(ConfigTest, StateDirectoryTakesTheRecordOnlyWhereTheBookCannotWrite) {
  const std::string state = dir.File("state/bindery/book-0123abcd.CFG");
  auto paths = [&](Reader& r, const std::string& beside) {
    r.startup.config_path = beside;
    r.startup.state_config_path = state;
  };
  // Beside the book works: the state directory is never made.
  paths(t->r(), path);
  SetTopLine(t->r(), 300);
  SaveConfig(t->r(), 0);
  EXPECT_EQ(testing::ReadFileBytes(path).size(), kConfigRecordSize);
  EXPECT_FALSE(std::filesystem::exists(dir.File("state")));

  // It does not: the record goes to the state directory, private.
  const std::string unwritable = dir.File("read-only/book.CFG");
  paths(Fresh(), unwritable);
  SetTopLine(t->r(), 400);
  SaveConfig(t->r(), 0);
  ASSERT_EQ(testing::ReadFileBytes(state).size(), kConfigRecordSize);
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(DirectoryOf(state)).permissions() & fs::perms::all, fs::perms::owner_all);

  // The next start finds it there and resumes.
  paths(Fresh(), unwritable);
  t->backend->Push(Char('y'));
  EXPECT_TRUE(LoadConfig(t->r()));
  EXPECT_EQ(t->r().view.top_line, 400);

  // Where both are there, the one written last is where the reader was last
  // (the book's directory became read-only, or writable again, between).
  namespace chrono = std::chrono;
  for (bool beside_newer : {false, true}) {
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(path, beside_newer ? now : now - chrono::hours(1));
    fs::last_write_time(state, beside_newer ? now - chrono::hours(1) : now);
    paths(Fresh(), path);
    t->backend->Push(Char('y'));
    EXPECT_TRUE(LoadConfig(t->r()));
    EXPECT_EQ(t->r().view.top_line, beside_newer ? 300 : 400);
  }

  // A file of another size in the state directory is not the reader's.
  testing::WriteFileBytes(state, "notes");
  paths(Fresh(), unwritable);
  SaveConfig(t->r(), 0);
  EXPECT_EQ(testing::ReadFileBytes(state), "notes");
}

TEST_F(ConfigTest, UnusableLocationsAreSilent) {
  Reader& r = t->r();
  r.startup.config_path = dir.File("no-such-dir/book.CFG");
  EXPECT_FALSE(LoadConfig(r));
  SaveConfig(r, 0);  // nothing to see, nothing thrown
  EXPECT_FALSE(std::filesystem::exists(r.startup.config_path));

  // Whatever the names, the program file itself is never read or written.
  const std::string exe = dir.File("book.CFG");
  const std::string program(100, 'P');
  testing::WriteFileBytes(exe, program.substr(0, kConfigRecordSize));
  r.startup.exe_path = exe;
  r.startup.config_path = ConfigFileName(exe);
  t->backend->Push(Char('y'));
  EXPECT_FALSE(LoadConfig(r));
  SaveConfig(r, 0);
  EXPECT_EQ(testing::ReadFileBytes(exe), program.substr(0, kConfigRecordSize));
}

// Places far into books of each layout, the largest at the last line a book
// can have, saved and taken up again by the next run.
class ConfigSizeTest : public ::testing::TestWithParam<testing::BookSize> {};

TEST_P(ConfigSizeTest, YResumesAtTheEndAndTheHistoryAndBookmarkComeBack) {
  const int lines = GetParam().lines;
  TempDir dir;
  auto run = [&] {
    auto t = std::make_unique<TestReader>(testing::NumberedBook(GetParam()).Build());
    t->r().startup.config_path = dir.File("book.CFG");
    return t;
  };
  {
    auto t = run();
    Session& r = t->r();
    SetTopLine(r, lines - 1000);
    HandleKey(r, Char('S'));  // the bookmark
    SetTopLine(r, lines / 2);
    PushHistory(r);
    HandleKey(r, key::kEnd);
    HandleKey(r, key::kTab);  // eight columns to the right
    SaveConfig(r, 0);
  }
  auto t = run();
  Session& r = t->r();
  t->backend->Push(Char('y'));
  ASSERT_TRUE(LoadConfig(r));
  EXPECT_EQ(r.view.top_line, lines - 22);
  EXPECT_EQ(r.view.h_offset, 8);
  EXPECT_EQ(r.nav.bookmark, (PositionRecord{lines - 1000, 0}));
  HandleKey(r, key::kBackspace);
  EXPECT_EQ(r.view.top_line, lines / 2);
  HandleKey(r, Ctrl('s'));
  EXPECT_EQ(r.view.top_line, lines - 1000);
  EXPECT_EQ(r.view.h_offset, 0) << "the bookmark's own offset";
  EXPECT_EQ(t->Row(2).substr(0, 19), ("        Line " + std::to_string(lines - 1000) + "  ").substr(0, 19));
}

INSTANTIATE_TEST_SUITE_P(BookSizes, ConfigSizeTest, ::testing::ValuesIn(testing::kBookSizes), testing::BookSizeName);

}  // namespace
}  // namespace bindery
