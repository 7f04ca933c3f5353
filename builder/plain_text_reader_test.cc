/*
 * Runs the plain text reader on small manuscripts held in string literals and checks the lines,
 * settings, sections and diagnostics that come back. Read passes a text to ReadPlainText under the
 * name book.txt and gathers the outcome in a ReadResult, whose helpers reduce it to plain strings
 * for comparison. Where several inputs share one check, they stand in a table and run through a
 * parameterised fixture, so a new input needs only a new row. No state passes from one test to
 * another.
 */
#include <gtest/gtest.h>

#include "book/book_image.h"
#include "builder/charset.h"
#include "builder/readers.h"

namespace bindery {
namespace {

// Holds the manuscript and the diagnostics of one run together, since a run that succeeds may
// still carry warnings.
struct ReadResult {
  bool ok = false;
  Manuscript m;
  std::vector<Diagnostic> diags;
  // Drops the source line numbers, so a test that cares about them has to look at m.lines itself.
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (const ManuscriptLine& l : m.lines) v.push_back(l.text);
    return v;
  }
  // Formats all diagnostics, one to a line, so that a failed assertion can print them and a test
  // can search them for a part of a message.
  std::string Messages() const {
    std::string s;
    for (const Diagnostic& d : diags) s += d.Format() + "\n";
    return s;
  }
};

// The file name is fixed because it shows up twice: as the prefix of every expected diagnostic,
// and as the source of the title when neither the options nor a settings block give one.
ReadResult Read(std::string_view text, PlainTextOptions options = {}) {
  ReadResult r;
  r.ok = ReadPlainText("book.txt", text, options, r.m, r.diags);
  return r;
}

// Setting a width also makes it the author's own limit: the reader then wraps kept lines at it
// instead of letting them run to the screen's edge.
PlainTextOptions Width(int w) {
  PlainTextOptions o;
  o.width = w;
  return o;
}

using Lines = std::vector<std::string>;

// The first block has a 20-column line, too long to count as verse at width 16, so it is reflowed.
// "  one two three" takes 15 columns and " four" would make 20, so the line breaks there. Later
// lines take the indentation of the paragraph's second line, here none.
TEST(PlainText, ReflowsParagraphsToTheWidthKeepingFirstLineIndent) {
  ReadResult r = Read("  one two three four\nfive six seven\neight\n\nnine ten\n", Width(16));
  ASSERT_TRUE(r.ok) << r.Messages();
  EXPECT_EQ(r.Lines(), (Lines{"  one two three", "four five six", "seven eight", "", "nine ten"}));
  EXPECT_EQ(r.m.lines[0].source_line, 1);
  EXPECT_EQ(r.m.lines[4].source_line, 5);
}

TEST(PlainText, DefaultWidthFollowsTheMargin) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  for (int margin : {8, 0, 20}) {
    PlainTextOptions o;
    o.left_margin = margin;
    ReadResult r = Read(words, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.m.settings.left_margin, margin);
    size_t longest = 0;
    for (const std::string& l : r.Lines()) longest = std::max(longest, l.size());
    // The default width is the screen less the margin and two more columns: 70 for a margin of 8.
    // The lower bound shows that lines are really filled: a word and its space take 5 columns, so
    // a full line falls at most 4 short. At 70 the longest line has 14 words, 69 columns.
    EXPECT_LE(longest, size_t(80 - margin - 2));
    EXPECT_GT(longest, size_t(80 - margin - 2 - 5));
  }
}

struct KeepCase {
  const char* name;
  std::string text;
  Lines expected;
};

class KeptBlockTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptBlockTest, KeepsLineBreaksThatMatter) {
  ReadResult r = Read(GetParam().text, Width(40));
  ASSERT_TRUE(r.ok) << r.Messages();
  EXPECT_EQ(r.Lines(), GetParam().expected);
}

// At width 40 a block of two or more lines is kept when its longest line but the last is under 24
// columns; "Violets are blue," has 17. The prose case reaches 38 and is reflowed. In the list case
// the first line fills exactly 40 columns, and "around" moves under the item's text, two columns
// in.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptBlockTest,
    ::testing::Values(
        KeepCase{"indented_verse", "    How doth the little\n  crocodile\n    Improve his tail\n",
                 {"    How doth the little", "  crocodile", "    Improve his tail"}},
        KeepCase{"table_gap", "Name      Age\nAlice     7 and a half years old today\n",
                 {"Name      Age", "Alice     7 and a half years old today"}},
        KeepCase{"short_lines", "Roses are red,\nViolets are blue,\nSugar is sweet\n",
                 {"Roses are red,", "Violets are blue,", "Sugar is sweet"}},
        KeepCase{"tabs_stay", "a\tb\nc\td\n", {"a\tb", "c\td"}},
        KeepCase{"markers_pass_unchanged",
                 "some words that make a long line here\n[Xprog]a program\n-C-screen only\nmore words",
                 {"some words that make a long line here", "[Xprog]a program", "-C-screen only", "more words"}},
        KeepCase{"list_items_are_paragraphs",
                 "- first item that is long enough to wrap around\n- second item\n",
                 {"- first item that is long enough to wrap", "  around", "- second item"}},
        // A prose block with one long line wraps; the verse rule does not apply.
        KeepCase{"prose_reflows",
                 "The rabbit hole went straight on like\na tunnel for some way, and then dipped\nsuddenly down.\n",
                 {"The rabbit hole went straight on like a", "tunnel for some way, and then dipped", "suddenly down."}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlainText, KeepLinesKeepsEveryBreakAndWrapsOnlyOverlongLines) {
  PlainTextOptions o = Width(20);
  o.keep_lines = true;
  ReadResult r = Read("The rabbit hole went\nstraight on like a tunnel for some way\n", o);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Lines(), (Lines{"The rabbit hole went", "straight on like a", "tunnel for some way"}));
}

// Tabs count 8 columns wherever they stand, as the reader lays them out.
int Columns(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\t' ? 8 : 1;
  return n;
}

TEST(PlainText, IndentationWiderThanTheWidthIsCutBackToLeaveRoomForText) {
  // 5 tabs are wider than the width, 139 wider than a stored line; reflowed
  // and kept lines both go through the same filling.
  for (int tabs : {5, 139}) {
    for (bool keep : {false, true}) {
      PlainTextOptions o = Width(20);
      o.keep_lines = keep;
      ReadResult r = Read(std::string(size_t(tabs), '\t') + "alpha beta gamma\n", o);
      ASSERT_TRUE(r.ok) << r.Messages();
      std::string words;
      for (const std::string& l : r.Lines()) {
        size_t text = l.find_first_not_of('\t');
        ASSERT_NE(text, std::string::npos) << tabs << " tabs: a line of indentation only";
        EXPECT_LT(Columns(l.substr(0, text)), 20) << tabs << " tabs: the text starts past the width";
        EXPECT_LE(Columns(l), kMaxLineLength) << tabs << " tabs: '" << l << "'";
        words += (words.empty() ? "" : " ") + l.substr(text);
      }
      EXPECT_EQ(words, "alpha beta gamma") << tabs << " tabs";
    }
  }
}

// Blank lines at either end of the text are dropped, while the two in the middle both survive. A
// carriage return left on a line would keep the blank lines from counting as empty.
TEST(PlainText, BomCrlfAndTrailingBlanks) {
  ReadResult r = Read("\xEF\xBB\xBFHello there  \r\n\r\n\r\nWorld\r\n\r\n\r\n", Width(30));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Lines(), (Lines{"Hello there", "", "", "World"}));
}

TEST(PlainText, SectionsStartAtMatchingLines) {
  PlainTextOptions o = Width(40);
  // The anchored pattern still finds the indented "  Chapter 1: Down  " because the reader matches
  // against the line without its outer blanks.
  o.sections_regex = "^Chapter [0-9]+";
  // 51 characters, 11 more than a section name can hold, to force the cut to 40.
  std::string long_name = "Chapter 3: " + std::string(40, 'x');
  ReadResult r = Read("Preface text\n\n  Chapter 1: Down  \nIt began.\n\nChapter 2: Up\nThe end\n" + long_name + "\n", o);
  ASSERT_TRUE(r.ok) << r.Messages();
  ASSERT_EQ(r.m.sections.size(), 3u);
  EXPECT_EQ(r.m.sections[0].name, "Chapter 1: Down");
  // first_line is an index into the finished lines, not a source line number. The line keeps its
  // indentation although the section name loses it.
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[0].first_line)].text, "  Chapter 1: Down");
  // A heading is never joined to the paragraph under it.
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[0].first_line) + 1].text, "It began.");
  EXPECT_EQ(r.m.sections[1].name, "Chapter 2: Up");
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[1].first_line) + 1].text, "The end");
  EXPECT_EQ(r.m.sections[2].name.size(), 40u);
  ASSERT_EQ(r.diags.size(), 1u);
  // Cutting a name is only a warning, which is why the run as a whole still succeeds.
  EXPECT_TRUE(r.diags[0].warning);
  EXPECT_EQ(r.diags[0].line, 8);
}

TEST(PlainText, BadSectionPatternIsAnError) {
  PlainTextOptions o;
  // Neither the bracket nor the group is closed, so building the regex throws; the reader must
  // turn that into a diagnostic.
  o.sections_regex = "([a-";
  ReadResult r = Read("text", o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.Messages().find("not a valid regular expression"), std::string::npos);
}

TEST(PlainText, TheSettingsBlockSetsWhatItSetsInMarkdown) {
  ReadResult r = Read(
      "---\n"
      "title: \xE2\x80\x9CMy\xE2\x80\x9D Text\n"
      "margin: 4\n"
      "banner: Top line\n"
      "info: An info line\n"
      "output-level: 1\n"
      "dictionary: off\n"
      "---\n"
      "Hello there.\n");
  ASSERT_TRUE(r.ok) << r.Messages();
  const BookSettings& b = r.m.settings;
  EXPECT_EQ(b.title, "\"My\" Text");
  EXPECT_EQ(b.left_margin, 4);
  // No width is given, so it follows from the margin the block sets: 80 - 4 - 2 = 74.
  EXPECT_EQ(b.text_width, 74);
  EXPECT_EQ(b.banner_lines, Lines{"Top line"});
  EXPECT_EQ(b.info_lines, Lines{"An info line"});
  EXPECT_EQ(b.output_level, 1);
  EXPECT_FALSE(b.dictionary_on);
  EXPECT_EQ(r.Lines(), Lines{"Hello there."});
  EXPECT_EQ(r.m.lines[0].source_line, 9);
}

TEST(PlainText, SettingsProblemsAreReportedWhereTheyAre) {
  struct Case {
    std::string text, message;
  };
  // A bad value is reported at its own column: "margin: " takes 8 characters, so 99 stands at
  // column 9. The page-break clash has a line but no column, because it is found by searching the
  // finished lines once the layout is done.
  for (const Case& c : {
           Case{"---\nmargin: 99\n---\nx\n", "book.txt:2:9: error: margin must be a number from 0 to 40"},
           Case{"---\npage-break: ^\n---\nsee 2^8\n",
                "book.txt:4: error: the text uses the page-break character '^', which the reader never shows; choose "
                "another with page-break"},
           Case{"---\nbackdrop: missing.art\n---\nx\n",
                "book.txt:2:11: error: backdrop 'missing.art' is neither an art block of this manuscript nor a file "
                "that can be read"},
       }) {
    ReadResult r = Read(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_NE(r.Messages().find(c.message), std::string::npos) << r.Messages();
  }
}

// A text may open with a rule of dashes: only lines of settings between
// two such rules make a settings block.
TEST(PlainText, DashesThatFrameNoSettingsAreText) {
  // The first text fails as settings because its second line has no colon. The second has a
  // well-formed key but reaches the end of the text without a closing rule.
  for (const std::string& text : {std::string("---\nJust a rule above.\n---\ntext\n"),
                                  std::string("---\nNote: no closing rule\n")}) {
    ReadResult r = Read(text);
    ASSERT_TRUE(r.ok) << r.Messages();
    ASSERT_FALSE(r.Lines().empty());
    EXPECT_EQ(r.Lines()[0], "---");
  }
}

TEST(PlainText, TitleFromOptionOrFileName) {
  PlainTextOptions o;
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, the B of Book would become part of \x9C.
  o.title = "My \xE2\x80\x9C" "Book\xE2\x80\x9D";
  ReadResult r = Read("text", o);
  EXPECT_EQ(r.m.settings.title, "My \"Book\"");
  Manuscript m;
  std::vector<Diagnostic> d;
  // Called directly because Read cannot change the file name. Both the directory and the extension
  // must be gone from the title.
  ASSERT_TRUE(ReadPlainText("/some/dir/alice.txt", "text", {}, m, d));
  EXPECT_EQ(m.settings.title, "alice");
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;
};

class CharacterErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CharacterErrorTest, NamesFileLineAndColumn) {
  ReadResult r = Read(GetParam().text);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.diags.empty());
  // Compares the whole first diagnostic, so wording, line and column are all fixed. The snowman is
  // character 12 of its line but starts at byte 16, since each curly quote before it takes three
  // bytes.
  EXPECT_EQ(r.diags[0].Format(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterErrorTest,
    ::testing::Values(
        // The column counts characters, whatever their UTF-8 length.
        ErrorCase{"snowman", "first\n\nProject \xE2\x80\x9CG\xE2\x80\x9D\xE2\x98\x83 x",
                  "book.txt:3:12: error: character U+2603 '\xE2\x98\x83' has no form in the book's character set"},
        ErrorCase{"control", "a\x1b[0m", "book.txt:1:2: error: control character U+001B cannot be stored in a book"},
        ErrorCase{"latin1", "caf\xE9", "book.txt:1:4: error: byte 0xE9 is not valid UTF-8 (the manuscript must be "
                                       "UTF-8 text)"}),
    [](const auto& p) { return std::string(p.param.name); });

// One build names every character to mend, not one a run.
TEST(PlainText, EveryBadCharacterOfALineIsReported) {
  ReadResult r = Read("A \xE2\x98\x83 and \xE4\xB8\xAD here.\n");
  EXPECT_FALSE(r.ok);
  // Reading goes on after a bad character and the run fails only once all lines are converted. The
  // second character is at column 9, which holds only if the snowman before it counted as one
  // column.
  ASSERT_EQ(r.diags.size(), 2u);
  EXPECT_EQ(r.diags[0].Format(),
            "book.txt:1:3: error: character U+2603 '\xE2\x98\x83' has no form in the book's character set");
  EXPECT_EQ(r.diags[1].Format(),
            "book.txt:1:9: error: character U+4E2D '\xE4\xB8\xAD' has no form in the book's character set");
}

}  // namespace
}  // namespace bindery
