// Books in the languages code page 437 cannot write: short texts written
// for the tests (tests/data/languages) bound as plain text, as Markdown and
// as an EPUB take the Unicode layout, keep their words in order and
// composed, and keep their lines within the width.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "book/unicode_image.h"
#include "builder/bind/bind.h"
#include "book/book_image.h"
#include "builder/text/book_text.h"
#include "tests/epub_writer.h"
#include "tests/test_support.h"
#include "unicode/normalize.h"

namespace bindery {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The book's text as a reader filling its paragraphs again would have it:
// each paragraph's lines joined as their kinds say, one paragraph a line;
// the rules under headings left out.
struct Read {
  std::string paragraphs;
  int widest = 0;  // the widest line, in columns
};

// A stored line's text, after its kind and the length of its lead: the
// bytes as the book keeps them, without the codes and marks that take no
// column.
std::string TextOf(std::string_view stored, size_t from) {
  std::string out;
  for (char c : stored.substr(std::min(from, stored.size())))
    if (!IsColourCode(uint8_t(c)) && !IsUnicodeMark(uint8_t(c))) out.push_back(c);
  return out;
}

Read ReadBack(const ImageResult& image) {
  Read r;
  const Book book(image.payload, ImageLayout::kUnicode);
  EXPECT_EQ(book.UnicodeProblem(), "");
  for (int n = 1; n <= book.LineCount(); ++n) {
    const std::string_view stored = book.UnicodeLine(n);
    if (stored.empty() || stored[0] == uline::kRule) continue;
    const bool prose = uline::IsProse(stored[0]);
    const std::string shown = TextOf(stored, prose ? 2 : 1);
    r.widest = std::max(r.widest, VisibleWidth(shown, BookEncoding::kUtf8));
    // A paragraph's later lines start with the lead, which the first line has.
    const std::string words = prose ? TextOf(stored, 2 + uint8_t(stored[1])) : shown;
    switch (stored[0]) {
      case uline::kProseAfterBlank: r.paragraphs += " " + words; break;
      case uline::kProseJoined: r.paragraphs += words; break;
      default: r.paragraphs += "\n" + shown; break;
    }
  }
  return r;
}

struct Language {
  const char* code;
  bool wide;  // East Asian: its lines fill with wide characters
};

class LanguageTest : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageTest, BindsInEveryFormatWithItsWordsInOrder) {
  const std::string text = testing::ReadTestData(std::string("languages/") + GetParam().code + ".txt");
  ASSERT_FALSE(text.empty());
  std::vector<std::string> paragraphs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) paragraphs.push_back(line);
  ASSERT_GE(paragraphs.size(), 3u);

  std::string markdown = "# " + paragraphs[0] + "\n";
  testing::EpubDraft draft;
  draft.title = paragraphs[0];
  std::string body = "<h1>" + testing::XmlEscaped(paragraphs[0]) + "</h1>";
  for (size_t k = 1; k < paragraphs.size(); ++k) {
    markdown += "\n" + paragraphs[k] + "\n";
    body += "<p>" + testing::XmlEscaped(paragraphs[k]) + "</p>";
  }
  draft.chapters.push_back(testing::EpubChapter{"one.xhtml", paragraphs[0], body, {}});
  const struct {
    const char* name;
    std::string bytes;
  } formats[] = {{"book.txt", text},
                 {"book.md", markdown},
                 {"book.epub", testing::MakeEpub(draft)},
                 // Decomposed, as some systems write it: the book has it composed.
                 {"decomposed.txt", ToNfd(text)},
                 {"decomposed.md", ToNfd(markdown)}};
  std::string expected;
  for (const std::string& p : paragraphs) expected += p + "\n";
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    ImageResult image;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(BindText(format.name, format.bytes, {}, image, diagnostics))
        << (diagnostics.empty() ? "" : diagnostics[0].Format());
    EXPECT_TRUE(diagnostics.empty()) << diagnostics[0].Format();
    EXPECT_EQ(image.layout, ImageLayout::kUnicode);
    const Read read = ReadBack(image);
    EXPECT_EQ(Words(read.paragraphs), Words(expected));
    EXPECT_EQ(read.paragraphs, ToNfc(read.paragraphs));
    // The text width of the default margin: 70 columns.
    EXPECT_LE(read.widest, 70);
    if (GetParam().wide) {
      EXPECT_GE(read.widest, 66) << "a line of wide characters fills the width";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(Language{"pl", false}, Language{"pt", false}, Language{"fr", false},
                                           Language{"cs", false}, Language{"ro", false}, Language{"da", false},
                                           Language{"ru", false}, Language{"el", false}, Language{"ja", true},
                                           Language{"zh", true}, Language{"ko", false}),
                         [](const auto& p) { return std::string(p.param.code); });

}  // namespace
}  // namespace bindery
