#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "builder/readers/markdown/markdown_reader.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

// Colour codes as they appear in stored lines.
const std::string S = "\x06", s = "\x05";  // strong
const std::string E = "\x10", e = "\x11";  // emphasis
const std::string U = "\x03", u = "\x04";  // underline

struct Result {
  bool ok = false;
  Manuscript m;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ManuscriptLine& l : m.lines) texts.push_back(l.text);
    return texts;
  }
  // The lines with "~" where a page break is stored and "<art>" for a run line.
  std::vector<std::string> TextsWithBreaks() const {
    std::vector<std::string> texts;
    for (const ManuscriptLine& l : m.lines)
      texts.push_back((l.page_break ? "~" : "") +
                      (l.kind == ManuscriptLine::Kind::kText ? l.text : std::string("<art>")));
    return texts;
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> all;
    for (const Diagnostic& d : diagnostics)
      if (d.warning) all.push_back(d.Format());
    return all;
  }
  std::string Errors() const {
    std::string all;
    for (const Diagnostic& d : diagnostics) all += d.Format() + "\n";
    return all;
  }
};

Result Read(const std::string& markdown, const std::string& file = "book.md",
            const ManuscriptOptions& options = ManuscriptOptions{}) {
  Result r;
  r.ok = ReadMarkdown(file, markdown, options, r.m, r.diagnostics);
  return r;
}

// A narrow text width keeps the expected lines short.
const std::string kNarrow = "---\nwidth: 20\n---\n";

struct LayoutCase {
  const char* name;
  std::string markdown;
  std::vector<std::string> lines;
};

class MarkdownLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MarkdownLayoutTest, ConstructBecomesStoredLines) {
  const LayoutCase& c = GetParam();
  Result r = Read(c.markdown);
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.Texts(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, MarkdownLayoutTest,
    ::testing::Values(
        LayoutCase{"ParagraphReflowsToWidth", kNarrow + "one two three\nfour five six seven eight nine",
                   {"one two three four", "five six seven eight", "nine"}},
        LayoutCase{"ByteOrderMarkAndCrlfLineEnds", "\xEF\xBB\xBF---\r\nwidth: 20\r\n---\r\none\r\ntwo\r\n\r\n```\r\nx\r\n```\r\n",
                   {"one two", "", "    x"}},
        LayoutCase{"HardBreakKeepsTheLineEnd", kNarrow + "one two  \nthree", {"one two", "three"}},
        LayoutCase{"LongWordIsCut", kNarrow + "abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnopqrst", "uvwxyz"}},
        LayoutCase{"ThreeEmphasisKinds", "**bold** *italic* _under_",
                   {S + "bold" + s + " " + E + "italic" + e + " " + U + "under" + u}},
        // __x__ is **x** in CommonMark; _x_ stays underline, and code in a
        // line takes the same third emphasis.
        LayoutCase{"DoubleUnderscoreIsStrong", "__a__ **b** _c_ ___d___ __e _f_ g__",
                   {S + "a" + s + " " + S + "b" + s + " " + U + "c" + u + " " + S + U + "d" + u + S + s + " " + S + "e " +
                    U + "f" + u + S + " g" + s}},
        LayoutCase{"CodeSpansAreMarked", "run `make -j6` in **`build`**", {"run " + U + "make -j6" + u + " in " + S + U +
                                                                            "build" + u + S + s}},
        LayoutCase{"FenceInfoIsALabelAboveTheBlock",
                   "```{tab} Unix\nls\n```\n\n```{tab} Windows\ndir\n```\n\n```\nplain\n```\n",
                   {"    " + E + "{tab} Unix" + e, "    ls", "", "    " + E + "{tab} Windows" + e, "    dir", "",
                    "    plain"}},
        // md4c hands back an info string with a NUL changed, so it is not
        // found in the manuscript; the label still stands above the block.
        LayoutCase{"FenceInfoWithANulIsStillALabel", std::string("```go\0x\nls\n```\n", 15),
                   {"    " + E + "go?x" + e, "    ls"}},
        LayoutCase{"NestedEmphasisReturnsToTheOuterOne", "**a *b* c**", {S + "a " + E + "b" + e + S + " c" + s}},
        LayoutCase{"EmphasisIsClosedAndReopenedAtEveryLine", kNarrow + "x **alpha beta gamma delta epsilon** y",
                   {"x " + S + "alpha beta gamma" + s, S + "delta epsilon" + s + " y"}},
        LayoutCase{"HeadingsAreEmphasisedAndRuled", "# Top\n\n## Second\n\n### Third\n\ntext",
                   {S + "Top" + s, "\xCD\xCD\xCD", "", S + "Second" + s, "\xC4\xC4\xC4\xC4\xC4\xC4", "",
                    S + "Third" + s, "", "text"}},
        LayoutCase{"TightListsHangTheirText", kNarrow + "- one two three four five\n  - inner\n- last",
                   {" \xFE one two three four", "   five", "    \xF9 inner", " \xFE last"}},
        LayoutCase{"LooseListItemsAreSpaced", "- one\n\n- two", {" \xFE one", "", " \xFE two"}},
        LayoutCase{"OrderedListsCountFromTheirStart", "3. three\n4. four\n\nafter",
                   {" 3.  three", " 4.  four", "", "after"}},
        LayoutCase{"QuotesAreIndentedWithABar", "---\nwidth: 30\n---\nbefore\n\n> a b c d e f g h i j k l m n\n>\n> second",
                   {"before", "", "  \xB3 a b c d e f g h i j k l m", "  \xB3 n", "  \xB3", "  \xB3 second"}},
        LayoutCase{"CodeKeepsItsLinesAndExpandsTabs", kNarrow + "```\nif (x)\n  y =  1;\t// a very long comment\n```",
                   {"    if (x)", "      y =  1;       // a very long comment"}},
        LayoutCase{"TableIsDrawnInBoxCharacters", "| a | b |\n|:--|--:|\n| xx | 1 |",
                   {"\xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF", "\xB3 " + S + "a" + s + "  \xB3 " + S + "b" + s + " \xB3",
                    "\xC6\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xB5", "\xB3 xx \xB3 1 \xB3",
                    "\xC0\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9"}},
        LayoutCase{"WideTableCellsWrapBetweenWords",
                   "---\nmargin: 40\n---\n| a | b |\n|---|---|\n| alpha beta gamma delta epsilon | zeta eta theta iota kappa lambda |",
                   {"\xDA" + std::string(18, '\xC4') + "\xC2" + std::string(19, '\xC4') + "\xBF",
                    "\xB3 " + S + "a" + s + std::string(15, ' ') + " \xB3 " + S + "b" + s + std::string(16, ' ') + " \xB3",
                    "\xC6" + std::string(18, '\xCD') + "\xD8" + std::string(19, '\xCD') + "\xB5",
                    "\xB3 alpha beta gamma \xB3 zeta eta theta    \xB3",
                    "\xB3 delta epsilon    \xB3 iota kappa lambda \xB3",
                    "\xC0" + std::string(18, '\xC4') + "\xC1" + std::string(19, '\xC4') + "\xD9"}},
        LayoutCase{"ThematicBreakIsARule", kNarrow + "a\n\n***\n\nb", {"a", "", std::string(20, '\xC4'), "", "b"}},
        LayoutCase{"RawLinesPassThrough", "```raw\n[X -P:echo  hi]Say *hi*\n-C-screen only\n  kept  as is\n```",
                   {"[X -P:echo  hi]Say *hi*", "-C-screen only", "  kept  as is"}},
        LayoutCase{"ProgramEntryParagraph", kNarrow + "[X:date] Show the date and the time",
                   {"[X:date]Show the date and", "the time"}},
        LayoutCase{"ProgramEntryWithBothOptions", "[X -p -S:ls -l] List the files", {"[X -p -S:ls -l]List the files"}},
        LayoutCase{"ScreenOnlyParagraphMarksEveryLine", kNarrow + "-C- seen on the screen but never printed",
                   {"-C-seen on the screen", "-C-but never printed"}},
        // Text that would read as a mark in the book stands one blank in.
        LayoutCase{"EscapedMarkerIsOrdinaryText", "\\[Xen] runs", {" [Xen] runs"}},
        LayoutCase{"AFilmTitleIsText", "[X-Men] is a film title.", {" [X-Men] is a film title."}},
        LayoutCase{"ATickedBoxIsText", "[X] done", {" [X] done"}},
        LayoutCase{"AWordAfterTheMarkIsText", "[Xen] runs", {" [Xen] runs"}},
        LayoutCase{"ScreenOnlyMarkWithoutABlankIsText", "-C-3PO is a droid", {" -C-3PO is a droid"}},
        LayoutCase{"WrappedLineNeverStartsAsAMarker", kNarrow + "aaaa bbbb cccc dddd [Xen] e -C- f",
                   {"aaaa bbbb cccc dddd", " [Xen] e -C- f"}},
        LayoutCase{"StrikethroughIsBracketed", "~~gone~~ and ~also~ gone, ~/home stays",
                   {"[-gone-] and [-also-] gone, ~/home stays"}},
        LayoutCase{"AnAddressIsNeverCut", kNarrow + "see https://example.org/a/rather/long/path here",
                   {"see", "https://example.org/a/rather/long/path", "here"}},
        LayoutCase{"ALinkAddressIsNeverCut", kNarrow + "[the site](https://example.org/a/rather/long/path).",
                   {"the site", "<https://example.org/a/rather/long/path>."}},
        LayoutCase{"OutsideLinksShowTheirAddress", "[site](https://example.com) and [here](other.md) and <https://x.org>",
                   {"site <https://example.com> and here and https://x.org"}},
        LayoutCase{"ImagesShowTheirDescription", "![a cat](cat.png)", {"[a cat]"}},
        LayoutCase{"CharactersBecomeCodePage437", "caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\xA6 \xC2\xA7 1 &amp; &copy;",
                   {"caf\x82 -- \"q\"... \x15 1 & (C)"}},
        // A block of HTML is laid out as the EPUB reader lays out the same
        // markup: the table drawn, its cells' markup inline text.
        LayoutCase{"HtmlBlocksAreLaidOutAsHtml",
                   "<table>\n<tr><td>One &amp;</td><td><code>two</code></td></tr>\n<tr><td>three</td></tr>\n</table>\n"
                   "<p>a<br>b <em>c</em></p>",
                   {"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 One & \xB3 " + U + "two" + u + " \xB3",
                    "\xB3 three \xB3     \xB3", "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xD9", "", "a",
                    "b " + E + "c" + e}},
        // The set has the superscripts 2 and n; other powers read as in plain text.
        LayoutCase{"Superscripts", "x<sup>2</sup>, 2<sup>n</sup>, 10<sup>-3</sup>, x<sup>n+1</sup>, the 1<sup>st</sup>",
                   {"x\xFD, 2\xFC, 10^-3, x^(n+1), the 1st"}},
        LayoutCase{"PageBreakCommentIsNoLine", "a\n\n<!-- page -->\n\nb", {"a", "", "b"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

TEST(MarkdownReader, PageBreakMarksTheNextLine) {
  Result r = Read("a\n\n<!-- page -->\n\n# Next\n\ntext");
  ASSERT_TRUE(r.ok) << r.Errors();
  // The gap stays on the old page; the new page starts with the heading.
  ASSERT_GE(r.m.lines.size(), 3u);
  EXPECT_FALSE(r.m.lines[0].page_break);
  EXPECT_FALSE(r.m.lines[1].page_break);
  EXPECT_TRUE(r.m.lines[2].page_break);
  EXPECT_EQ(r.m.lines[2].text, S + "Next" + s);
}

TEST(MarkdownReader, LevelOneHeadingsStartSections) {
  std::string long_heading = "# A heading far too long to be the name of a section in the menu";
  Result r = Read("intro\n\n# First\n\ntext\n\n# The long one {short=\"Short\"}\n\nmore\n\n" + long_heading + "\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  ASSERT_EQ(r.m.sections.size(), 3u);
  EXPECT_EQ(r.m.sections[0].name, "First");
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[0].first_line)].text, S + "First" + s);
  EXPECT_EQ(r.m.sections[1].name, "Short");
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[1].first_line)].text, S + "The long one" + s);
  // Without a short name the menu name is cut at a word, and the author is told.
  EXPECT_EQ(r.m.sections[2].name, "A heading far too long to be the name of");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_TRUE(r.diagnostics[0].warning);
  EXPECT_EQ(r.diagnostics[0].line, 11);
  // The title comes from the first section when nothing else names the book.
  EXPECT_EQ(r.m.settings.title, "First");
}

// A heading written in HTML is a heading as one written with # is: it
// starts a section and may name the book. (md4c starts a block of HTML at
// <h1> but not at <h2> to <h6>, which it reads as inline tags.)
TEST(MarkdownReader, HtmlHeadingsAreHeadings) {
  Result r = Read("<h1 align=\"center\">Garden <em>planner</em></h1>\n\ntext\n\n# Harvest\n\nmore\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.m.settings.title, "Garden planner");
  ASSERT_EQ(r.m.sections.size(), 2u);
  EXPECT_EQ(r.m.sections[0].name, "Garden planner");
  EXPECT_EQ(r.m.sections[0].first_line, 0);
  EXPECT_EQ(r.m.sections[1].name, "Harvest");
  EXPECT_EQ(r.Texts()[0], S + "Garden planner" + s);
  EXPECT_EQ(r.Texts()[1], std::string(14, '\xCD'));
}

// The text of a block of HTML is the author's: a character without a form
// is named at its line when the author asks for errors, and bytes that are
// not UTF-8 are an error there, as anywhere in the manuscript.
TEST(MarkdownReader, HtmlBlockCharactersAreNamedWhereTheyStand) {
  ManuscriptOptions errors;
  errors.unknown = UnknownCharacters::kError;
  Result refused = Read("x\n\n<p>one\n<b>\xE2\x82\xA9</b></p>\n", "book.md", errors);
  ASSERT_FALSE(refused.ok);
  ASSERT_FALSE(refused.diagnostics.empty());
  EXPECT_EQ(refused.diagnostics[0].line, 4) << refused.Errors();
  EXPECT_NE(refused.diagnostics[0].message.find("U+20A9"), std::string::npos) << refused.Errors();
  Result invalid = Read("x\n\n<div>\n<p>caf\xE9</p>\n</div>\n");
  EXPECT_FALSE(invalid.ok);
  ASSERT_FALSE(invalid.diagnostics.empty());
  EXPECT_EQ(invalid.diagnostics[0].line, 4) << invalid.Errors();
  EXPECT_NE(invalid.diagnostics[0].message.find("not valid UTF-8"), std::string::npos) << invalid.Errors();
}

TEST(MarkdownReader, FrontMatterSetsEveryBookSetting) {
  Result r = Read(
      "---\n"
      "# a comment\n"
      "title: \"  The Manual  \"\n"
      "margin: 4\n"
      "width: 60\n"
      "scheme: 1\n"
      "custom-bar: 0x1F\n"
      "custom-normal: 7\n"
      "custom-emphasis1: 0x0c\n"
      "custom-emphasis2: 10\n"
      "custom-emphasis3: 0xE\n"
      "menu-area: 0x4F\n"
      "menu-bar: 0x70\n"
      "menu-style: 41\n"
      "banner: One\n"
      "banner: Two\n"
      "info: First info line\n"
      "output-level: 3\n"
      "mark-limit: 40\n"
      "page-break: ^\n"
      "dictionary: off\n"
      "---\n"
      "text\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  const BookSettings& b = r.m.settings;
  EXPECT_EQ(b.title, "  The Manual  ");
  EXPECT_EQ(b.left_margin, 4);
  EXPECT_EQ(b.text_width, 60);
  EXPECT_EQ(b.scheme_number, 1);
  EXPECT_EQ(b.custom_bar, 0x1F);
  EXPECT_EQ(b.custom_normal, 0x07);
  EXPECT_EQ(b.custom_emphasis1, 0x0C);
  EXPECT_EQ(b.custom_emphasis2, 0x0A);
  EXPECT_EQ(b.custom_emphasis3, 0x0E);
  EXPECT_EQ(b.menu_area, 0x4F);
  EXPECT_EQ(b.menu_bar, 0x70);
  EXPECT_EQ(b.menu_style, 41);
  EXPECT_EQ(b.banner_lines, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(b.info_lines, (std::vector<std::string>{"First info line"}));
  EXPECT_EQ(b.output_level, 3);
  EXPECT_EQ(b.mark_limit, 40);
  EXPECT_EQ(b.page_break_char, uint8_t('^'));
  EXPECT_FALSE(b.dictionary_on);
  EXPECT_EQ(r.Texts(), std::vector<std::string>{"text"});
  EXPECT_EQ(r.m.lines[0].source_line, 23);
}

// Front matter as other tools write it: the block's other closing and
// form, a title longer than the top row, and the keys that describe a book.
struct FrontMatterCase {
  const char* name;
  std::string markdown;
  std::string title;
  std::vector<std::string> info;
  std::vector<std::string> warnings;
};

TEST(MarkdownReader, FrontMatterOfOtherToolsGivesTitleAndInfo) {
  const std::string body = "# Heading\n\ntext\n";
  const std::vector<std::string> text = {S + "Heading" + s, std::string(7, '\xCD'), "", "text"};
  const FrontMatterCase cases[] = {
      {"ClosedByDots", "---\ntitle: Dots\n...\n" + body, "Dots", {}, {}},
      {"LongTitleCutAtAWord", "---\ntitle: A title that is longer than thirty\n---\n" + body,
       "A title that is longer than", {},
       {"book.md:2:8: warning: the title \"A title that is longer than thirty\" is longer than the top row's 30 "
        "characters; the book is titled \"A title that is longer than\" (shorten it here, or give --title)"}},
      {"DescribedByAuthorDateDescription",
       "---\ntitle: Described\nauthor: Ann Author\ndate: 2024-05-01T10:00:00Z\ndescription: \"A short book about "
       "binding books, which runs over more than one line of the box.\"\n---\n" + body,
       "Described",
       {"Author: Ann Author", "Date: 2024-05-01", "", "A short book about binding books, which runs over more",
        "than one line of the box."},
       {}},
      {"AuthorsListed", "---\ntitle: Listed\nauthor:\n  - Ann Author\n  - \"Bo Writer\"\n---\n" + body, "Listed",
       {"Authors: Ann Author, Bo Writer"}, {}},
      {"AuthorsInline", "---\ntitle: Inline\nauthor: [Ann Author, 'Bo Writer']\n---\n" + body, "Inline",
       {"Authors: Ann Author, Bo Writer"}, {}},
      {"InfoLinesWin", "---\ntitle: Mine\nauthor: Ann Author\ninfo: My own box\n---\n" + body, "Mine",
       {"My own box"}, {}},
      {"HugoToml",
       "+++\ntitle = \"From Hugo\"\ndraft = false\ntags = [\n  \"a\",\n]\nauthor = 'Ann Author'\n[params]\n"
       "title = \"not the book's\"\n+++\n" + body,
       "From Hugo", {"Author: Ann Author"},
       {"book.md:3:1: warning: unknown setting 'draft' is ignored (the settings are title, margin, width, scheme, "
        "custom-bar, custom-normal, custom-emphasis1, custom-emphasis2, custom-emphasis3, menu-area, menu-bar, "
        "menu-style, banner, info, output-level, mark-limit, page-break, dictionary, backdrop, section-level, "
        "unknown, author, date, description)",
        "book.md:4:1: warning: unknown setting 'tags' is ignored",
        "book.md:8:1: warning: unknown setting '[params]' is ignored"}},
  };
  for (const FrontMatterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Read(c.markdown);
    ASSERT_TRUE(r.ok) << r.Errors();
    EXPECT_EQ(r.m.settings.title, c.title);
    EXPECT_EQ(r.m.settings.info_lines, c.info);
    EXPECT_EQ(r.Warnings(), c.warnings);
    EXPECT_EQ(r.Texts(), text);
    EXPECT_EQ(r.m.shortened, c.title == "A title that is longer than");
  }
}

TEST(MarkdownReader, CommandLineOptionsAreDefaultsUnlessGivenThenTheyWin) {
  ManuscriptOptions options;
  options.title = "From the command line";
  options.left_margin = 2;
  options.width = 30;
  const std::string md = "---\ntitle: The front matter's\nmargin: 6\n---\n# Head\n";
  // Not given: the front matter's settings win over the defaults.
  Result defaults = Read(md, "b.md", options);
  ASSERT_TRUE(defaults.ok) << defaults.Errors();
  EXPECT_EQ(defaults.m.settings.title, "The front matter's");
  EXPECT_EQ(defaults.m.settings.left_margin, 6);
  EXPECT_EQ(defaults.m.settings.text_width, 30);
  EXPECT_TRUE(defaults.Warnings().empty());
  // Given on the command line: they win, and one note says so.
  options.given = {"title", "margin", "width"};
  Result given = Read(md, "b.md", options);
  ASSERT_TRUE(given.ok) << given.Errors();
  EXPECT_EQ(given.m.settings.title, "From the command line");
  EXPECT_EQ(given.m.settings.left_margin, 2);
  EXPECT_EQ(given.m.settings.text_width, 30);
  EXPECT_EQ(given.Warnings(), std::vector<std::string>{"b.md:2: note: --title and --margin from the command line "
                                                       "override the front matter's title (line 2) and margin (line 3)"});
  // An overridden value is not even checked: the command line rescues it.
  options.given = {"title"};
  Result rescued = Read("---\ntitle: A title much too long for the top row\n---\ntext\n", "b.md", options);
  EXPECT_TRUE(rescued.ok) << rescued.Errors();
  // A width that does not fit beside the margin says which came from where.
  options.given = {"margin"};
  options.left_margin = 30;
  Result clash = Read("---\nwidth: 70\n---\ntext\n", "b.md", options);
  EXPECT_FALSE(clash.ok);
  EXPECT_EQ(clash.Errors(), "b.md:2:8: error: width 70 does not fit beside margin 30 from --margin (at most 50)\n");
}

// Which headings start the sections, and the title a book gets when
// nothing names it.
struct SectionCase {
  const char* name;
  std::string markdown;
  int level;  // --section-level, 0 for none
  std::vector<std::string> sections;
  std::string title;
};

class MarkdownSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(MarkdownSectionTest, HeadingsOfOneLevelStartTheSections) {
  const SectionCase& c = GetParam();
  ManuscriptOptions options;
  options.section_level = c.level;
  if (c.level) options.given = {"section-level"};
  Result r = Read(c.markdown, "notes.md", options);
  ASSERT_TRUE(r.ok) << r.Errors();
  std::vector<std::string> names;
  for (const ManuscriptSection& sec : r.m.sections) {
    names.push_back(sec.name);
    // A section starts on its heading's first line, never on the gap above it.
    EXPECT_EQ(r.m.lines[size_t(sec.first_line)].text.substr(0, 1), S) << sec.name;
  }
  EXPECT_EQ(names, c.sections);
  EXPECT_EQ(r.m.settings.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MarkdownSectionTest,
    ::testing::Values(
        SectionCase{"ManyTopHeadings", "# One\n\n## a\n\n# Two\n\n## b\n\n## c\n", 0, {"One", "Two"}, "One"},
        SectionCase{"OneTitleAndManyBelowIt", "# Guide\n\nintro\n\n## Install\n\n### deep\n\n## Use\n", 0,
                    {"Install", "Use"}, "Guide"},
        SectionCase{"OnlyDeepHeadings", "### a\n\n### b\n\n#### c\n", 0, {"a", "b"}, "a"},
        SectionCase{"OneHeadingAlone", "## Lone\n\ntext\n", 0, {"Lone"}, "Lone"},
        SectionCase{"NoHeadings", "just text\n", 0, {}, "notes"},
        SectionCase{"LevelChosen", "# Guide\n\n## Install\n\n## Use\n", 1, {"Guide"}, "Guide"},
        SectionCase{"LevelChosenInTheFrontMatter", "---\nsection-level: 3\n---\n# G\n\n## I\n\n### x\n\n### y\n", 0,
                    {"x", "y"}, "G"},
        SectionCase{"LinkAddressesStayOutOfNames",
                    "# [fs](https://example.org/fs) tools\n\n# [Two](https://example.org/two)\n", 0,
                    {"fs tools", "Two"}, "fs tools"},
        // More headings than the classic menu holds: its first ones, never
        // the one title above them nor a deeper level's few.
        SectionCase{"TooManyForAMenuKeepTheirLevel", "# Log\n\n" + [] {
                      std::string md;
                      for (int i = 1; i <= 57; ++i) md += "## v" + std::to_string(i) + "\n\n### Fixed\n\n";
                      md += "### Fixed\n\n";
                      return md;
                    }(), 0, [] {
                      std::vector<std::string> names;
                      for (int i = 1; i <= 56; ++i) names.push_back("v" + std::to_string(i));
                      return names;
                    }(), "Log"},
        SectionCase{"TooManyTopHeadingsKeepTheirLevel", [] {
                      std::string md;
                      for (int i = 1; i <= 62; ++i) md += "# Release " + std::to_string(i) + "\n\n## Notes\n\n";
                      return md;
                    }(), 0, [] {
                      std::vector<std::string> names;
                      for (int i = 1; i <= 56; ++i) names.push_back("Release " + std::to_string(i));
                      return names;
                    }(), "Release 1"}),
    [](const ::testing::TestParamInfo<SectionCase>& p) { return std::string(p.param.name); });

// What the reader says about what it does not take as written: each case
// shows one rule, with the lines it gives and the warning it gives.
struct WarningCase {
  const char* name;
  std::string markdown;
  std::vector<std::string> lines;  // as TextsWithBreaks shows them
  std::string warning;
};

class MarkdownWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(MarkdownWarningTest, TellsTheAuthorOnce) {
  const WarningCase& c = GetParam();
  Result r = Read(c.markdown);
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.TextsWithBreaks(), c.lines);
  EXPECT_EQ(r.Warnings(), std::vector<std::string>{c.warning});
}

const std::string kEntryForm = " (an entry reads [X:command]text)";

INSTANTIATE_TEST_SUITE_P(
    Rules, MarkdownWarningTest,
    ::testing::Values(
        WarningCase{"UnknownSettingsAreIgnoredEachNamedOnce",
                    "---\ntitle: T\nlayout: default\n  - a\n  - b\nlayout: again\n---\nx",
                    {"x"},
                    "book.md:3:1: warning: unknown setting 'layout' is ignored (the settings are title, margin, width, "
                    "scheme, custom-bar, custom-normal, custom-emphasis1, custom-emphasis2, custom-emphasis3, menu-area, "
                    "menu-bar, menu-style, banner, info, output-level, mark-limit, page-break, dictionary, backdrop, "
                    "section-level, unknown, author, date, description)"},
        WarningCase{"EntryWithoutItsBracket", "text\n\n[X:date show the date\n", {"text", "", " [X:date show the date"},
                    "book.md:3:1: warning: this paragraph is kept as text, not as a program entry: it has no ']' after "
                    "its command" + kEntryForm},
        WarningCase{"EntryWithoutAColon", "[X -P date] Today", {" [X -P date] Today"},
                    "book.md:1:1: warning: this paragraph is kept as text, not as a program entry: its options are not "
                    "followed by ':' and a command" + kEntryForm},
        WarningCase{"EntryWithoutACommand", "[X:] Nothing", {" [X:] Nothing"},
                    "book.md:1:1: warning: this paragraph is kept as text, not as a program entry: it names no command" +
                        kEntryForm},
        WarningCase{"EntryWithAnUnknownOption", "[X -Q:date] Today", {" [X -Q:date] Today"},
                    "book.md:1:1: warning: this paragraph is kept as text, not as a program entry: -Q is not an option "
                    "(the options are -P and -S)" + kEntryForm},
        WarningCase{"EntryWithoutVisibleText", "[X:date]", {" [X:date]"},
                    "book.md:1:1: warning: this paragraph is kept as text, not as a program entry: it has no text after "
                    "its ']' for the reader to see" + kEntryForm},
        WarningCase{"ScreenOnlyWithoutText", "-C-", {" -C-"},
                    "book.md:1:1: warning: this paragraph is kept as text: a screen-only paragraph reads \"-C- \" (with "
                    "a blank) and then its text"},
        WarningCase{"DefaultTitleIsCutAtAWord", "# A title that runs well past the top row\n",
                    {S + "A title that runs well past the top row" + s, std::string(39, '\xCD')},
                    "book.md:1:3: warning: the title \"A title that runs well past the top row\" is longer than the top "
                    "row's 30 characters; the book is titled \"A title that runs well past\" (set the title with title: "
                    "or --title)"},
        // Code is never cut short: a line longer than a stored line holds
        // goes on, and the message names that line and counts its code.
        WarningCase{"LongCodeLineGoesOn", "text\n\n```\nshort\n" + std::string(300, 'x') + "\n```\n",
                    {"text", "", "    short", "    " + std::string(251, 'x'), "    " + std::string(49, 'x')},
                    "book.md:5: warning: a code line is 300 characters long, more than the 251 a stored line holds "
                    "beside its indent; it goes on over 2 lines"},
        WarningCase{"EmptyHeading", "x\n\n#\n\ny\n", {"x", "", "y"},
                    "book.md:3:1: warning: an empty heading starts no section"},
        WarningCase{"PageBreakAtTheEnd", "a\n\n<!-- page -->\n", {"a"},
                    "book.md:3:1: warning: this page break has no line after it to start a page"},
        WarningCase{"PageBreakBeforeEverything", "<!-- page -->\n\na\n", {"~a"},
                    "book.md:3: warning: a page break before the first printed line breaks no page"},
        WarningCase{"PageBreakWithNoLineToCarryIt", "<!-- page -->\n```art\nCD\n22\n```\n", {"<art>"},
                    "book.md:1:1: warning: this page break is lost: the picture after it cannot start a page, and no "
                    "gap stands before it"}),
    [](const ::testing::TestParamInfo<WarningCase>& p) { return std::string(p.param.name); });

// Where a page break is stored: the page-break character ("~" here) at the
// start of the line the new page starts with, or of the gap before a line
// that must start with its own mark.
struct PageBreakCase {
  const char* name;
  std::string after;  // the Markdown that follows "a", a gap and the break
  std::vector<std::string> lines;
};

class MarkdownPageBreakTest : public ::testing::TestWithParam<PageBreakCase> {};

TEST_P(MarkdownPageBreakTest, IsCarriedByALineThatCanStartAPage) {
  const PageBreakCase& c = GetParam();
  Result r = Read("a\n\n<!-- page -->\n" + c.after);
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.TextsWithBreaks(), c.lines);
  EXPECT_TRUE(r.Warnings().empty()) << r.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MarkdownPageBreakTest,
    ::testing::Values(
        PageBreakCase{"Heading", "# Next\n", {"a", "", "~" + S + "Next" + s, "\xCD\xCD\xCD\xCD"}},
        PageBreakCase{"Paragraph", "b\n", {"a", "", "~b"}},
        PageBreakCase{"CodeBlock", "```\ncode\n```\n", {"a", "", "~    code"}},
        PageBreakCase{"List", "- item\n", {"a", "", "~ \xFE item"}},
        PageBreakCase{"TextThatLooksLikeAMark", "[X-Men] rules\n", {"a", "", "~ [X-Men] rules"}},
        // Screen-only lines are never printed: the break waits for the next line that is.
        PageBreakCase{"ScreenOnlyParagraph", "-C- screen\n\nb\n", {"a", "", "-C-screen", "", "~b"}},
        PageBreakCase{"ProgramEntry", "[X:date]Today\n", {"a", "~", "[X:date]Today"}},
        PageBreakCase{"Picture", "```art\nAB\n11\n```\n", {"a", "~", "<art>"}},
        PageBreakCase{"PictureAfterPicture", "```art\nAB\n11\n```\n<!-- page -->\n```art\nCD\n22\n```\n",
                      {"a", "~", "<art>", "~", "<art>"}},
        PageBreakCase{"RawEntryLine", "```raw\n[X:date]Today\n```\n", {"a", "~", "[X:date]Today"}},
        PageBreakCase{"TwoBreaksAreOne", "<!-- page -->\n\nb\n", {"a", "", "~b"}}),
    [](const ::testing::TestParamInfo<PageBreakCase>& p) { return std::string(p.param.name); });

TEST(MarkdownReader, ArtBecomesRunLines) {
  Result r = Read("```art g=1E\nAB\xE2\x96\x88\xE2\x96\x88\ng4cc\nplain\n\n```\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  ASSERT_EQ(r.m.lines.size(), 2u);
  const ManuscriptLine& coloured = r.m.lines[0];
  EXPECT_EQ(coloured.kind, ManuscriptLine::Kind::kAttributedRun);
  ASSERT_EQ(coloured.run.size(), 3u);
  EXPECT_EQ(coloured.run[0].attr, 0x1E);
  EXPECT_EQ(coloured.run[0].ch, 'A');
  EXPECT_EQ(coloured.run[1].attr, 0x04);
  EXPECT_EQ(coloured.run[1].ch, 'B');
  EXPECT_EQ(coloured.run[2].attr, 0x0C);
  EXPECT_EQ(coloured.run[2].ch, 0xDB);
  EXPECT_EQ(coloured.run[2].count, 2);
  // A pair without colours takes the reader's normal colour.
  const ManuscriptLine& plain = r.m.lines[1];
  EXPECT_EQ(plain.kind, ManuscriptLine::Kind::kUnattributedRun);
  ASSERT_EQ(plain.run.size(), 5u);
  EXPECT_EQ(plain.run[0].ch, 'p');
}

// Art is drawn with glyphs, those of the control range too: a run line gives
// no byte a meaning, and text leaving the book turns them into spaces.
TEST(MarkdownReader, ArtDrawsWithEveryGlyph) {
  Result r = Read("```art\n\xE2\x80\xA2\xE2\x86\x92\xE2\x80\x99\n\n```\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  ASSERT_EQ(r.m.lines.size(), 1u);
  ASSERT_EQ(r.m.lines[0].run.size(), 3u);
  EXPECT_EQ(r.m.lines[0].run[0].ch, 7);     // the bullet's own glyph
  EXPECT_EQ(r.m.lines[0].run[1].ch, 26);    // the arrow's
  EXPECT_EQ(r.m.lines[0].run[2].ch, '\'');  // no glyph: the plain form, one character
}

TEST(MarkdownReader, BackdropArtLeavesTheText) {
  Result r = Read("---\nbackdrop: cover\n---\ntext\n\n```art cover\n\xE2\x99\xA5\xE2\x99\xA5\n44\n```\n\nend\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.Texts(), (std::vector<std::string>{"text", "", "end"}));
  ASSERT_EQ(r.m.backdrop.size(), 1u);
  // Art may use the glyphs of the control range: run lines give them no meaning.
  EXPECT_EQ(r.m.backdrop[0].run[0].ch, 3);
  EXPECT_EQ(r.m.backdrop[0].run[0].count, 2);
}

TEST(MarkdownReader, BackdropFromAFile) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("cover.art"), "XY\n1F\n");
  Manuscript m;
  std::vector<Diagnostic> d;
  ASSERT_TRUE(ReadMarkdown(dir.File("book.md"), "---\nbackdrop: cover.art\n---\ntext\n", ManuscriptOptions{}, m, d));
  ASSERT_EQ(m.backdrop.size(), 1u);
  EXPECT_EQ(m.backdrop[0].run[1].attr, 0x0F);

  testing::WriteFileBytes(dir.File("bad.art"), "XY\n1Z\n");
  ASSERT_FALSE(ReadMarkdown(dir.File("book.md"), "---\nbackdrop: bad.art\n---\ntext\n", ManuscriptOptions{}, m, d));
  EXPECT_EQ(d.back().Format(), dir.File("bad.art") + ":2:2: error: unknown art colour 'Z' (use 0-9, A-F or a letter "
                                                       "from the palette)");
}

// In code page 437, the characters it lacks take their stand-ins, counted
// in one warning; a control character, which no book holds, is named where
// it first stands and counted.
TEST(MarkdownReader, StandInsAreCountedAndControlsNamed) {
  Result r = Read("a \xF0\x9F\x98\x80 b \xC5\x82 \xE2\x9C\x85 \x07 \x07\n");
  ASSERT_TRUE(r.ok) << r.Errors();
  EXPECT_EQ(r.Texts(), std::vector<std::string>{"a ? b l [x] ? ?"});
  ASSERT_EQ(r.diagnostics.size(), 3u) << r.Errors();
  EXPECT_EQ(r.diagnostics[0].Format(), "book.md:1:11: warning: control character U+0007 cannot be stored in a book; it "
                                       "shows as '?'");
  EXPECT_EQ(r.diagnostics[1].Format(),
            "book.md: warning: 2 characters without a form in the book's character set were replaced by '?' (1 "
            "different, named above)");
  EXPECT_EQ(r.diagnostics[2].Format(),
            "book.md: warning: 3 characters that code page 437 lacks were written as stand-ins (\xC5\x82 as 'l', "
            "\xE2\x9C\x85 as '[x]', \xF0\x9F\x98\x80 as '?'); without --layout the book takes the Unicode layout, "
            "which keeps them");
}

struct ErrorCase {
  const char* name;
  std::string markdown;
  std::string expected;  // the first error, formatted
};

class MarkdownErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MarkdownErrorTest, ReportsWhereTheProblemIs) {
  const ErrorCase& c = GetParam();
  Result r = Read(c.markdown);
  EXPECT_FALSE(r.ok);
  auto first_error = std::find_if(r.diagnostics.begin(), r.diagnostics.end(), [](auto& d) { return !d.warning; });
  ASSERT_NE(first_error, r.diagnostics.end());
  EXPECT_EQ(first_error->Format(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MarkdownErrorTest,
    ::testing::Values(
        ErrorCase{"MarginOutOfRange", "---\nmargin:  61\n---\nx", "book.md:2:10: error: margin must be a number from 0 to 60"},
        ErrorCase{"WidthOutOfRange", "---\nwidth: 19\n---\nx", "book.md:2:8: error: width must be a number from 20 to 80"},
        ErrorCase{"SectionLevelOutOfRange", "---\nsection-level: 7\n---\nx",
                  "book.md:2:16: error: section-level must be a number from 1 to 6"},
        ErrorCase{"SchemeNotANumber", "---\nscheme: blue\n---\nx", "book.md:2:9: error: scheme must be a number from 0 to 18"},
        ErrorCase{"AttributeTooLarge", "---\nmenu-bar: 0x100\n---\nx",
                  "book.md:2:11: error: menu-bar must be a number from 0 to 255"},
        ErrorCase{"OutputLevel", "---\noutput-level: 4\n---\nx",
                  "book.md:2:15: error: output-level must be a number from 0 to 3"},
        ErrorCase{"WidthBesideMargin", "---\nmargin: 20\nwidth: 70\n---\nx",
                  "book.md:3:8: error: width 70 does not fit beside margin 20 (at most 60)"},
        ErrorCase{"FourthBanner", "---\nbanner: 1\nbanner: 2\nbanner: 3\nbanner: 4\n---\nx",
                  "book.md:5:9: error: a banner holds at most 3 lines"},
        ErrorCase{"EleventhInfoLine",
                  "---\ninfo: 1\ninfo: 2\ninfo: 3\ninfo: 4\ninfo: 5\ninfo: 6\ninfo: 7\ninfo: 8\ninfo: 9\ninfo: 10\n"
                  "info: 11\n---\nx",
                  "book.md:12:7: error: the info box holds at most 10 lines"},
        ErrorCase{"SettingTwice", "---\nscheme: 1\nscheme: 2\n---\nx", "book.md:3:9: error: 'scheme' is set twice"},
        ErrorCase{"LineWithoutColon", "---\n  just words\n---\nx", "book.md:2:3: error: a setting reads 'key: value'"},
        ErrorCase{"UnclosedSettings", "---\ntitle: T\n\n# Heading\n", "book.md:1:1: error: the settings block has no closing '---' line"},
        ErrorCase{"UnclosedTomlSettings", "+++\ntitle = \"T\"\n\n# Heading\n",
                  "book.md:1:1: error: the settings block has no closing '+++' line"},
        ErrorCase{"TomlLineWithoutEquals", "+++\ntitle: T\n+++\nx", "book.md:2:1: error: a setting reads 'key = value'"},
        ErrorCase{"DictionaryValue", "---\ndictionary: maybe\n---\nx", "book.md:2:13: error: dictionary is 'on' or 'off'"},
        ErrorCase{"PageBreakLetter", "---\npage-break: a\n---\nx",
                  "book.md:2:13: error: page-break must be one punctuation character (such as ~) or a code 2..31 with "
                  "no other meaning"},
        ErrorCase{"PageBreakColourCode", "---\npage-break: 0x10\n---\nx",
                  "book.md:2:13: error: page-break must be one punctuation character (such as ~) or a code 2..31 with "
                  "no other meaning"},
        ErrorCase{"PageBreakUsedInText", "---\npage-break: ^\n---\nfirst\n\nsecond 2^8\n",
                  "book.md:6: error: the text uses the page-break character '^', which the reader never shows; choose "
                  "another with page-break"},
        ErrorCase{"ArtUnknownColour", "text\n\n```art g=1E\nABCD\ng1xg\n```\n",
                  "book.md:5:3: error: unknown art colour 'x' (use 0-9, A-F or a letter from the palette)"},
        ErrorCase{"ArtWithoutColourLine", "```art\nAB\n11\nCD\n```\n",
                  "book.md:4:1: error: art line has no colour line below it"},
        ErrorCase{"ArtColourLineTooLong", "```art\nAB\n111\n```\n",
                  "book.md:3:3: error: colour line is longer than the art line above it"},
        ErrorCase{"ArtTooWide", "```art\n" + std::string(81, '#') + "\n\n```\n",
                  "book.md:2:81: error: art line is 81 characters wide; the screen holds 80"},
        ErrorCase{"ArtBadPalette", "```art  g=1E h=XY\nA\nh\n```\n",
                  "book.md:1:14: error: art colour \"h=XY\" should read LETTER=HH, HH the attribute in hex (1E: yellow "
                  "on blue)"},
        ErrorCase{"RawProgramEntryUnclosed", "```raw\nfine\n[X:date\n```\n",
                  "book.md:3:1: error: a program entry needs a closing ']' after its command"},
        ErrorCase{"InvalidUtf8", "good\n\nbad \xFF byte\n",
                  "book.md:3:5: error: byte 0xFF is not valid UTF-8 (the manuscript must be UTF-8 text)"},
        ErrorCase{"BackdropMissing", "---\nbackdrop: cover\n---\ntext\n",
                  "book.md:2:11: error: backdrop 'cover' is neither an art block of this manuscript nor a file that "
                  "can be read"},
        ErrorCase{"EmptyManuscript", "---\ntitle: T\n---\n", "book.md: error: the manuscript has no text"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

TEST(MarkdownReader, EveryProblemIsReported) {
  Result r = Read("---\nscheme: 40\nmargin: -1\n---\n```art\nAB\nzz\n```\n");
  EXPECT_FALSE(r.ok);
  // Settings are checked before the text, so their errors come first and stop the read.
  ASSERT_EQ(r.diagnostics.size(), 2u) << r.Errors();
  EXPECT_EQ(r.diagnostics[0].line, 2);
  EXPECT_EQ(r.diagnostics[1].line, 3);

  Result art = Read("```art\nAB\nzy\n```\n");
  EXPECT_EQ(art.diagnostics.size(), 2u) << art.Errors();
}

// ---- real documents nobody here wrote ----

std::vector<std::string> WordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 128 && std::isalnum(b)) {
      w.push_back(char(std::tolower(b)));
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// The source's words without what a book leaves out: link and image
// addresses (shown after the link text, or not at all inside the document),
// link definitions, HTML tags and comments.
// Tables are left out on both sides: wrapped cells are read across the row.
std::vector<std::string> SourceWords(const std::string& source) {
  static const std::regex address(R"(\]\([^)\s]*\))");
  static const std::regex comment(R"(<!--[^]*?-->)");
  static const std::regex definition(R"(^ {0,3}\[[^\]]+\]:.*$)");
  static const std::regex tag(R"(</?[A-Za-z][A-Za-z0-9]*( [^>]*)?/?>)");
  std::string cleaned =
      std::regex_replace(std::regex_replace(std::regex_replace(source, comment, " "), tag, " "), address, "]");
  std::istringstream in(cleaned);
  std::string text;
  for (std::string line; std::getline(in, line);) {
    size_t first = line.find_first_not_of(" ");
    bool table = first != std::string::npos && line[first] == '|';
    if (!table && !std::regex_match(line, definition)) text += line + "\n";
  }
  return WordsOf(text);
}

// The words a reader sees, without the addresses added after link texts.
std::vector<std::string> ShownWords(const Manuscript& m) {
  std::string shown;
  for (const ManuscriptLine& l : m.lines) {
    // A table line ends on a right border.
    bool table = !l.text.empty() && std::string_view("\xBF\xB3\xB5\xD9").find(l.text.back()) != std::string::npos;
    if (!table) shown += l.text + "\n";
  }
  static const std::regex added(R"(<(https?|ftp|mailto):[^>]*>)");
  return WordsOf(std::regex_replace(shown, added, " "));
}

// Length of the longest common subsequence of a and b, by the bit-parallel
// method (one bit per word of a), fast enough for documents of 20,000 words.
size_t CommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t blocks = (a.size() + 63) / 64;
  std::map<std::string, std::vector<uint64_t>> match;
  for (size_t i = 0; i < a.size(); ++i) {
    auto& m = match[a[i]];
    m.resize(blocks);
    m[i / 64] |= uint64_t(1) << (i % 64);
  }
  std::vector<uint64_t> v(blocks, ~uint64_t(0));
  for (const std::string& word : b) {
    auto it = match.find(word);
    if (it == match.end()) continue;
    // v = (v + hit) | (v - hit), with hit = v & match, carried across blocks.
    uint64_t carry = 0, borrow = 0;
    for (size_t k = 0; k < blocks; ++k) {
      uint64_t hit = v[k] & it->second[k];
      uint64_t sum = v[k] + hit + carry;
      carry = (sum < v[k] || (carry && sum == v[k])) ? 1 : 0;
      uint64_t diff = v[k] - hit - borrow;
      borrow = (v[k] < hit || (borrow && v[k] == hit)) ? 1 : 0;
      v[k] = sum | diff;
    }
  }
  size_t zeros = 0;
  for (size_t i = 0; i < a.size(); ++i) zeros += (v[i / 64] >> (i % 64) & 1) ? 0 : 1;
  return zeros;
}

// Documents in the shapes real ones have (tests/data/markdown): a settings
// block written for another tool, nested and loose lists, link definitions,
// tables with alignment, HTML blocks and comments, lines far longer than the
// page, a wide code block.
TEST(MarkdownReader, RealDocumentsBindWithTheirWordsInOrder) {
  for (const char* name : {"release_notes.md", "reference_table.md", "html_blocks.md", "long_lines.md"}) {
    SCOPED_TRACE(name);
    const std::string source = testing::ReadTestData(std::string("markdown/") + name);
    ASSERT_FALSE(source.empty());
    // Settings blocks written for other tools bind (their keys are ignored);
    // a title of theirs may be too long for the top row, and the command
    // line's title wins over it.
    ManuscriptOptions options;
    options.title = "Document";
    options.given = {"title"};
    Result r = Read(source, name, options);
    ASSERT_TRUE(r.ok) << r.Errors();

    std::vector<std::string> want = SourceWords(source), got = ShownWords(r.m);
    size_t common = CommonSubsequence(got, want);
    // Nearly every shown word stands in the source in the same order (the few
    // others are words joined across markup, such as `Buffer`s, or addresses
    // kept in code blocks), and most of the source's words are shown (what
    // is not: markup, tags, addresses, tables read across).
    EXPECT_GE(common * 100, got.size() * 95) << common << " of " << got.size() << " shown words in order";
    EXPECT_GE(common * 10, want.size() * 6) << common << " of " << want.size() << " source words shown";
  }
}

// A text past the lines the book holds is refused at the block where it went
// past them, and nothing after that is laid out; one that fits exactly is
// read whole.
TEST(MarkdownReader, StopsWhereTheLinesRunOut) {
  std::string paragraphs;
  for (int i = 0; i < 1000; ++i) paragraphs += "word\n\n";
  const Result whole = Read(paragraphs);
  ASSERT_TRUE(whole.ok) << whole.Errors();
  ManuscriptOptions o;
  o.max_lines = whole.m.lines.size();
  const Result fits = Read(paragraphs, "book.md", o);
  ASSERT_TRUE(fits.ok) << fits.Errors();
  EXPECT_EQ(fits.Texts(), whole.Texts());

  o.max_lines = 20;  // ten paragraphs and their gaps
  const Result over = Read(paragraphs, "book.md", o);
  EXPECT_FALSE(over.ok);
  ASSERT_EQ(over.diagnostics.size(), 1u) << over.Errors();
  EXPECT_EQ(over.diagnostics[0].line, 21) << over.Errors();
  EXPECT_NE(over.Errors().find("more lines than the book holds (it holds at most 20)"), std::string::npos)
      << over.Errors();
  EXPECT_LE(over.m.lines.size(), 22u);
}

}  // namespace
}  // namespace bindery
