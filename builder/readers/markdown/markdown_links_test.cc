/*
 * Checks how links and footnotes in a Markdown manuscript end up in the finished Manuscript, by
 * running the whole reader on short texts. Each test builds a Read, whose constructor does the
 * parsing, and asserts `ok` before it looks at lines and links. Links are compared by the words
 * they cover and the stored line they lead to. A Unicode book is the default, since a code page
 * 437 book records no links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/readers/markdown/markdown_reader.h"

namespace bindery {
namespace {

struct Read {
  Manuscript m;
  std::vector<Diagnostic> diagnostics;
  bool ok = false;
  Read(const std::string& markdown, BookEncoding encoding = BookEncoding::kUtf8) {
    ManuscriptOptions options;
    options.encoding = encoding;
    ok = ReadMarkdown("book.md", markdown, options, m, diagnostics);
  }
  // The words of link k as they stand in their line, without the marks of
  // where the line may break.
  std::string Words(size_t k) const {
    // `from` and `to` are byte offsets into the line's text, `to` just past the end; at() throws
    // on a wrong link or line number.
    const ManuscriptLink& l = m.links.at(k);
    std::string words;
    for (char c : m.lines.at(size_t(l.line)).text.substr(size_t(l.from), size_t(l.to - l.from)))
      if (c != '\x1E' && c != '\x1F') words += c;
    return words;
  }
  // Gives the first line that holds `start` anywhere, not only at its beginning, or -1; choose
  // words that do not occur earlier in the manuscript.
  int LineStarting(const std::string& start) const {
    for (size_t i = 0; i < m.lines.size(); ++i)
      if (m.lines[i].text.find(start) != std::string::npos) return int(i);
    return -1;
  }
};

TEST(MarkdownLinks, LinksLeadToHeadingsByTheirNamesAndOutside) {
  // HeadingAnchor turns "Set-up & Use!" into "set-up--use": both blanks become hyphens, while &
  // and ! are dropped.
  Read r("# Getting Started\n\nSee [the set-up](#set-up--use) and [start](#getting-started), "
         "or [the site](https://example.org/x).\n\n"
         "## Set-up & Use!\n\nText.\n\n## Set-up & Use!\n\n[again](#set-up--use-1) [nowhere](#none) "
         "[file](other.md)\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.m.links.size(), 4u);
  EXPECT_EQ(r.Words(0), "the set-up");
  EXPECT_EQ(r.m.links[0].kind, ManuscriptLink::Kind::kInside);
  EXPECT_EQ(r.m.links[0].target_line, r.LineStarting("Set-up & Use!"));
  EXPECT_EQ(r.Words(1), "start");
  EXPECT_EQ(r.m.links[1].target_line, 0);
  EXPECT_EQ(r.Words(2), "the site");
  EXPECT_EQ(r.m.links[2].kind, ManuscriptLink::Kind::kOutside);
  EXPECT_EQ(r.m.links[2].address, "https://example.org/x");
  // The second heading of the same name is the one with -1; a name no
  // heading has, and another file, stay text.
  EXPECT_EQ(r.Words(3), "again");
  EXPECT_GT(r.m.links[3].target_line, r.m.links[0].target_line);
  for (const ManuscriptLine& l : r.m.lines) {
    // Checked on every line, so links that were dropped must not leave these bytes behind either.
    EXPECT_EQ(l.text.find('\x0E'), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find('\x0F'), std::string::npos) << l.text;
  }
}

TEST(MarkdownLinks, ALinkWrappedOverTwoLinesIsOneSourceOnEach) {
  // The narrow width forces a break inside the link's words.
  Read r("---\nwidth: 20\n---\nSome words and [a link that wraps over](#end) here.\n\n# End\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.m.links.size(), 2u);
  EXPECT_EQ(r.m.links[0].line + 1, r.m.links[1].line);
  // The blank at the break belongs to neither part, so it is put back here.
  EXPECT_EQ(r.Words(0) + " " + r.Words(1), "a link that wraps over");
  EXPECT_EQ(r.m.links[0].target_line, r.m.links[1].target_line);
  // The next line's part starts after its lead, at its words.
  EXPECT_EQ(r.m.links[1].from, r.m.lines[size_t(r.m.links[1].line)].lead);
}

TEST(MarkdownLinks, FootnotesBecomeLinksToTheirNotesWhichStayWhereTheyWere) {
  // The two definitions have no blank line between them, so they arrive as one paragraph, which
  // Pieces splits at the second label. "word" is a single word, the case CommonMark would take for
  // a link reference definition.
  Read r("A claim[^1] and another[^long].\n\nMiddle text with [^none].\n\n"
         "[^1]: word\n[^long]: The longer note, with [a link](https://example.org).\n\nEnd.\n");
  ASSERT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics[0].Format());
  EXPECT_EQ(r.m.lines[0].text, "A claim[1] and another[long].");
  EXPECT_NE(r.LineStarting("Middle text with [^none]."), -1);
  const int first = r.LineStarting("[1] word");
  const int second = r.LineStarting("[long] The longer note");
  ASSERT_NE(first, -1);
  ASSERT_EQ(second, first + 1);
  ASSERT_EQ(r.m.links.size(), 3u);
  EXPECT_EQ(r.Words(0), "[1]");
  EXPECT_EQ(r.m.links[0].kind, ManuscriptLink::Kind::kNote);
  EXPECT_EQ(r.m.links[0].target_line, first);
  EXPECT_EQ(r.Words(1), "[long]");
  EXPECT_EQ(r.m.links[1].target_line, second);
  EXPECT_EQ(r.Words(2), "a link");
  EXPECT_EQ(r.m.links[2].kind, ManuscriptLink::Kind::kOutside);
  EXPECT_NE(r.LineStarting("End."), -1);
}

TEST(MarkdownLinks, ACodeBlockKeepsWhatLooksLikeANote) {
  // EscapeNoteDefinitions skips the fenced line, so only the definition after the fence supplies
  // the label.
  Read r("Text[^a].\n\n```\n[^a]: x\n```\n\n[^a]: The note.\n");
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.LineStarting("[^a]: x"), -1);
  ASSERT_EQ(r.m.links.size(), 1u);
  EXPECT_EQ(r.m.links[0].target_line, r.LineStarting("[a] The note."));
}

TEST(MarkdownLinks, ACodePageBookKeepsNoLinks) {
  // Pieces still rewrites [^1] as [1] in this encoding, but adds no marks or targets.
  Read r("# Top\n\n[up](#top) and a note[^1].\n\n[^1]: The note.\n", BookEncoding::kCp437);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.m.links.empty());
  EXPECT_NE(r.LineStarting("up and a note[1]."), -1);
  EXPECT_NE(r.LineStarting("[1] The note."), -1);
}

}  // namespace
}  // namespace bindery
