// Markdown page breaks, bound and printed by the reader: each break starts
// a page with the line that follows it in the manuscript, and every line is
// printed whole, with its margin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "book/decoder.h"
#include "builder/image/image_writer.h"
#include "builder/readers/markdown/markdown_reader.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "tests/recording_console.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RecordingReader;

constexpr int kPageLength = 66;
constexpr int kBodyLines = kPageLength - 12;  // six lines of header, six of bottom margin
constexpr int kHeaderLines = 6;

struct Bound {
  Manuscript manuscript;
  Book book;
};

Bound Bind(const std::string& file, const std::string& markdown) {
  Bound b;
  std::vector<Diagnostic> diagnostics;
  std::string all;
  bool ok = ReadMarkdown(file, markdown, ManuscriptOptions{}, b.manuscript, diagnostics);
  ImageResult image;
  ok = ok && WriteImage(b.manuscript, file, image, diagnostics);
  for (const Diagnostic& d : diagnostics) all += d.Format() + "\n";
  EXPECT_TRUE(ok) << all;
  if (ok) b.book = Book(image.payload);
  return b;
}

// The whole book through P on an Epson printer, page length 66, no pauses.
std::string PrintWholeBook(const Book& book) {
  testing::TempDir dir;
  const std::string printer = dir.File("printer");
  ::setenv("BINDERY_PRINTER", printer.c_str(), 1);
  RecordingReader t(book);
  const Key enter = key::kEnter;
  for (Key k : {enter, Char('W'), enter, enter, enter}) t.backend->Push(k);
  HandleKey(t.r(), Char('P'));
  ::unsetenv("BINDERY_PRINTER");
  return testing::ReadFileBytes(printer);
}

// The printout's pages, each as its body lines with the printer's control
// sequences taken out (the header and the start string go).
std::vector<std::vector<std::string>> Pages(const std::string& printout) {
  std::vector<std::vector<std::string>> pages;
  size_t at = 0;
  if (printout.compare(0, 2, "\x1B" "C") == 0) at = 3;
  for (;;) {
    const size_t ff = printout.find('\f', at);
    const std::string page = printout.substr(at, ff == std::string::npos ? std::string::npos : ff - at);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\x1B') {
        i += page[i + 1] == '-' ? 2 : 1;  // ESC "-" n, else ESC and one letter
      } else if (page.compare(i, 2, "\r\n") == 0) {
        lines.push_back(line);
        line.clear();
        ++i;
      } else {
        line.push_back(page[i]);
      }
    }
    EXPECT_TRUE(line.empty()) << "a page ends inside a line: '" << line << "'";
    EXPECT_GE(lines.size(), size_t(kHeaderLines));
    lines.erase(lines.begin(), lines.begin() + std::min(lines.size(), size_t(kHeaderLines)));
    pages.push_back(lines);
    if (ff == std::string::npos) break;
    at = ff + 1;
  }
  // The last page is filled to its length with empty lines.
  std::vector<std::string>& last = pages.back();
  while (!last.empty() && last.back().empty()) last.pop_back();
  return pages;
}

// The pages the printout must have, from what the bind step says: a new page
// after 54 lines and at every stored break, each line with its margin;
// screen-only lines are not printed.
std::vector<std::vector<std::string>> ExpectedPages(const Bound& b) {
  std::vector<std::vector<std::string>> pages(1);
  const std::string margin(b.book.LeftMargin(), ' ');
  const uint8_t page_break = b.book.PageBreakChar();
  for (int n = 1; n <= b.book.LineCount(); ++n) {
    LineKind kind;
    DecodeLine(b.book, n, false, &kind);
    // The printer takes code page 437, the book's own bytes.
    const std::string text = testing::DecodedCp437(b.book, n, false);
    if (!IsRunLine(kind) && text.starts_with(kScreenOnlyMarker)) continue;
    if (pages.back().size() == size_t(kBodyLines) ||
        (b.manuscript.lines[size_t(n - 1)].page_break && !pages.back().empty()))
      pages.emplace_back();
    std::string shown;
    for (char c : text)
      if (IsRunLine(kind) || uint8_t(c) != page_break) shown.push_back(c);
    pages.back().push_back(margin + shown);
  }
  return pages;
}

std::string FirstWords(const std::vector<std::string>& page) {
  for (const std::string& line : page)
    if (line.find_first_not_of(' ') != std::string::npos) return line.substr(line.find_first_not_of(' '));
  return "";
}

// One fixture a kind of line after the break: the second page starts with
// what follows the break, and nothing on the first page is left over.
struct Case {
  const char* name;
  std::string after;       // the Markdown after "Before.", a gap and the break
  std::string page_two;    // the first words printed on page 2
  int blank_lines_on_top;  // empty lines before them: a gap that carries the break
};

class PrintedBreakTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrintedBreakTest, StartsThePageWithTheLineAfterIt) {
  const Case& c = GetParam();
  Bound b = Bind("book.md", "Before.\n\n<!-- page -->\n\n" + c.after + "\n\nAfter.\n");
  const std::vector<std::vector<std::string>> pages = Pages(PrintWholeBook(b.book));
  ASSERT_EQ(pages.size(), 2u);
  const std::string margin(8, ' ');
  // Page 1: the text before the break and the gaps after it, nothing more.
  ASSERT_FALSE(pages[0].empty());
  EXPECT_EQ(pages[0][0], margin + "Before.");
  for (size_t k = 1; k < pages[0].size(); ++k) EXPECT_EQ(pages[0][k], margin) << k;
  // Page 2: what follows the break, after the gap that carried it, if any.
  ASSERT_GT(pages[1].size(), size_t(c.blank_lines_on_top));
  for (int k = 0; k < c.blank_lines_on_top; ++k) EXPECT_EQ(pages[1][size_t(k)], margin) << k;
  const std::string& first = pages[1][size_t(c.blank_lines_on_top)];
  EXPECT_EQ(first.substr(0, 8), margin);
  EXPECT_EQ(FirstWords({first}), c.page_two);
  EXPECT_EQ(pages, ExpectedPages(b));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintedBreakTest,
    ::testing::Values(Case{"Heading", "# Next", "Next", 0}, Case{"Paragraph", "Text.", "Text.", 0},
                      Case{"ScreenOnlyParagraph", "-C- Only on the screen.\n\nText.", "Text.", 0},
                      Case{"ProgramEntry", "[X:date]Today's date", "[X:date]Today's date", 1},
                      Case{"Picture", "```art\nART\n111\n```", "ART", 1},
                      Case{"Table", "| a |\n|---|\n| b |", "\xDA\xC4\xC4\xC4\xBF", 0},
                      Case{"Quote", "> Quoted.", "\xB3 Quoted.", 0}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The sample book: every page break in place, every line whole and with its
// margin, compared page by page with what the bind step stored.
TEST(PrintedBook, TheSampleBookPrintsEveryBreakAndEveryMargin) {
  const std::string source = testing::ReadFileBytes(BINDERY_SOURCE_DIR "/manual/manual.md");
  ASSERT_FALSE(source.empty());
  Bound b = Bind("manual.md", source);
  int breaks = 0;
  for (const ManuscriptLine& l : b.manuscript.lines) breaks += l.page_break ? 1 : 0;
  ASSERT_GE(breaks, 1) << "the sample book has no page break to print";

  const std::vector<std::vector<std::string>> pages = Pages(PrintWholeBook(b.book));
  EXPECT_EQ(pages, ExpectedPages(b));
  for (const auto& page : pages)
    for (const std::string& line : page) EXPECT_EQ(line.substr(0, 8), "        ") << line;
  // Its first break ends the title page: "Welcome" heads page 2.
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[1][0], "        Welcome");
}

}  // namespace
}  // namespace bindery
