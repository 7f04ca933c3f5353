// A Unicode book longer than sixteen bits count, with more sections than a
// byte counts, read from its first screen to its last line and taken up
// again by the next run, key by key as a reader uses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/key_loop.h"
#include "app/startup.h"
#include "tests/menu_test_books.h"
#include "tests/test_reader.h"
#include "viewer/config_file.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TempDir;
using testing::TestReader;

constexpr int kLines = 150000;
constexpr int kSections = 300;

int Start(int k) { return 1 + (k - 1) * 500; }

std::string LineText(int n) {
  return n == kLines ? "Ostatnie słowo: żółw." : "Wiersz " + std::to_string(n) + " — Łódź";
}

Book LongBook() {
  RawBook rb;
  rb.layout = ImageLayout::kUnicode;
  for (int n = 1; n <= kLines; ++n) rb.lines.push_back(LineText(n));
  for (int k = 1; k <= kSections; ++k) {
    rb.sections.push_back({testing::NameOfSection(k), Start(k)});
    rb.section_levels.push_back(testing::LevelOfSection(k));
  }
  return rb.Build();
}

struct LongUnicodeBookTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<TestReader> t;
  // A new run of the book, its ConfigFile beside it.
  Session& Run(const Book& book) {
    t = std::make_unique<TestReader>(book);
    t->r().startup.config_path = dir.File("book.CFG");
    return t->r();
  }
  void Press(std::initializer_list<Key> keys) {
    for (Key k : keys) HandleKey(t->r(), k);
  }
  std::string Status() const { return t->RowText(25); }
  // Screen row `row` as the book's line n shows there.
  std::string Shown(int n) const {
    const std::string text = "        " + LineText(n);
    return text + std::string(size_t(80 - TextColumns(text)), ' ');
  }
};

TEST_F(LongUnicodeBookTest, ReadToTheEndFoundMarkedSentAndResumed) {
  const Book book = LongBook();
  Session& r = Run(book);

  // The first run opens the section menu; its last entry leads near the end.
  t->backend->Push({key::kEnd, key::kEnter});
  Startup(r, {});
  EXPECT_EQ(r.view.top_line, Start(kSections));
  EXPECT_NE(t->RowText(1).find("§-" + testing::NameOfSection(kSections)), std::string::npos);

  // Paging on reaches the last line; the counter has room for all six digits.
  int pages = 0;
  while (r.BottomLine() < kLines && pages < 100) {
    Press({key::kPgDn});
    ++pages;
  }
  EXPECT_EQ(r.BottomLine(), kLines);
  EXPECT_EQ(t->RowText(kLines - r.view.top_line + 2), Shown(kLines));
  Press({key::kEnd});
  EXPECT_EQ(t->RowText(24), Shown(kLines));
  EXPECT_EQ(Status().substr(0, 15), " L:150000 100% ");

  // From the start, a search without accents finds the last line's word.
  Press({key::kHome});
  t->backend->PushText("zolw");
  t->backend->Push({key::kEnter, Char('G')});
  Press({Char('F')});
  EXPECT_EQ(r.search.last_hit_line, kLines);
  EXPECT_EQ(r.view.top_line, kLines - 10);
  EXPECT_EQ(t->RowText(12), Shown(kLines));

  // A block marked up from the last line goes to a file whole.
  Press({Char('B')});
  for (int i = 0; i < 30; ++i) Press({key::kUp});
  EXPECT_EQ(r.mark.block_last, kLines);
  ASSERT_GT(r.mark.block_first, 65535);
  const std::string out = dir.File("sent.txt");
  r.send.send_file_name = out;
  t->backend->Push({Char('M'), key::kEnter});
  Press({Char('T')});
  std::string want = "\n\n";
  for (int n = r.mark.block_first; n <= kLines; ++n) want += "        " + LineText(n) + "\n";
  EXPECT_EQ(testing::ReadFileBytes(out), want);
  const int top = r.view.top_line;
  SaveConfig(r, 0);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("book.CFG")).size(), kUnicodeConfigRecordSize);

  // The next run resumes there, and its menu opens on the section being read.
  Session& next = Run(book);
  t->backend->Push(Char('y'));
  Startup(next, {});
  EXPECT_EQ(next.view.top_line, top);
  EXPECT_EQ(t->RowText(2), Shown(top));
  t->backend->Push(Char('C'));
  Press({Char('M')});
  EXPECT_EQ(next.menu.selection, kSections);
  EXPECT_EQ(next.view.top_line, top);
}

}  // namespace
}  // namespace bindery
