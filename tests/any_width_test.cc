// A Unicode book read at any width, key by key and resize by resize as a
// reader meets it: the text on the top row stays there through resizes and
// from one run to the next at another width, and what is printed or sent to a
// file keeps the width the book was bound for.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "app/startup.h"
#include "book/decoder.h"
#include "builder/bind/bind.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"
#include "tests/test_support.h"
#include "viewer/config_file.h"
#include "viewer/render.h"

namespace bindery {
namespace {

using testing::TempDir;
using testing::TestReader;

// Paragraphs of words that each stand once in the book ("w1" .. "w3000"), so
// that a word on the screen names one place of it.
std::string Manuscript() {
  std::string md = "---\ntitle: Widths\n---\n\n# Only\n\n";
  int word = 1;
  for (int p = 0; p < 60; ++p) {
    for (int i = 0; i < 50; ++i) md += "w" + std::to_string(word++) + (i % 9 == 8 ? ". " : " ");
    md += "\n\n";
  }
  md += "```\ncode stays as it is, however narrow the display\n```\n";
  return md;
}

Book Bound() {
  ManuscriptOptions options;
  options.layout = ImageLayout::kUnicode;
  std::vector<Diagnostic> diagnostics;
  ImageResult image;
  EXPECT_TRUE(BindText("widths.md", Manuscript(), options, image, diagnostics));
  return Book(image.payload, ImageLayout::kUnicode);
}

// Whether the row holds the word, not just the start of a longer one.
bool Holds(const std::string& row, const std::string& word) {
  for (size_t at = row.find(word); at != std::string::npos; at = row.find(word, at + 1))
    if (at + word.size() >= row.size() || !std::isdigit(uint8_t(row[at + word.size()]))) return true;
  return false;
}

// The first word on a screen row.
std::string FirstWord(const std::string& row) {
  const size_t start = row.find('w');
  if (start == std::string::npos) return "";
  const size_t end = row.find_first_of(" .", start);
  return row.substr(start, end - start);
}

struct AnyWidthTest : ::testing::Test {
  TempDir dir;
  Book book = Bound();
  std::unique_ptr<TestReader> t;

  Session& Run(int rows, int columns) {
    t = std::make_unique<TestReader>(book, rows, true, columns);
    t->r().startup.config_path = dir.File("book.CFG");
    return t->r();
  }
  // Plays the keys and resizes to the key loop until they run out.
  void Play(const std::vector<Key>& keys, int rows = 0, int columns = 0) {
    for (Key k : keys) t->backend->Push(k);
    if (rows != 0) t->backend->PushResize(rows, columns);
    EXPECT_THROW(KeyLoop(t->r()), ScriptExhausted);
  }
  // Every row of the text window fits the display: no row is cut with the
  // continuation mark but the code line.
  void ExpectProseFits() {
    for (int row = 2; row < t->r().view.screen_rows; ++row) {
      const std::string text = t->RowText(row);
      if (text.find("code stays") != std::string::npos) continue;
      EXPECT_EQ(text.find("\u00bb"), std::string::npos) << "row " << row << ": " << text;
    }
  }
};

TEST_F(AnyWidthTest, TheTopWordStaysOnTopThroughResizes) {
  Session& r = Run(20, 50);
  Startup(r, {});
  EXPECT_GT(r.LineCount(), int(r.book.Unicode()->LineCount()));  // filled again for 50 columns
  Play({key::kPgDn, key::kPgDn, key::kPgDn, key::kDown});
  const std::string top = FirstWord(t->RowText(2));
  ASSERT_FALSE(top.empty());
  ExpectProseFits();
  for (const auto& [rows, columns] : std::vector<std::pair<int, int>>{{25, 80}, {50, 200}, {15, 40}, {20, 50}, {24, 79}}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    Play({}, rows, columns);
    EXPECT_TRUE(Holds(t->RowText(2), top)) << top << " in " << t->RowText(2);
    if (columns < 80) ExpectProseFits();
    // 79 columns hold the bound page (a margin of 8 and 70 columns of text).
    EXPECT_EQ(r.book.Shown() != nullptr, columns < 79);
  }
}

TEST_F(AnyWidthTest, ANewRunAtAnotherWidthResumesAtTheSameWord) {
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{50, 120}, {120, 44}, {44, 62}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    Session& r = Run(20, from);
    t->backend->Push(Char('y'));
    Startup(r, {});
    Play({key::kPgDn, key::kPgDn, key::kDown, key::kDown});
    const std::string top = FirstWord(t->RowText(2));
    SaveConfig(r, 0);

    Session& next = Run(30, to);
    t->backend->Push(Char('y'));
    Startup(next, {});
    EXPECT_TRUE(Holds(t->RowText(2), top)) << top << " in " << t->RowText(2);
  }
}

TEST_F(AnyWidthTest, SendingKeepsTheBookWidthAndTheBlockItsText) {
  auto send = [&](int columns, std::vector<Key> before, Key range) {
    Session& r = Run(25, columns);
    Startup(r, {});
    if (!before.empty()) Play(before);
    const std::string out = dir.File("out" + std::to_string(columns) + std::to_string(int(range.ch)) + ".txt");
    r.send.send_file_name = out;
    t->backend->Push({range, key::kEnter});
    HandleKey(r, Char('T'));
    return testing::ReadFileBytes(out);
  };
  const std::string whole = send(80, {}, Char('W'));
  EXPECT_EQ(send(50, {}, Char('W')), whole);
  EXPECT_EQ(send(40, {key::kPgDn}, Char('W')), whole);
  // A block marked at 50 columns sends the stored lines that hold it, at
  // the book's width: every word of its display lines, and whole lines.
  const std::string block = send(50, {key::kPgDn, Char('B'), key::kDown, key::kDown, key::kDown, key::kDown}, Char('M'));
  const Session& r = t->r();
  ASSERT_TRUE(r.mark.marking_on);
  ASSERT_GT(block.size(), 2u);
  EXPECT_NE(whole.find(block.substr(2)), std::string::npos) << block;
  int words = 0;
  for (int n = r.mark.block_first; n <= r.mark.block_last; ++n) {
    std::string line = DecodeLine(r.book, n, false);
    for (size_t at = line.find('w'); at != std::string::npos; at = line.find('w', at + 1)) {
      const std::string word = FirstWord(line.substr(at));
      EXPECT_TRUE(Holds(block, word)) << word;
      ++words;
    }
  }
  EXPECT_GT(words, 10);
}

// Links in a paragraph filled again for 40 columns: drawn as links where
// their words now stand, a link broken over two lines chosen whole, followed
// with Enter or a click, and Backspace back to the same top row.
TEST_F(AnyWidthTest, LinksFollowTheirWordsToTheNewLines) {
  std::string md = "# Start\n\n";
  for (int i = 0; i < 12; ++i) md += "word" + std::to_string(i) + " ";
  md += "see [ZEBRA](#far) and then [a long link that runs on over two lines](#far) to the end.\n\n";
  for (int i = 0; i < 40; ++i) md += "filler " + std::to_string(i) + "\n\n";
  md += "# Far\n\nThe far place.\n";
  ManuscriptOptions options;
  std::vector<Diagnostic> diagnostics;
  ImageResult image;
  ASSERT_TRUE(BindText("links.md", md, options, image, diagnostics));
  ASSERT_EQ(image.layout, ImageLayout::kUnicode);  // links inside the book take the layout that keeps them
  book = Book(image.payload, ImageLayout::kUnicode);

  Session& r = Run(15, 40);
  t->backend->Push(key::kEnter);  // the section menu opens first: the first section
  Startup(r, {});
  ASSERT_NE(r.book.Shown(), nullptr);
  auto find = [&](const std::string& text, int& row, int& col) {
    for (row = 2; row < r.view.screen_rows; ++row) {
      const std::string line = t->RowText(row);
      if (const size_t at = line.find(text); at != std::string::npos) {
        col = TextColumns(line.substr(0, at)) + 1;
        return true;
      }
    }
    return false;
  };
  int zrow = 0, zcol = 0, lrow = 0, lcol = 0, trow = 0, tcol = 0;
  ASSERT_TRUE(find("ZEBRA", zrow, zcol));
  ASSERT_TRUE(find("a long", lrow, lcol));
  ASSERT_TRUE(find("lines", trow, tcol));
  ASSERT_GT(trow, lrow);  // the long link's words stand on two lines
  EXPECT_EQ(t->Attr(zcol, zrow), r.colours.emphasis3);
  EXPECT_EQ(t->Attr(zcol + 4, zrow), r.colours.emphasis3);
  EXPECT_EQ(t->Attr(zcol + 5, zrow), r.colours.normal);

  HandleKey(r, Char('>'));
  EXPECT_EQ(t->Attr(zcol, zrow), r.colours.hit);
  HandleKey(r, Char('>'));
  EXPECT_EQ(t->Attr(zcol, zrow), r.colours.emphasis3);
  EXPECT_EQ(t->Attr(lcol, lrow), r.colours.hit);
  EXPECT_EQ(t->Attr(tcol, trow), r.colours.hit);  // both halves chosen

  const int top = r.view.top_line;
  HandleKey(r, key::kEnter);
  EXPECT_NE(t->RowText(2).find("Far"), std::string::npos) << t->RowText(2);
  HandleKey(r, key::kBackspace);
  EXPECT_EQ(r.view.top_line, top);
  // A click on the words follows the link too.
  HandleKey(r, MousePress(mouse_button::kLeft, zcol + 2, zrow));
  EXPECT_NE(t->RowText(2).find("Far"), std::string::npos) << t->RowText(2);
}

}  // namespace
}  // namespace bindery
