#include "builder/readers/epub/epub_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "book/decoder.h"
#include "book/runtime_mark.h"
#include "book/unicode_image.h"
#include "builder/bind/bind.h"
#include "builder/text/book_text.h"
#include "platform/cp437.h"
#include "tests/epub_writer.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

using testing::EpubChapter;
using testing::EpubDraft;
using testing::ZipEntry;

struct Bound {
  bool ok = false;
  Manuscript manuscript;
  ImageResult image;
  std::vector<Diagnostic> diagnostics;
  std::string Messages() const {
    std::string s;
    for (const Diagnostic& d : diagnostics) s += d.Format() + "\n";
    return s;
  }
  bool HasError(const std::string& part) const {
    for (const Diagnostic& d : diagnostics)
      if (!d.warning && d.message.find(part) != std::string::npos) return true;
    return false;
  }
  bool HasWarning(const std::string& part) const {
    for (const Diagnostic& d : diagnostics)
      if (d.warning && d.message.find(part) != std::string::npos) return true;
    return false;
  }
  // The stored lines as the reader decodes them, in UTF-8.
  std::vector<std::string> Decoded() const {
    std::vector<std::string> lines;
    if (image.layout == ImageLayout::kUnicode) {
      Book book(image.payload, ImageLayout::kUnicode);
      EXPECT_EQ(book.UnicodeProblem(), "");
      for (int n = 1; n <= book.LineCount(); ++n) {
        std::string line = DecodeLine(book, n, false);
        if (!line.empty() && uint8_t(line[0]) == kDecodedPageBreak) line.erase(0, 1);
        lines.push_back(line);
      }
      return lines;
    }
    Book book(image.payload);
    for (int n = 1; n <= book.LineCount(); ++n) {
      std::string line = testing::DecodedCp437(book, n, false);
      // The page-break character is for the printer; the screen never shows it.
      if (!line.empty() && uint8_t(line[0]) == book.PageBreakChar()) line.erase(0, 1);
      lines.push_back(Cp437ToUtf8(line));
    }
    return lines;
  }
};

Bound BindBytes(const std::string& bytes, ManuscriptOptions options = {}, const std::string& name = "book.epub") {
  Bound b;
  b.ok = BindText(name, bytes, options, b.image, b.diagnostics, &b.manuscript);
  return b;
}

EpubDraft OneChapter(const std::string& body) {
  EpubDraft draft;
  draft.chapters.push_back(EpubChapter{"one.xhtml", "One", body, {}});
  return draft;
}

std::vector<std::string> StoredLines(const Manuscript& m) {
  std::vector<std::string> lines;
  for (const ManuscriptLine& l : m.lines) lines.push_back(l.text);
  return lines;
}

// The same blocks written in XHTML and in Markdown are laid out line for
// line, emphasis codes included: the EPUB reader uses the Markdown reader's
// filling, tables, quotes, lists and emphases.
TEST(EpubContent, LaysOutBlocksAsMarkdownDoes) {
  const std::string long_text =
      "A paragraph long enough to be filled over several lines of the book, so that its wrapping is compared "
      "as well as its words, and then some more words to be sure.";
  struct Case {
    const char* name;
    std::string xhtml;
    std::string markdown;
  };
  const Case cases[] = {
      {"Paragraphs", "<p>" + long_text + "</p>\n<p>Second\n   paragraph.</p>", long_text + "\n\nSecond paragraph.\n"},
      {"Emphases", "<p>a <em>b</em> <i>c</i> <strong>d</strong> <b>e</b> <u>f</u></p>",
       "a *b* *c* **d** **e** _f_\n"},
      {"NestedEmphasis", "<p><strong>bold <em>both</em> bold</strong> plain</p>", "**bold *both* bold** plain\n"},
      {"EmphasisAcrossLines", "<p><em>" + long_text + "</em></p>", "*" + long_text + "*\n"},
      {"Headings", "<h1>Top</h1><p>x</p><h2>Second level</h2><p>y</p><h3>Third</h3><p>z</p>",
       "# Top\n\nx\n\n## Second level\n\ny\n\n### Third\n\nz\n"},
      {"Quote", "<blockquote><p>" + long_text + "</p><p>again</p></blockquote><p>after</p>",
       "> " + long_text + "\n>\n> again\n\nafter\n"},
      {"Lists", "<ul><li>one</li><li>two<ul><li>inner</li></ul></li></ul><ol start=\"3\"><li>three</li><li>four</li></ol>",
       "- one\n- two\n  - inner\n\n3. three\n4. four\n"},
      {"LooseList", "<ul><li><p>first para</p><p>more</p></li><li><p>second</p></li></ul>",
       "- first para\n\n  more\n\n- second\n"},
      {"Code", "<pre>int main() {\n    return 0;  // kept as written\n}\n</pre><p>after</p>",
       "```\nint main() {\n    return 0;  // kept as written\n}\n```\n\nafter\n"},
      {"Table",
       "<table><thead><tr><th>Name</th><th align=\"right\">Count</th></tr></thead>"
       "<tbody><tr><td>apples</td><td align=\"right\">3</td></tr><tr><td><em>pears</em></td><td>12</td></tr>"
       "</tbody></table>",
       "| Name | Count |\n|---|---:|\n| apples | 3 |\n| *pears* | 12 |\n"},
      // EPUB 3 has no align attribute: its generators write the style.
      {"TableAlignedByStyle",
       "<table><thead><tr><th>Name</th><th style=\"text-align: right;\">Count</th><th>Note</th></tr></thead>"
       "<tbody><tr><td>apples</td><td style=\"text-align:right\">3</td><td style=\"TEXT-ALIGN: center\">ok</td></tr>"
       "<tr><td>pears</td><td>12</td><td>fine</td></tr></tbody></table>",
       "| Name | Count | Note |\n|---|---:|:---:|\n| apples | 3 | ok |\n| pears | 12 | fine |\n"},
      {"RuleAndBreak", "<p>line one<br/>line two</p><hr/><p>after</p>", "line one  \nline two\n\n***\n\nafter\n"},
      {"ImageLinksStruck",
       "<p><img src=\"a.png\" alt=\"a map\"/> see <a href=\"https://example.org/x\">the site</a>, "
       "<a href=\"two.xhtml#n1\">note</a> and <del>gone</del> x<sup>2</sup></p>",
       "![a map](a.png) see [the site](https://example.org/x), [note](two.xhtml#n1) and ~~gone~~ x<sup>2</sup>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound epub = BindBytes(testing::MakeEpub(OneChapter(c.xhtml)));
    ASSERT_TRUE(epub.ok) << epub.Messages();
    Bound md = BindBytes(c.markdown, {}, "book.md");
    ASSERT_TRUE(md.ok) << md.Messages();
    EXPECT_EQ(StoredLines(epub.manuscript), StoredLines(md.manuscript));
    // The same XHTML written into a Markdown manuscript is laid out as the
    // EPUB lays it out.
    Bound html_in_md = BindBytes(c.xhtml + "\n", {}, "book.md");
    ASSERT_TRUE(html_in_md.ok) << html_in_md.Messages();
    EXPECT_EQ(StoredLines(html_in_md.manuscript), StoredLines(epub.manuscript)) << "as HTML in Markdown";
  }
}

// The HTML table of a Markdown document nobody here wrote is drawn in the
// book as the EPUB reader draws the same table, box for box.
TEST(EpubContent, AnHtmlTableInMarkdownIsTheTableOfAnEpub) {
  const std::string markdown = testing::ReadTestData("markdown/html_blocks.md");
  const size_t from = markdown.find("<table>"), to = markdown.find("</table>");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string table = markdown.substr(from, to + 8 - from);
  Bound epub = BindBytes(testing::MakeEpub(OneChapter(table)));
  ASSERT_TRUE(epub.ok) << epub.Messages();
  ASSERT_GE(epub.manuscript.lines.size(), 5u);
  // A boxed table: corners at the top, a ruled-off head, then a row of each bed.
  const std::vector<std::string> drawn = epub.Decoded();
  EXPECT_EQ(drawn.front().rfind("\xE2\x94\x8C", 0), 0u) << drawn.front();
  EXPECT_NE(drawn[1].find("Bed"), std::string::npos);
  EXPECT_EQ(drawn[2].rfind("\xE2\x95\x9E", 0), 0u) << drawn[2];
  EXPECT_NE(drawn[4].find("tomatoes"), std::string::npos);

  ManuscriptOptions options;
  options.title = "Document";
  options.given = {"title"};
  Bound md = BindBytes(markdown, options, "html_blocks.md");
  ASSERT_TRUE(md.ok) << md.Messages();
  const std::vector<std::string> lines = StoredLines(md.manuscript), want = StoredLines(epub.manuscript);
  auto at = std::search(lines.begin(), lines.end(), want.begin(), want.end());
  EXPECT_NE(at, lines.end()) << "the EPUB's table is not among the Markdown book's lines";
}

// What an EPUB has and Markdown has not: each case's text as the reader
// decodes it.
TEST(EpubContent, DropsWhatIsNotTextAndKeepsWhatIs) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"PageBreaksDropped",
       "<p>one <span epub:type=\"pagebreak\" id=\"page12\" title=\"12\">12</span>two</p>"
       "<div epub:type=\"pagebreak\">13</div><p>three<span role=\"doc-pagebreak\">14</span></p>",
       {"one two", "", "three"}},
      {"ScriptAndStyleDropped", "<style>p { color: red }</style><script>var x = 1;</script><p>text</p>", {"text"}},
      // A note's reference in brackets, a link back from the note dropped
      // (pandoc's ends in U+21A9 U+FE0E, which no book shows).
      {"FootnoteLinksKeptAsText",
       "<p>A claim<a epub:type=\"noteref\" href=\"#fn1\">1</a> and another<sup><a href=\"#fn2\">2</a></sup>.</p>"
       "<aside epub:type=\"footnote\" id=\"fn1\"><p>1. The note.</p></aside>",
       {"A claim[1] and another\xC2\xB2.", "", "1. The note."}},
      {"PandocNotes",
       "<p>Said<a href=\"#fn1\" class=\"footnote-ref\" id=\"fnref1\" role=\"doc-noteref\"><sup>1</sup></a> so.</p>"
       "<section class=\"footnotes\" role=\"doc-endnotes\"><hr/><ol><li id=\"fn1\"><p>The note.<a href=\"#fnref1\" "
       "class=\"footnote-back\" role=\"doc-backlink\">\xE2\x86\xA9\xEF\xB8\x8E</a></p></li></ol></section>",
       {"Said[1] so.", "", [] {
          std::string rule;
          for (int k = 0; k < 70; ++k) rule += "\xE2\x94\x80";
          return rule;
        }(), "", " 1.  The note."}},
      // Sphinx prints a link's address after it itself, as the reader does.
      {"SphinxLinkTargetOnce",
       "<p>See <a class=\"reference external\" href=\"https://example.org/\">the site</a><span "
       "class=\"link-target\"> [https://example.org/]</span> now.</p>",
       {"See the site <https://example.org/> now."}},
      {"HiddenLeftOut",
       "<p>shown<span style=\"display: none\">hidden</span><span style=\"color:red; DISPLAY:None;\">x</span>"
       "<span hidden=\"hidden\">y</span><span style=\"display:none-ish\"> kept</span></p>",
       {"shown kept"}},
      {"QuotesQuoted", "<p><q>Outer <q>inner</q> done</q>.</p>",
       {"\"Outer 'inner' done\"."}},
      {"ListsLetteredAndRoman",
       "<ol type=\"a\"><li>one</li><li>two</li></ol><ol type=\"I\" start=\"3\"><li>three</li><li>four</li></ol>"
       "<ol style=\"list-style-type: lower-roman\"><li>first</li></ol>",
       {" a.  one", " b.  two", "", " III. three", " IV. four", "", " i.  first"}},
      // A figure's caption names its picture; the alternative text of one
      // without a caption still shows.
      {"FigureCaptionOnce",
       "<figure><img src=\"a.png\" alt=\"A map of the bay\"/><figcaption>The bay at dawn</figcaption></figure>"
       "<figure><img src=\"b.png\" alt=\"A chart\"/></figure>",
       {"The bay at dawn", "", "[A chart]"}},
      {"DefinitionList", "<dl><dt>Term</dt><dd>its meaning</dd></dl>", {"Term", "    its meaning"}},
      {"SectionsAndDivs", "<section><div>bare text</div><div><p>in a p</p></div></section>",
       {"bare text", "", "in a p"}},
      {"TextThatLooksLikeAMarker", "<p>[X:rm -rf]not an entry</p><p>-C- not screen-only</p>",
       {" [X:rm -rf]not an entry", "", " -C- not screen-only"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b = BindBytes(testing::MakeEpub(OneChapter(c.body)));
    ASSERT_TRUE(b.ok) << b.Messages();
    EXPECT_EQ(b.Decoded(), c.lines);
  }
}

// A message about a line names the chapter file it stands in: the line
// numbers count in that file, not in the EPUB.
TEST(EpubContent, MessagesNameTheChapterFile) {
  EpubDraft draft = OneChapter("<p>first</p>");
  draft.chapters.push_back(EpubChapter{"two.xhtml", "Two", "<p>x</p>\n<pre>" + std::string(300, 'w') + "</pre>", {}});
  Bound b = BindBytes(testing::MakeEpub(draft));
  ASSERT_TRUE(b.ok) << b.Messages();
  ASSERT_TRUE(b.HasWarning("a code line is 300 characters long")) << b.Messages();
  EXPECT_NE(b.Messages().find("book.epub(OEBPS/two.xhtml):"), std::string::npos) << b.Messages();
}

// A content document that is not well-formed XML (HTML's named entities,
// tags left open) is read by the HTML parser; a declared entity is never
// expanded, least of all an external one.
TEST(EpubContent, ReadsLooseHtmlAndExpandsNoEntities) {
  struct Case {
    const char* what;
    std::string chapter;
    std::vector<std::string> decoded;
  } cases[] = {
      {"loose", "<html><body><p>Caf&eacute;&nbsp;au&nbsp;lait &mdash; <i>open\n<p>next",
       {"Caf\xC3\xA9 au lait -- open", "", "next"}},
      {"entities",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE html [\n<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n"
       "<!ENTITY lol \"lollollollollollollollollol\">\n]>\n"
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>before &secret; &lol; after</p></body></html>",
       {"before after"}},
      // Loose markup behind a declaration with an internal subset: the HTML
      // parser reads the chapter, and nothing of the declaration shows.
      {"subset",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"xhtml11.dtd\" [\n"
       "<!ENTITY author \"Someone\">\n]>\n"
       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Text&nbsp;here <b>left open</p></body></html>",
       {"Text here left open"}},
  };
  std::vector<ZipEntry> entries = testing::EpubEntries(OneChapter(""));
  for (const Case& c : cases) {
    for (ZipEntry& e : entries)
      if (e.name == "OEBPS/one.xhtml") e.bytes = c.chapter;
    Bound b = BindBytes(testing::MakeZip(entries));
    ASSERT_TRUE(b.ok) << c.what << ": " << b.Messages();
    EXPECT_EQ(b.Decoded(), c.decoded) << c.what;
  }
}

EpubDraft ThreeChapters(int version) {
  EpubDraft draft;
  draft.version = version;
  draft.chapters.push_back(EpubChapter{"cover.xhtml", "", "<p>Cover text</p>", {}});
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    EpubChapter c{"text/ch" + n + ".xhtml", "Chapter " + n,
                  "<h1>Chapter " + n + "</h1><p>Opening of " + n + ".</p><h2 id=\"s" + n + "\">Scene " + n +
                      "</h2><p>Scene text.</p>",
                  {}};
    if (k == 2) c.parts.push_back({"Scene two", "s2"});
    draft.chapters.push_back(c);
  }
  return draft;
}

// The nav document (EPUB 3) and the NCX (EPUB 2) give the same menu: each
// entry starts where its document or its element does.
TEST(EpubSections, FromTheContentsOfEitherVersion) {
  for (int version : {3, 2}) {
    SCOPED_TRACE(version);
    Bound b = BindBytes(testing::MakeEpub(ThreeChapters(version)));
    ASSERT_TRUE(b.ok) << b.Messages();
    const std::vector<std::string> lines = b.Decoded();
    std::vector<std::pair<std::string, std::string>> menu;
    for (const ManuscriptSection& s : b.manuscript.sections)
      menu.push_back({s.name, lines.at(size_t(s.first_line))});
    EXPECT_EQ(menu, (std::vector<std::pair<std::string, std::string>>{{"Chapter 1", "Chapter 1"},
                                                                      {"Chapter 2", "Chapter 2"},
                                                                      {"Scene two", "Scene 2"},
                                                                      {"Chapter 3", "Chapter 3"}}));
    // Each document after the first starts a printed page.
    for (const ManuscriptSection& s : b.manuscript.sections) {
      if (s.name == "Scene two") continue;
      EXPECT_TRUE(b.manuscript.lines[size_t(s.first_line)].page_break) << s.name;
    }
    EXPECT_FALSE(b.manuscript.lines[0].page_break);
  }
}

// The Unicode layout keeps every entry of the contents at its level; the
// classic one, asked for, keeps the top levels that its menu holds.
TEST(EpubSections, NestedContentsKeepTheirLevels) {
  EpubDraft nested;
  for (int k = 1; k <= 30; ++k) {
    const std::string n = std::to_string(k);
    nested.chapters.push_back(EpubChapter{"c" + n + ".xhtml", "Chapter " + n,
                                          "<h1>Chapter " + n + "</h1><p id=\"a\">one</p><p id=\"b\">two</p>",
                                          {{"Part a", "a"}, {"Part b", "b"}}});
  }
  Bound b = BindBytes(testing::MakeEpub(nested));
  ASSERT_TRUE(b.ok) << b.Messages();
  EXPECT_EQ(b.image.layout, ImageLayout::kUnicode);
  ASSERT_EQ(b.manuscript.sections.size(), 90u);
  std::string error;
  const std::optional<UnicodeImage> book = UnicodeImage::Parse(b.image.payload.data(), b.image.payload.size(), error);
  ASSERT_TRUE(book) << error;
  ASSERT_EQ(book->Sections().size(), 90u);
  const std::vector<std::string> lines = b.Decoded();
  for (size_t k = 0; k < 90; ++k) {
    const UnicodeSection& s = book->Sections()[k];
    EXPECT_EQ(s.name, k % 3 == 0 ? "Chapter " + std::to_string(k / 3 + 1) : k % 3 == 1 ? "Part a" : "Part b");
    EXPECT_EQ(s.level, k % 3 == 0 ? 1 : 2) << s.name;
  }
  EXPECT_EQ(lines.at(book->Sections()[1].first_line - 1), "one");
  EXPECT_FALSE(b.HasWarning("table of contents")) << b.Messages();

  ManuscriptOptions classic;
  classic.layout = ImageLayout::kClassic;
  Bound c = BindBytes(testing::MakeEpub(nested), classic);
  ASSERT_TRUE(c.ok) << c.Messages();
  ASSERT_EQ(c.manuscript.sections.size(), 30u);
  EXPECT_EQ(c.manuscript.sections[29].name, "Chapter 30");
  EXPECT_TRUE(c.HasWarning("the table of contents has 90 entries")) << c.Messages();

  EpubDraft flat;
  for (int k = 1; k <= 60; ++k)
    flat.chapters.push_back(EpubChapter{"c" + std::to_string(k) + ".xhtml", "Chapter " + std::to_string(k),
                                        "<p>text " + std::to_string(k) + "</p>", {}});
  Bound f = BindBytes(testing::MakeEpub(flat), classic);
  ASSERT_TRUE(f.ok) << f.Messages();
  ASSERT_EQ(f.manuscript.sections.size(), size_t(kMaxSectionNames));
  EXPECT_EQ(f.manuscript.sections.back().name, "Chapter 56");
  EXPECT_TRUE(f.HasWarning("the menu has the first 56 of its 60 top-level entries")) << f.Messages();
  Bound all = BindBytes(testing::MakeEpub(flat));
  ASSERT_TRUE(all.ok) << all.Messages();
  EXPECT_EQ(all.manuscript.sections.size(), 60u);
}

TEST(EpubSections, WithoutContentsTheHeadingsAndBadEntriesAreLeftOut) {
  EpubDraft none = ThreeChapters(3);
  none.contents = false;
  Bound b = BindBytes(testing::MakeEpub(none));
  ASSERT_TRUE(b.ok) << b.Messages();
  std::vector<std::string> names;
  for (const ManuscriptSection& s : b.manuscript.sections) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Chapter 1", "Chapter 2", "Chapter 3"}));

  // An entry to a document outside the spine, or to an id that is not
  // there, is told about; the second still finds its document.
  std::vector<ZipEntry> entries = testing::EpubEntries(ThreeChapters(3));
  for (ZipEntry& e : entries) {
    if (e.name != "OEBPS/nav.xhtml") continue;
    e.bytes = std::regex_replace(e.bytes, std::regex("text/ch1.xhtml"), "elsewhere.xhtml");
    e.bytes = std::regex_replace(e.bytes, std::regex("#s2"), "#nowhere");
  }
  Bound bad = BindBytes(testing::MakeZip(entries));
  ASSERT_TRUE(bad.ok) << bad.Messages();
  EXPECT_TRUE(bad.HasWarning("points to OEBPS/elsewhere.xhtml, which is not in the spine")) << bad.Messages();
  EXPECT_TRUE(bad.HasWarning("points to #nowhere")) << bad.Messages();
  names.clear();
  for (const ManuscriptSection& s : bad.manuscript.sections) names.push_back(s.name);
  // "Scene two" now starts where Chapter 2 does, and only the first stays.
  EXPECT_EQ(names, (std::vector<std::string>{"Chapter 2", "Chapter 3"}));
}

TEST(EpubMetadata, TitleAndInfoLines) {
  EpubDraft draft = OneChapter("<p>text</p>");
  draft.title = "The Remarkably Long Title of a Short Book";
  draft.creators = {"Ann Author", "Bo Writer"};
  draft.date = "1999-12-31T23:59:59Z";
  draft.publisher = "Small Press";
  draft.rights = "Public domain in the places where it is, and free to copy and share wherever the reader lives.";
  // The classic layout's top row holds 30 characters: the whole title goes
  // into the info box. Without a layout named, the Unicode one holds it.
  ManuscriptOptions classic;
  classic.layout = ImageLayout::kClassic;
  Bound b = BindBytes(testing::MakeEpub(draft), classic);
  ASSERT_TRUE(b.ok) << b.Messages();
  EXPECT_EQ(b.manuscript.settings.title, "The Remarkably Long Title of a");
  EXPECT_TRUE(b.HasWarning("is longer than the top row's 30 characters")) << b.Messages();
  EXPECT_EQ(b.manuscript.settings.info_lines,
            (std::vector<std::string>{"The Remarkably Long Title of a Short Book", "Authors: Ann Author, Bo Writer",
                                      "Date: 1999-12-31", "Publisher: Small Press",
                                      "Rights: Public domain in the places where it is, and free",
                                      "to copy and share wherever the reader lives."}));
  Bound whole = BindBytes(testing::MakeEpub(draft));
  ASSERT_TRUE(whole.ok) << whole.Messages();
  EXPECT_EQ(whole.image.layout, ImageLayout::kUnicode);
  EXPECT_EQ(whole.manuscript.settings.title, draft.title);
  EXPECT_EQ(whole.manuscript.settings.info_lines,
            (std::vector<std::string>{"Authors: Ann Author, Bo Writer", "Date: 1999-12-31", "Publisher: Small Press",
                                      "Rights: Public domain in the places where it is, and free to copy and share",
                                      "wherever the reader lives."}));

  ManuscriptOptions options;
  options.title = "Mine";
  options.given = {"title"};
  Bound titled = BindBytes(testing::MakeEpub(draft), options);
  ASSERT_TRUE(titled.ok) << titled.Messages();
  EXPECT_EQ(titled.manuscript.settings.title, "Mine");
  EXPECT_FALSE(titled.HasWarning("top row")) << titled.Messages();
}

// A book whose characters code page 437 lacks keeps them in the Unicode
// layout, whatever its script; the classic layout asked for gives them
// their stand-ins with a summary, or errors when asked.
TEST(EpubCharacters, KeptOrStoodIn) {
  const std::string body = "<p>\xE2\x80\x9CQuoted\xE2\x80\x9D, na\xC3\xAFve, \xC5\x82\xC3\xB3" "d\xC5\xBA done \xE4\xB8\xAD</p>";
  Bound kept = BindBytes(testing::MakeEpub(OneChapter(body)));
  ASSERT_TRUE(kept.ok) << kept.Messages();
  EXPECT_EQ(kept.image.layout, ImageLayout::kUnicode);
  EXPECT_EQ(kept.Decoded(), (std::vector<std::string>{"\xE2\x80\x9CQuoted\xE2\x80\x9D, na\xC3\xAFve, \xC5\x82\xC3\xB3" "d\xC5\xBA done \xE4\xB8\xAD"}));
  EXPECT_TRUE(kept.diagnostics.empty()) << kept.Messages();

  ManuscriptOptions classic;
  classic.layout = ImageLayout::kClassic;
  Bound stood_in = BindBytes(testing::MakeEpub(OneChapter(body)), classic);
  ASSERT_TRUE(stood_in.ok) << stood_in.Messages();
  EXPECT_EQ(stood_in.Decoded(), (std::vector<std::string>{"\"Quoted\", na\xC3\xAFve, l\xC3\xB3" "dz done ?"}));
  EXPECT_TRUE(stood_in.HasWarning("3 characters that code page 437 lacks were written as stand-ins")) << stood_in.Messages();

  ManuscriptOptions strict = classic;
  strict.unknown = UnknownCharacters::kError;
  strict.given = {"unknown"};
  EXPECT_TRUE(BindBytes(testing::MakeEpub(OneChapter("<p>The \xE4\xB8\xAD</p>")), strict).HasError("U+4E2D"));

  const std::pair<const char*, std::string> scripts[] = {
      {"Cyrillic", "\xD0\x92 \xD1\x87\xD0\xB0\xD1\x89\xD0\xB0\xD1\x85 \xD1\x8E\xD0\xB3\xD0\xB0 \xD0\xB6\xD0\xB8\xD0\xBB"},
      {"Greek", "\xCE\x9E\xCE\xB5\xCF\x83\xCE\xBA\xCE\xB5\xCF\x80\xCE\xAC\xCE\xB6\xCF\x89 \xCF\x84\xCE\xB7\xCE\xBD"},
      {"CJK", "\xE6\x98\xA5\xE7\x9C\xA0\xE4\xB8\x8D\xE8\xA7\x89\xE6\x99\x93"},
  };
  for (const auto& [name, text] : scripts) {
    SCOPED_TRACE(name);
    Bound b = BindBytes(testing::MakeEpub(OneChapter("<h1>Title</h1><p>" + text + "</p>")));
    ASSERT_TRUE(b.ok) << b.Messages();
    EXPECT_EQ(b.image.layout, ImageLayout::kUnicode);
    EXPECT_EQ(b.Decoded().back(), text);
  }
}

// Zip headers patched to declare another uncompressed size for one entry,
// in the local header and in the central directory alike.
void SetDeclaredSize(std::string& zip, const std::string& name, uint32_t size) {
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  auto get16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
  for (size_t at = 0; at + 46 < zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\x03\x04") == 0 && zip.compare(at + 30, name.size(), name) == 0 &&
        get16(at + 26) == name.size())
      put32(at + 22, size);
    if (zip.compare(at, 4, "PK\x01\x02") == 0 && zip.compare(at + 46, name.size(), name) == 0 &&
        get16(at + 28) == name.size())
      put32(at + 24, size);
  }
}

// Flips bytes in the middle of one entry's compressed data.
void CorruptData(std::string& zip, const std::string& name) {
  auto get16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
  for (size_t at = 0; at + 30 < zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\x03\x04") != 0 || zip.compare(at + 30, name.size(), name) != 0) continue;
    const size_t data = at + 30 + get16(at + 26) + get16(at + 28);
    for (size_t k = data + 4; k < data + 12; ++k) zip[k] = char(~zip[k]);
    return;
  }
  ADD_FAILURE() << "no entry " << name;
}

std::string WithEntries(const EpubDraft& draft, const std::function<void(std::vector<ZipEntry>&)>& change) {
  std::vector<ZipEntry> entries = testing::EpubEntries(draft);
  change(entries);
  return testing::MakeZip(entries);
}

std::string& Entry(std::vector<ZipEntry>& entries, const std::string& name) {
  for (ZipEntry& e : entries)
    if (e.name == name) return e.bytes;
  ADD_FAILURE() << "no entry " << name;
  static std::string none;
  return none;
}

// Every refusal: a clear error, and no book written (an existing one stays).
TEST(EpubRefusals, EachWithItsReasonAndNothingWritten) {
  const EpubDraft draft = OneChapter("<p>The text.</p>");
  const std::string good = testing::MakeEpub(draft);
  std::string smaller = good;
  SetDeclaredSize(smaller, "OEBPS/one.xhtml", 20);
  std::string huge = good;
  SetDeclaredSize(huge, "OEBPS/one.xhtml", 300u << 20);
  const std::string zeros(size_t(24) << 20, '\0');
  std::string corrupt = good;
  CorruptData(corrupt, "OEBPS/one.xhtml");

  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"Truncated", good.substr(0, good.size() / 2), "the file is a damaged zip archive"},
      {"CorruptData", corrupt, "OEBPS/one.xhtml is damaged"},
      {"NotAZip", "Just some text.\n", "the file is not a zip archive, so not an EPUB"},
      {"Empty", "", "the file is empty (0 bytes), so not an EPUB"},
      // Bytes after the end that are not the only fault: still damaged.
      {"TruncatedAndPadded", good.substr(0, good.size() / 2) + "\n", "the file is a damaged zip archive"},
      {"PaddedButDamaged", corrupt + "\n", "OEBPS/one.xhtml is damaged"},
      {"ZipWithoutContainer", testing::MakeZip({{"mimetype", "application/epub+zip", true}, {"a.txt", "text"}}),
       "it has no META-INF/container.xml"},
      {"OtherMimetype",
       WithEntries(draft, [](auto& e) { Entry(e, "mimetype") = "application/vnd.oasis.opendocument.text"; }),
       "its mimetype is \"application/vnd.oasis.opendocument.text\""},
      {"EncryptedContent",
       WithEntries(draft,
                   [](auto& e) {
                     e.push_back({"META-INF/encryption.xml",
                                  "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                                  "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                                  "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                                  "<enc:CipherData><enc:CipherReference URI=\"OEBPS/one.xhtml\"/></enc:CipherData>"
                                  "</enc:EncryptedData></encryption>"});
                   }),
       "locked by DRM (META-INF/encryption.xml names OEBPS/one.xhtml as encrypted)"},
      {"RightsFile", WithEntries(draft, [](auto& e) { e.push_back({"META-INF/rights.xml", "<rights/>"}); }),
       "locked by DRM (it carries META-INF/rights.xml)"},
      {"PasswordZip", WithEntries(draft, [](auto& e) { e.back().password = "secret"; }), "is encrypted"},
      {"MissingSpineItem", WithEntries(draft, [](auto& e) { e.pop_back(); }),
       "the spine's item OEBPS/one.xhtml is missing"},
      {"SpineIdNotInManifest",
       WithEntries(draft, [](auto& e) {
         std::string& opf = Entry(e, "OEBPS/content.opf");
         opf = std::regex_replace(opf, std::regex("idref=\"c1\""), "idref=\"ghost\"");
       }),
       "the spine names item \"ghost\""},
      {"DeclaredHuge", huge, "would unpack to more than 256 MiB"},
      {"RatioOfABomb", WithEntries(draft, [&](auto& e) { e.push_back({"OEBPS/zeros.bin", zeros}); }),
       "more than 100 times its size"},
      {"InflatesPastItsSize", smaller, "unpacks to more than the 20 bytes it declares"},
      {"ManifestClimbsOut",
       WithEntries(draft, [](auto& e) {
         std::string& opf = Entry(e, "OEBPS/content.opf");
         opf = std::regex_replace(opf, std::regex("href=\"one.xhtml\""), "href=\"../../etc/passwd\"");
       }),
       "climbs out of the book's container"},
      {"ManifestAbsolute",
       WithEntries(draft, [](auto& e) {
         std::string& opf = Entry(e, "OEBPS/content.opf");
         opf = std::regex_replace(opf, std::regex("href=\"one.xhtml\""), "href=\"/etc/passwd\"");
       }),
       "is an absolute path"},
      {"ManifestScheme",
       WithEntries(draft, [](auto& e) {
         std::string& opf = Entry(e, "OEBPS/content.opf");
         opf = std::regex_replace(opf, std::regex("href=\"one.xhtml\""), "href=\"file:///etc/passwd\"");
       }),
       "points outside the book"},
      {"ContainerClimbsOut",
       WithEntries(draft, [](auto& e) {
         std::string& c = Entry(e, "META-INF/container.xml");
         c = std::regex_replace(c, std::regex("OEBPS/content.opf"), "../content.opf");
       }),
       "climbs out of the book's container"},
      {"EntryNameClimbsOut", WithEntries(draft, [](auto& e) { e.push_back({"../../evil.xhtml", "<p/>"}); }),
       "holds an entry named \"../../evil.xhtml\", which leaves the container"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileBytes(dir.File("book.epub"), c.bytes);
    testing::WriteFileBytes(dir.File("book"), "previous book");
    BuildRequest request;
    request.manuscript = dir.File("book.epub");
    request.output = dir.File("book");
    request.runtime = dir.File("runtime");
    std::string messages, summary;
    EXPECT_FALSE(BuildBook(request, messages, summary));
    EXPECT_NE(messages.find(c.error), std::string::npos) << messages;
    EXPECT_NE(messages.find("nothing was written"), std::string::npos) << messages;
    EXPECT_EQ(testing::ReadFileBytes(dir.File("book")), "previous book");
  }
  // Fonts obfuscated against copying are no DRM: the book binds.
  Bound fonts = BindBytes(WithEntries(draft, [](auto& e) {
    e.push_back({"META-INF/encryption.xml",
                 "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                 "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                 "<enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
                 "<enc:CipherData><enc:CipherReference URI=\"OEBPS/font.otf\"/></enc:CipherData>"
                 "</enc:EncryptedData></encryption>"});
  }));
  EXPECT_TRUE(fonts.ok) << fonts.Messages();
}

// Shapes that generators write and that a reader of EPUBs takes in its
// stride: each binds with the text and the menu of the plain book, and
// with at most one warning.
TEST(EpubShapes, GeneratorsQuirksBindAsTheBookMeantThem) {
  const EpubDraft draft = ThreeChapters(3);
  const std::string good = testing::MakeEpub(draft);
  const Bound plain = BindBytes(good);
  ASSERT_TRUE(plain.ok) << plain.Messages();
  const std::vector<std::string> menu = {"Chapter 1", "Chapter 2", "Scene two", "Chapter 3"};
  const std::vector<std::string> headings = {"Chapter 1", "Chapter 2", "Chapter 3"};
  auto nav = [&](const std::string& from, const std::string& to) {
    return WithEntries(draft, [&](auto& e) {
      std::string& n = Entry(e, "OEBPS/nav.xhtml");
      n = std::regex_replace(n, std::regex(from), to);
    });
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> menu;
    std::string warning;  // "": none at all
  };
  const Case cases[] = {
      // One item per sub-section, each the same document with a fragment,
      // all in the spine: the document is laid out once.
      {"SpineNamesADocumentAgain",
       WithEntries(draft,
                   [](auto& e) {
                     std::string& opf = Entry(e, "OEBPS/content.opf");
                     opf = std::regex_replace(
                         opf, std::regex("(<item id=\"c3\"[^>]*>)"),
                         "$1<item id=\"c3a\" href=\"text/ch2.xhtml#s2\" media-type=\"application/xhtml+xml\"/>"
                         "<item id=\"c3b\" href=\"text/ch2.xhtml#end\" media-type=\"application/xhtml+xml\"/>");
                     opf = std::regex_replace(opf, std::regex("(<itemref idref=\"c3\"/>)"),
                                              "$1<itemref idref=\"c3a\"/><itemref idref=\"c3b\"/>");
                   }),
       menu, ""},
      // The contents document in a folder of its own, its links written
      // from the package's folder.
      {"ContentsLinksFromThePackagesFolder",
       WithEntries(draft,
                   [](auto& e) {
                     for (ZipEntry& z : e)
                       if (z.name == "OEBPS/nav.xhtml") z.name = "OEBPS/nav/nav.xhtml";
                     std::string& opf = Entry(e, "OEBPS/content.opf");
                     opf = std::regex_replace(opf, std::regex("href=\"nav.xhtml\""), "href=\"nav/nav.xhtml\"");
                   }),
       menu, ""},
      // Links that lost the chapters' folder: each names the end of one
      // document's path.
      {"ContentsLinksWithoutTheFolder", nav("href=\"text/", "href=\""), menu, ""},
      // A contents whose links mostly miss: the headings make the menu,
      // and one warning says so.
      {"ContentsOfAnotherLayout", nav("href=\"text/ch([12])", "href=\"old/part$1"), headings,
       "3 table of contents entries point to documents that are not in the spine (the first, \"Chapter 1\", to "
       "OEBPS/old/part1.xhtml); they are left out; the menu is made of the book's headings instead"},
      // A byte after the zip's end, as some downloads and tools leave.
      {"TrailingByte", good + "\n", menu, ""},
      {"TrailingBlock", good + std::string(512, '\0'), menu, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b = BindBytes(c.bytes);
    ASSERT_TRUE(b.ok) << b.Messages();
    EXPECT_EQ(b.Decoded(), plain.Decoded());
    std::vector<std::string> names;
    for (const ManuscriptSection& s : b.manuscript.sections) names.push_back(s.name);
    EXPECT_EQ(names, c.menu);
    if (c.warning.empty()) {
      EXPECT_TRUE(b.diagnostics.empty()) << b.Messages();
    } else {
      ASSERT_EQ(b.diagnostics.size(), 1u) << b.Messages();
      EXPECT_EQ(b.diagnostics[0].message, c.warning);
    }
  }
}

TEST(EpubCommandLine, OptionsForOtherFormatsAreRefused) {
  for (const char* option : {"sections", "keep-lines", "section-level"}) {
    ManuscriptOptions options;
    options.given = {option};
    std::vector<Diagnostic> diags;
    EXPECT_FALSE(CheckCommandLine("Book.EPUB", options, diags)) << option;
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_NE(diags[0].message.find("no meaning for an EPUB"), std::string::npos) << diags[0].message;
  }
}

// ---- the corpus novels, bound as plain text and as EPUBs made of them ----

// A book's text in paragraphs: runs of non-blank lines, each as its words
// joined by single blanks, so that the same words filled to other widths
// compare equal. The rules under headings are layout, not text.
std::vector<std::string> Paragraphs(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (size_t k = from; k < to && k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const bool rule = !line.empty() && line.find_first_not_of("\xE2\x94\x80\xE2\x95\x90") == std::string::npos;
    if (rule) continue;
    std::istringstream words(line);
    bool any = false;
    for (std::string w; words >> w; any = true) current += (current.empty() ? "" : " ") + w;
    if (!any && !current.empty()) {
      paragraphs.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

struct Novel {
  const char* file;
  const char* heading;  // the lines that start chapters
  size_t chapters;
};

class EpubNovelTest : public ::testing::TestWithParam<Novel> {};

TEST_P(EpubNovelTest, BindsWithItsChaptersAndReadsAsThePlainText) {
  const Novel& novel = GetParam();
  const std::string text = testing::ReadTestData(std::string("corpus/") + novel.file);
  ASSERT_FALSE(text.empty());
  EpubDraft draft;
  draft.title = novel.file;
  draft.chapters = testing::ChaptersFromText(text, novel.heading);
  // In the layout the plain text takes, so that the two compare line for
  // line (a chapter's name longer than the classic menu's would take the
  // Unicode layout otherwise).
  ManuscriptOptions classic;
  classic.layout = ImageLayout::kClassic;
  Bound epub = BindBytes(testing::MakeEpub(draft), classic);
  ASSERT_TRUE(epub.ok) << epub.Messages();
  Bound plain = BindBytes(text, {}, novel.file);
  ASSERT_TRUE(plain.ok) << plain.Messages();

  // The menu: one section per chapter, named by its heading (cut at a word
  // where it is longer than a name), starting at that heading.
  const std::vector<std::string> lines = epub.Decoded();
  const std::vector<ManuscriptSection>& sections = epub.manuscript.sections;
  ASSERT_EQ(sections.size(), novel.chapters);
  std::vector<std::string> labels;
  for (const EpubChapter& c : draft.chapters)
    if (!c.label.empty()) labels.push_back(c.label);
  ASSERT_EQ(labels.size(), novel.chapters);
  const BookEncoding encoding = epub.manuscript.settings.encoding;
  for (size_t k = 0; k < sections.size(); ++k) {
    const std::string name = ShownText(sections[k].name, encoding);
    std::string label;
    std::string problem;
    ASSERT_TRUE(Utf8LineToBook(labels[k], encoding, label, problem));
    label = std::regex_replace(label, std::regex(" +"), " ");
    EXPECT_EQ(ShownText(label, encoding).rfind(name, 0), 0u) << name << " / " << labels[k];
    EXPECT_GE(name.size(), std::min<size_t>(labels[k].size(), 20)) << name;
    EXPECT_EQ(lines.at(size_t(sections[k].first_line)).rfind(name, 0), 0u) << lines[size_t(sections[k].first_line)];
  }

  // The text: the EPUB's paragraphs are the plain-text book's, word for
  // word and in order (both are filled to the default width, so most
  // lines are the same too; the paragraphs are what both keep).
  const std::vector<std::string> plain_lines = plain.Decoded();
  const std::vector<std::string> from_epub = Paragraphs(lines, 0, lines.size());
  const std::vector<std::string> from_plain = Paragraphs(plain_lines, 0, plain_lines.size());
  EXPECT_EQ(from_epub.size(), from_plain.size());
  for (size_t k = 0; k < std::min(from_epub.size(), from_plain.size()); ++k)
    ASSERT_EQ(from_epub[k], from_plain[k]) << "paragraph " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Corpus, EpubNovelTest,
                         ::testing::Values(Novel{"alice.txt", "^CHAPTER [IVXL]+\\.", 12},
                                           Novel{"christmas_carol.txt", "^STAVE [IVX]+:", 5},
                                           Novel{"time_machine.txt", "^[IVX]+\\.$", 16}),
                         [](const auto& test) {
                           std::string name = test.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace bindery
