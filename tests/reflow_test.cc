// A Unicode book filled again for a narrower display reads as the same
// manuscript bound for that width: the bind and the reader break its
// paragraphs in the same places, keep the same leads and the same emphasis.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/decoder.h"
#include "book/reflow.h"
#include "builder/bind/bind.h"
#include "tests/test_support.h"
#include "unicode/width.h"

namespace bindery {
namespace {

Book BindAt(const std::string& markdown, int width, const std::string& file = "book.md") {
  ManuscriptOptions options;
  options.layout = ImageLayout::kUnicode;
  options.width = width;
  std::vector<Diagnostic> diagnostics;
  ImageResult image;
  const bool ok = BindText(file, markdown, options, image, diagnostics);
  std::string all;
  for (const Diagnostic& d : diagnostics) all += d.Format() + "\n";
  EXPECT_TRUE(ok) << all;
  EXPECT_EQ(image.layout, ImageLayout::kUnicode);
  return Book(image.payload, ImageLayout::kUnicode);
}

std::vector<std::string> Lines(const Book& book) {
  std::vector<std::string> lines;
  for (int n = 1; n <= book.LineCount(); ++n) lines.push_back(DecodeLine(book, n, true));
  return lines;
}

struct Manuscript_ {
  const char* name;
  std::string markdown;
};

const std::vector<Manuscript_>& Manuscripts() {
  static const std::vector<Manuscript_> all = {
      {"Prose",
       "# Chapter\n\nIt was a bright cold day in April, and the clocks were striking thirteen. Winston "
       "Smith, his chin nuzzled into his breast in an effort to escape the vile wind, slipped quickly "
       "through the glass doors of Victory Mansions, though not quickly enough to prevent a swirl of "
       "gritty dust from entering along with him.\n\nA second paragraph, shorter.\n"},
      {"EmphasisAcrossBreaks",
       "Some **strong words that go on for a long while across several of the lines** and then "
       "*an emphasis that is also long enough to be broken more than once at a narrow width* and "
       "`code spans` too, with an <u>underlined stretch of words running on</u> at the end.\n"},
      {"ListsAndQuotes",
       "- a first item whose text is long enough to need a second line and maybe a third one too\n"
       "- second\n  1. a nested numbered item that also runs on for a while before it ends here\n\n"
       "> A quotation that runs over several lines, with bars before every one of them, and a\n"
       "> second sentence in it.\n>\n> > And a quote inside the quote, which is also fairly long.\n"},
      {"OtherScripts",
       "Zażółć gęślą jaźń — polski tekst, który ciągnie się przez kilka wierszy, aby sprawdzić "
       "zawijanie. 日本語の文章は単語の間に空白がないので、文字と文字の間で行を折り返すことができる。"
       "句読点は行頭に来てはいけない。Ελληνικά κείμενα επίσης, με τόνους: άέήίόύώ.\n"},
      {"HyphensAndNoBreakBlanks",
       "Well-known state-of-the-art things: 10 km, 5 kg and 100 % of the well-being of "
       "twenty-three self-contained e-books; a&nbsp;non&nbsp;breaking&nbsp;run of words.\n"},
      {"ForcedBreaks",
       "A line that ends with a forced break  \nand goes on after it, long enough to wrap again "
       "and again at the narrow widths that a phone gives.\n"},
  };
  return all;
}

struct ReflowTest : ::testing::TestWithParam<Manuscript_> {};

TEST_P(ReflowTest, FillsAsTheBindWouldAtThatWidth) {
  const Book wide = BindAt(GetParam().markdown, 70);
  for (int width : {24, 31, 45, 62}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const Book narrow = BindAt(GetParam().markdown, width);
    Book shown = wide;
    shown.SetReflow(std::make_shared<const Reflow>(*wide.Unicode(), wide.Payload().data(), width), 8);
    EXPECT_EQ(Lines(shown), Lines(narrow));
    // Every display line starts where the one before ended, in order.
    const Reflow& f = *shown.Shown();
    // Its pieces show the stored bytes they say, and every letter of it is
    // in one.
    for (int n = 1; n <= f.LineCount(); ++n) {
      const std::string_view line = shown.UnicodeLine(n);
      std::string covered(line.size(), ' ');
      for (const ShownPiece& p : f.Pieces(*wide.Unicode(), wide.Payload().data(), n)) {
        const std::string stored(wide.UnicodeLine(int(p.place.line)));
        EXPECT_EQ(line.substr(p.from, p.to - p.from), stored.substr(p.place.offset, p.to - p.from)) << n;
        for (uint32_t k = p.from; k < p.to; ++k) covered[k] = 'x';
      }
      const size_t text_from = uline::IsProse(line[0]) ? 2 + uint8_t(line[1]) : 0;
      for (size_t k = text_from; k < line.size(); ++k)
        if (uint8_t(line[k]) >= 0x80 || std::isalnum(uint8_t(line[k]))) {
          EXPECT_EQ(covered[k], 'x') << "line " << n << " byte " << k;
        }
    }
    for (int n = 2; n <= f.LineCount(); ++n) EXPECT_LT(f.Start(n - 1), f.Start(n)) << n;
    // And each is found again from its start and from any byte inside it.
    for (int n = 1; n <= f.LineCount(); ++n) {
      EXPECT_EQ(f.LineAt(f.Start(n)), n);
      StoredPlace inside = f.Start(n);
      ++inside.offset;
      if (n == f.LineCount() || inside < f.Start(n + 1)) {
        EXPECT_EQ(f.LineAt(inside), n);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Manuscripts, ReflowTest, ::testing::ValuesIn(Manuscripts()),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The text without its blanks: what stays whatever the lines (a break at a
// hyphen takes no blank, one between words takes the blank).
std::string Letters(const Book& book) {
  std::string all;
  for (const std::string& line : Lines(book))
    for (char c : line)
      if (c != ' ') all += c;
  return all;
}

// A novel's plain text (whose bind chooses some of its layout by the width,
// so it is not the book bound at the narrow width line for line): every word
// stays, in order, and every prose line fits unless one word alone is wider.
TEST(Reflow, ANovelKeepsEveryWordAndFitsTheWidth) {
  const std::string text = testing::ReadFileBytes(testing::TestDataPath("corpus/christmas_carol.txt"));
  const Book wide = BindAt(text, 70, "carol.txt");
  Book shown = wide;
  shown.SetReflow(std::make_shared<const Reflow>(*wide.Unicode(), wide.Payload().data(), 37), 4);
  EXPECT_GT(shown.LineCount(), wide.LineCount() * 3 / 2);
  EXPECT_EQ(Letters(shown), Letters(wide));
  int prose = 0;
  for (int n = 1; n <= shown.LineCount(); ++n) {
    if (!uline::IsProse(shown.UnicodeLine(n)[0])) continue;
    ++prose;
    const std::string line = DecodeLine(shown, n, false);
    if (TextWidth(line) > 37) {
      EXPECT_EQ(line.find(' ', line.find_first_not_of(' ')), std::string::npos) << line;
    }
  }
  EXPECT_GT(prose, shown.LineCount() / 2);
}

TEST(Reflow, LinesThatAreNotProseStayAsBound) {
  const std::string md = "# A heading that is rather long for a phone\n\n```\nint main() { return 0; } // a code line\n```\n\n"
                         "| a | b |\n|---|---|\n| one | two |\n\ntext\n";
  const Book wide = BindAt(md, 70);
  Book shown = wide;
  shown.SetReflow(std::make_shared<const Reflow>(*wide.Unicode(), wide.Payload().data(), 20), 2);
  EXPECT_EQ(Lines(shown), Lines(wide));
  EXPECT_EQ(shown.LeftMargin(), 2);
  // Printing reads the book as bound.
  {
    const Book::BoundLines bound(shown);
    EXPECT_EQ(shown.LeftMargin(), wide.LeftMargin());
    EXPECT_EQ(shown.Shown(), nullptr);
  }
  EXPECT_NE(shown.Shown(), nullptr);
}

TEST(Reflow, SectionStartsAndBackdropFollowTheDisplayLines) {
  std::string md = "# One\n\n";
  for (int i = 0; i < 6; ++i) md += "A paragraph of some length that a narrow display will show on several lines. ";
  md += "\n\n# Two\n\nshort\n";
  const Book wide = BindAt(md, 70);
  ASSERT_EQ(wide.SectionCount(), 2);
  Book shown = wide;
  shown.SetReflow(std::make_shared<const Reflow>(*wide.Unicode(), wide.Payload().data(), 30), 4);
  EXPECT_GT(shown.LineCount(), wide.LineCount());
  EXPECT_EQ(shown.StoredLineCount() - shown.LineCount(), wide.StoredLineCount() - wide.LineCount());
  EXPECT_EQ(DecodeLine(shown, shown.SectionStart(2), false), DecodeLine(wide, wide.SectionStart(2), false));
  EXPECT_EQ(DecodeLine(shown, shown.SectionStart(1), false), DecodeLine(wide, wide.SectionStart(1), false));
}

}  // namespace
}  // namespace bindery
