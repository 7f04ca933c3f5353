// An EPUB's links and notes, bound through the pipeline into a Unicode
// book: to another chapter, to an element in one, a note's reference (EPUB's
// noteref and pandoc's footnote-ref), and outside.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/decoder.h"
#include "book/unicode_image.h"
#include "builder/bind/bind.h"
#include "tests/epub_writer.h"

namespace bindery {
namespace {

using testing::EpubChapter;
using testing::EpubDraft;

struct Bound {
  bool ok = false;
  ImageResult image;
  std::vector<Diagnostic> diagnostics;
  std::vector<UnicodeLink> links;
  std::vector<std::string> lines;  // decoded, 1-based as lines[n - 1]
  // The words of link k in its stored line.
  std::string Words(size_t k, const Book& book) const {
    const UnicodeLink& l = links.at(k);
    std::string words;
    for (char c : std::string(book.UnicodeLine(int(l.line)).substr(l.from, size_t(l.to - l.from))))
      if (uint8_t(c) >= 0x20) words += c;
    return words;
  }
  int LineWith(const std::string& text) const {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i) + 1;
    return 0;
  }
};

TEST(EpubLinks, LinksLeadToChaptersElementsAndNotes) {
  EpubDraft draft;
  draft.chapters.push_back(EpubChapter{
      "one.xhtml", "One",
      "<h1>One</h1><p>See <a href=\"two.xhtml#s2\">the second part</a> or <a href=\"two.xhtml\">chapter two</a>, "
      "a note<a epub:type=\"noteref\" href=\"notes.xhtml#n1\">1</a>, pandoc's<a href=\"#fn1\" class=\"footnote-ref\" "
      "role=\"doc-noteref\"><sup>2</sup></a>, and <a href=\"https://example.org/\">the site</a>.</p>"
      "<section class=\"footnotes\" role=\"doc-endnotes\"><ol><li id=\"fn1\"><p>Pandoc's note. "
      "<a href=\"#fnref1\" class=\"footnote-back\">back</a></p></li></ol></section>",
      {}});
  draft.chapters.push_back(EpubChapter{"two.xhtml", "Two",
                                       "<h1>Two</h1><p>First part.</p><h2 id=\"s2\">Second part</h2><p>Text.</p>", {}});
  draft.chapters.push_back(EpubChapter{
      "notes.xhtml", "Notes", "<h1>Notes</h1><aside epub:type=\"footnote\" id=\"n1\"><p>The first note.</p></aside>", {}});
  ManuscriptOptions options;
  options.layout = ImageLayout::kUnicode;
  Bound b;
  b.ok = BindText("book.epub", testing::MakeEpub(draft), options, b.image, b.diagnostics);
  ASSERT_TRUE(b.ok);
  const Book book(b.image.payload, ImageLayout::kUnicode);
  ASSERT_EQ(book.UnicodeProblem(), "");
  b.links = book.Unicode()->Links();
  for (int n = 1; n <= book.LineCount(); ++n) b.lines.push_back(DecodeLine(book, n, false));

  struct Want {
    const char* words;
    UnicodeLink::Kind kind;
    const char* target;  // text on the target line, or the address
  };
  const std::vector<Want> wanted = {
      {"the second part", UnicodeLink::kInside, "Second part"},
      {"chapter two", UnicodeLink::kInside, "Two"},
      {"[1]", UnicodeLink::kNote, "The first note."},
      {"[2]", UnicodeLink::kNote, "Pandoc's note."},
      {"the site", UnicodeLink::kOutside, "https://example.org/"},
  };  // pandoc's link back from its note is left out, as before
  // A link that wraps is one entry a line: join them.
  std::vector<std::string> words;
  std::vector<size_t> first;
  for (size_t k = 0; k < b.links.size(); ++k) {
    const bool continues = k > 0 && b.links[k].line == b.links[k - 1].line + 1 &&
                           b.links[k].target_line == b.links[k - 1].target_line &&
                           b.links[k].address == b.links[k - 1].address && b.links[k].kind == b.links[k - 1].kind;
    if (continues && b.links[k].from <= 3) {
      words.back() += " " + b.Words(k, book);
    } else {
      words.push_back(b.Words(k, book));
      first.push_back(k);
    }
  }
  std::string all;
  for (const std::string& w : words) all += "[" + w + "]";
  ASSERT_EQ(words.size(), wanted.size()) << all;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const UnicodeLink& l = b.links[first[i]];
    EXPECT_EQ(words[i], wanted[i].words);
    EXPECT_EQ(l.kind, wanted[i].kind) << words[i];
    if (l.kind == UnicodeLink::kOutside) {
      EXPECT_EQ(l.address, wanted[i].target);
    } else {
      ASSERT_GE(l.target_line, 1u);
      EXPECT_NE(b.lines[l.target_line - 1].find(wanted[i].target), std::string::npos)
          << words[i] << " leads to: " << b.lines[l.target_line - 1];
    }
  }
  // The notes stay in the text where the author put them.
  EXPECT_GT(b.LineWith("The first note."), b.LineWith("Text."));
}

// Links inside the book take the Unicode layout, which keeps them, unless
// the author names another; a book whose only links lead outside keeps the
// code page layout its letters allow.
TEST(EpubLinks, InnerLinksTakeTheLayoutThatKeepsThem) {
  struct Case {
    const char* body;
    std::optional<ImageLayout> named;
    ImageLayout bound;
  };
  const Case cases[] = {
      {"<p>See <a href=\"#x\">here</a>.</p><p id=\"x\">X.</p>", std::nullopt, ImageLayout::kUnicode},
      {"<p>See <a href=\"#x\">here</a>.</p><p id=\"x\">X.</p>", ImageLayout::kClassic, ImageLayout::kClassic},
      {"<p>See <a href=\"https://example.org/\">the site</a>.</p>", std::nullopt, ImageLayout::kClassic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EpubDraft draft;
    draft.chapters.push_back(EpubChapter{"one.xhtml", "One", c.body, {}});
    ManuscriptOptions options;
    options.layout = c.named;
    ImageResult image;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(BindText("book.epub", testing::MakeEpub(draft), options, image, diagnostics));
    EXPECT_EQ(image.layout, c.bound);
  }
}

}  // namespace
}  // namespace bindery
