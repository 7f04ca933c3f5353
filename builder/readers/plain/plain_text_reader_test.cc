#include <gtest/gtest.h>

#include <sstream>

#include "book/book_image.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "builder/text/charset.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

struct ReadResult {
  bool ok = false;
  Manuscript m;
  std::vector<Diagnostic> diags;
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (const ManuscriptLine& l : m.lines) v.push_back(l.text);
    return v;
  }
  std::string Messages() const {
    std::string s;
    for (const Diagnostic& d : diags) s += d.Format() + "\n";
    return s;
  }
};

ReadResult Read(std::string_view text, ManuscriptOptions options = {}) {
  ReadResult r;
  r.ok = ReadPlainText("book.txt", text, options, r.m, r.diags);
  return r;
}

ManuscriptOptions Width(int w) {
  ManuscriptOptions o;
  o.width = w;
  return o;
}

using Lines = std::vector<std::string>;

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
    ManuscriptOptions o;
    o.left_margin = margin;
    ReadResult r = Read(words, o);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.m.settings.left_margin, margin);
    size_t longest = 0;
    for (const std::string& l : r.Lines()) longest = std::max(longest, l.size());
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

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptBlockTest,
    ::testing::Values(
        KeepCase{"indented_verse", "    How doth the little\n  crocodile\n    Improve his tail\n",
                 {"    How doth the little", "  crocodile", "    Improve his tail"}},
        KeepCase{"table_gap", "Name      Age\nAlice     7 and a half years old today\n",
                 {"Name      Age", "Alice     7 and a half years old today"}},
        KeepCase{"short_lines", "Roses are red,\nViolets are blue,\nSugar is sweet\n",
                 {"Roses are red,", "Violets are blue,", "Sugar is sweet"}},
        KeepCase{"tabs_advance_to_the_next_stop", "a\tb\nccc\td\n", {"a       b", "ccc     d"}},
        KeepCase{"tab_stops_count_from_the_line_start", "Name\tAge\tTown\nAlexander\t42\tLondon\n",
                 {"Name    Age     Town", "Alexander       42      London"}},
        KeepCase{"indenting_tabs", "\tindented\n\t\tdeeper\n", {"        indented", "                deeper"}},
        // A paragraph of one line keeps its gaps, tabs and box drawing.
        KeepCase{"one_line_with_a_gap", "Options:\n\n-C     list entries by columns\n\nend\n",
                 {"Options:", "", "-C     list entries by columns", "", "end"}},
        KeepCase{"one_line_with_a_tab", "key\tvalue  here\n", {"key     value  here"}},
        KeepCase{"one_line_with_box_drawing", "\xE2\x94\x82  a  \xE2\x94\x82\n", {"\xB3  a  \xB3"}},
        KeepCase{"one_line_of_prose_is_filled", "Two  spaces  make  no  gap.\n", {"Two spaces make no gap."}},
        KeepCase{"markers_pass_unchanged",
                 "some words that make a long line here\n[Xprog]a program\n-C-screen only\nmore words",
                 {"some words that make a long line here", "[Xprog]a program", "-C-screen only", "more words"}},
        KeepCase{"list_items_are_paragraphs",
                 "- first item that is long enough to wrap around\n- second item\n",
                 {"- first item that is long enough to wrap", "  around", "- second item"}},
        // A novel's paragraphs: an indented first line, no blank between.
        KeepCase{"indented_first_lines_start_paragraphs",
                 "  It was a dark and stormy night; the rain\nfell in torrents.\n  Except at occasional "
                 "intervals,\nwhen it was checked.\n",
                 {"  It was a dark and stormy night; the", "rain fell in torrents.",
                  "  Except at occasional intervals, when", "it was checked."}},
        // Numbered contents entries stand on lines of their own.
        KeepCase{"numbered_contents_entries",
                 "3.1. An introduction to the subject of the book\n3.1.1. Scope\n3.2 Methods\n",
                 {"3.1. An introduction to the subject of", "the book", "3.1.1. Scope", "3.2 Methods"}},
        KeepCase{"roman_contents_entries", "I. The beginning of a story that goes on\nII. The middle\niii) The end\n",
                 {"I. The beginning of a story that goes on", "II. The middle", "iii) The end"}},
        KeepCase{"one_numbered_line_is_prose", "The sum was\n3.5 million in all, or so the\nbooks said.\n",
                 {"The sum was 3.5 million in all, or so", "the books said."}},
        // Two blanks between columns, line after line: a table.
        KeepCase{"two_blank_columns", "CSI Ps A  Cursor Up Ps Times (CUU)\nCSI Ps B  Cursor Down Ps Times, the default "
                 "being one (CUD)\n",
                 {"CSI Ps A  Cursor Up Ps Times (CUU)", "CSI Ps B  Cursor Down Ps Times, the default being one (CUD)"}},
        KeepCase{"two_blanks_after_sentences_are_prose",
                 "One sentence ends.  Another one starts here and runs\non.  And so it goes on for a while.\n",
                 {"One sentence ends. Another one starts", "here and runs on. And so it goes on for", "a while."}},
        // A prose block with one long line wraps; the verse rule does not apply.
        KeepCase{"prose_reflows",
                 "The rabbit hole went straight on like\na tunnel for some way, and then dipped\nsuddenly down.\n",
                 {"The rabbit hole went straight on like a", "tunnel for some way, and then dipped", "suddenly down."}}),
    [](const auto& p) { return std::string(p.param.name); });

// Words from `indent` to exactly `width` columns, different for each seed.
std::string FilledLine(int indent, int width, int seed) {
  static const char* const kWords[] = {"the", "reader", "scrolls", "sideways", "when", "a", "line", "is", "long"};
  std::string s(size_t(indent), ' ');
  for (int k = seed;; ++k) {
    const std::string word = kWords[k % 9];
    const size_t gap = s.size() > size_t(indent) ? 1 : 0;
    if (s.size() + gap + word.size() > size_t(width)) break;
    s += std::string(gap, ' ') + word;
  }
  s.append(size_t(width) - s.size(), 'x');  // the last word runs to the edge
  return s;
}

// A manual page as `man grep | col -b` gives it: headings at the left, the
// text under them indented, filled to 78 columns, a tab where col put one.
std::string ManualPage() {
  std::string page = "GREP(1)\t\t\t User Commands\t\t       GREP(1)\n\nNAME\n       grep - print lines\n\n";
  page += "DESCRIPTION\n";
  for (int i = 0; i < 4; ++i) page += FilledLine(7, 78, i) + "\n";
  page += "       end of the paragraph.\n\nOPTIONS\n       -i, --ignore-case\n";
  for (int i = 0; i < 3; ++i) page += FilledLine(14, 78, i + 4) + "\n";
  return page;
}

TEST(PlainText, TextLaidOutWiderThanTheBookIsShownAsLaidOut) {
  const std::string page = ManualPage();
  ReadResult r = Read(page);
  ASSERT_TRUE(r.ok) << r.Messages();
  // Every line as written (tabs at their stops), none wrapped; the margin
  // narrows so that the 78 columns fit the screen.
  Lines want;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) want.push_back(line);
  want[0] = "GREP(1)                  User Commands                 GREP(1)";
  EXPECT_EQ(r.Lines(), want);
  EXPECT_EQ(r.m.settings.left_margin, 2);

  // The author's margin stays; the lines are kept long and scroll sideways.
  ManuscriptOptions o;
  o.left_margin = 8;
  o.margin_given = true;
  ReadResult kept = Read(page, o);
  EXPECT_EQ(kept.Lines(), want);
  EXPECT_EQ(kept.m.settings.left_margin, 8);
  // So does one the settings block sets.
  ReadResult set = Read("---\nmargin: 6\n---\n" + page);
  EXPECT_EQ(set.Lines(), want);
  EXPECT_EQ(set.m.settings.left_margin, 6);
}

TEST(PlainText, ProseReflowsWhateverWidthItWasWrittenFor) {
  std::string text;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 4; ++i) text += FilledLine(0, 78, p * 4 + i) + "\n";
    text += "end.\n\n";
  }
  ReadResult r = Read(text);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.m.settings.left_margin, 8);
  for (const std::string& l : r.Lines()) EXPECT_LE(l.size(), 70u) << l;
}

// A kept block whose lines are a little wider than the width but fit the
// screen beside the margin is not wrapped: that would leave last words
// alone on lines. Wider than the screen, in a book of prose, it wraps.
TEST(PlainText, KeptLinesWrapOnlyWhenTheyDoNotFitTheScreen) {
  const std::string fits = FilledLine(4, 72, 0), wide = FilledLine(4, 76, 1);
  std::string prose;
  for (int i = 0; i < 12; ++i) prose += FilledLine(0, 70, i) + "\n";
  ReadResult r = Read(prose + "\n" + fits + "\n" + fits + "\n\n" + wide + "\n" + wide + "\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.m.settings.left_margin, 8);
  const Lines lines = r.Lines();
  ASSERT_EQ(lines.size(), 12u + 1 + 2 + 1 + 4);
  EXPECT_EQ(lines[13], fits);
  EXPECT_EQ(lines[14], fits);
  EXPECT_LE(lines[16].size(), 70u);
  EXPECT_EQ(lines[16].substr(0, 4), "    ");

  // An author's width is the limit for every kept line.
  ReadResult narrow = Read("    " + std::string(30, 'a') + " b\n    c\n", Width(30));
  EXPECT_EQ(narrow.Lines(), (Lines{"    " + std::string(30, 'a'), "    b", "    c"}));
}

// The author says the lines are laid out: none is wrapped short of the
// longest a stored line can be.
TEST(PlainText, KeepLinesKeepsEveryLineAsWritten) {
  ManuscriptOptions o = Width(20);
  o.keep_lines = true;
  const std::string longest(size_t(kMaxLineLength), 'x');
  ReadResult r = Read("The rabbit hole went\nstraight on like a tunnel for some way\n" + longest + " y\n", o);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Lines(), (Lines{"The rabbit hole went", "straight on like a tunnel for some way", longest, "y"}));
}

// Tabs count 8 columns wherever they stand, as the reader lays them out.
int Columns(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\t' ? 8 : 1;
  return n;
}

TEST(PlainText, IndentationWiderThanTheWidthIsCutBackToLeaveRoomForText) {
  // 5 tabs are wider than the width, 139 wider than a stored line; reflowed
  // lines and kept lines too long to store go through the same filling.
  for (int tabs : {5, 139}) {
    for (bool keep : {false, true}) {
      if (keep && tabs == 5) continue;  // a kept line that fits is kept as written
      ManuscriptOptions o = Width(20);
      o.keep_lines = keep;
      ReadResult r = Read(std::string(size_t(tabs), '\t') + "alpha beta gamma\n", o);
      ASSERT_TRUE(r.ok) << r.Messages();
      std::string words;
      for (const std::string& l : r.Lines()) {
        size_t text = l.find_first_not_of(" \t");
        ASSERT_NE(text, std::string::npos) << tabs << " tabs: a line of indentation only";
        EXPECT_LT(Columns(l.substr(0, text)), 20) << tabs << " tabs: the text starts past the width";
        EXPECT_LE(Columns(l), kMaxLineLength) << tabs << " tabs: '" << l << "'";
        words += (words.empty() ? "" : " ") + l.substr(text);
      }
      EXPECT_EQ(words, "alpha beta gamma") << tabs << " tabs";
    }
  }
}

TEST(PlainText, BomCrlfAndTrailingBlanks) {
  ReadResult r = Read("\xEF\xBB\xBFHello there  \r\n\r\n\r\nWorld\r\n\r\n\r\n", Width(30));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Lines(), (Lines{"Hello there", "", "", "World"}));
}

TEST(PlainText, SectionsStartAtMatchingLines) {
  ManuscriptOptions o = Width(40);
  o.sections_regex = "^Chapter [0-9]+";
  std::string long_name = "Chapter 3: In which the travellers arrive at the sea";
  ReadResult r = Read("Preface text\n\n  Chapter 1: Down  \nIt began.\n\nChapter 2: Up\nThe end\n" + long_name + "\n", o);
  ASSERT_TRUE(r.ok) << r.Messages();
  ASSERT_EQ(r.m.sections.size(), 3u);
  EXPECT_EQ(r.m.sections[0].name, "Chapter 1: Down");
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[0].first_line)].text, "  Chapter 1: Down");
  // A heading is never joined to the paragraph under it.
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[0].first_line) + 1].text, "It began.");
  EXPECT_EQ(r.m.sections[1].name, "Chapter 2: Up");
  EXPECT_EQ(r.m.lines[size_t(r.m.sections[1].first_line) + 1].text, "The end");
  // A name too long for the menu is cut at a word.
  EXPECT_EQ(r.m.sections[2].name, "Chapter 3: In which the travellers");
  ASSERT_EQ(r.diags.size(), 1u);
  EXPECT_TRUE(r.diags[0].warning);
  EXPECT_EQ(r.diags[0].line, 8);
}

// A contents lists the chapters before they start: its lines match the
// pattern too, one after another, and are no sections of their own.
TEST(PlainText, AContentsListIsNotSections) {
  ManuscriptOptions o = Width(40);
  o.sections_regex = "^Chapter [0-9]+";
  const std::string text =
      "Contents\n\n    Chapter 1: Down\n    Chapter 2: Up\n\n    Chapter 3: Out\n\nChapter 1: Down\n\nIt began.\n\n"
      "Chapter 2: Up\n\nIt went on.\n\nChapter 3: Out\n\nThe end.\n";
  ReadResult r = Read(text, o);
  ASSERT_TRUE(r.ok) << r.Messages();
  std::vector<std::pair<std::string, std::string>> menu;
  for (const ManuscriptSection& s : r.m.sections) menu.push_back({s.name, r.m.lines[size_t(s.first_line) + 2].text});
  EXPECT_EQ(menu, (std::vector<std::pair<std::string, std::string>>{
                      {"Chapter 1: Down", "It began."}, {"Chapter 2: Up", "It went on."}, {"Chapter 3: Out", "The end."}}));
  // The contents stays as it was written.
  Lines start = r.Lines();
  start.resize(std::min(start.size(), size_t(6)));
  EXPECT_EQ(start, (Lines{"Contents", "", "    Chapter 1: Down", "    Chapter 2: Up", "", "    Chapter 3: Out"}));
  // Chapters that follow one another with nothing between are sections
  // when nothing later repeats them.
  ReadResult alone = Read("Chapter 1: A\nChapter 2: B\n", o);
  ASSERT_TRUE(alone.ok) << alone.Messages();
  EXPECT_EQ(alone.m.sections.size(), 2u);
}

TEST(PlainText, BadSectionPatternIsAnError) {
  ManuscriptOptions o;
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
  for (const Case& c : {
           Case{"---\nmargin: 99\n---\nx\n", "book.txt:2:9: error: margin must be a number from 0 to 60"},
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
  for (const std::string& text : {std::string("---\nJust a rule above.\n---\ntext\n"),
                                  std::string("---\nNote: no closing rule\n")}) {
    ReadResult r = Read(text);
    ASSERT_TRUE(r.ok) << r.Messages();
    ASSERT_FALSE(r.Lines().empty());
    EXPECT_EQ(r.Lines()[0], "---");
  }
}

TEST(PlainText, TitleFromOptionOrFileName) {
  ManuscriptOptions o;
  o.title = "My \xE2\x80\x9C" "Book\xE2\x80\x9D";
  ReadResult r = Read("text", o);
  EXPECT_EQ(r.m.settings.title, "My \"Book\"");
  Manuscript m;
  std::vector<Diagnostic> d;
  ASSERT_TRUE(ReadPlainText("/some/dir/alice.txt", "text", {}, m, d));
  EXPECT_EQ(m.settings.title, "alice");
}

struct ErrorCase {
  const char* name;
  std::string text;
  std::string message;
  UnknownCharacters unknown = UnknownCharacters::kFormatDefault;
};

class CharacterErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CharacterErrorTest, NamesFileLineAndColumn) {
  ManuscriptOptions o;
  o.unknown = GetParam().unknown;
  ReadResult r = Read(GetParam().text, o);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.diags.empty());
  EXPECT_EQ(r.diags[0].Format(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterErrorTest,
    ::testing::Values(
        // The column counts characters, whatever their UTF-8 length. A
        // character code page 437 lacks is an error when the author asks.
        ErrorCase{"snowman", "first\n\nProject \xE2\x80\x9CG\xE2\x80\x9D\xE2\x98\x83 x",
                  "book.txt:3:12: error: character U+2603 '\xE2\x98\x83' has no form in the book's character set",
                  UnknownCharacters::kError},
        // An escape that starts no terminal sequence is a control like any other.
        ErrorCase{"control", "a\x1b(0", "book.txt:1:2: error: control character U+001B cannot be stored in a book"},
        ErrorCase{"latin1", "caf\xE9", "book.txt:1:4: error: byte 0xE9 is not valid UTF-8 (the manuscript must be "
                                       "UTF-8 text)"}),
    [](const auto& p) { return std::string(p.param.name); });

// Text saved from a terminal program: a manual page with its overstrike,
// a program's coloured output; and files that are no UTF-8 text, said once.
TEST(PlainText, TerminalOutputAndFilesThatAreNoText) {
  const std::string S = "\x06", s = "\x05", U = "\x03", u = "\x04";
  std::string binary = "\x7F" "ELF";
  for (int k = 0; k < 200; ++k) binary += std::string("\0\x01\xFF\xFE", 4);
  std::string utf16;
  for (char c : std::string("Hello, this is text\n")) utf16 += std::string(1, c) + '\0';
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"OverstrikeIsBoldAndUnderline",
       "N\bNA\bAM\bME\bE\n\n       grep - print lines matching _\bp_\ba_\bt_\bt_\be_\br_\bn_\bs\n\n       "
       "b\bbo\bot\bth\bh w\bwo\bor\brd\bds\bs x\b_y\b_ +\bo\n",
       {S + "NAME" + s, "", "       grep - print lines matching " + U + "patterns" + u, "",
        "       " + S + "both" + s + " " + S + "words" + s + " " + U + "xy" + u + " o"},
       {}},
      {"ColourEscapesLeftOutOnce", "\x1b[01;31m\x1b[Kmatch\x1b[m\x1b[K here\nplain\n\x1b[1mbold\x1b[0m too\n",
       {"match here", "plain", "bold too"},
       {"book.txt:1: warning: 6 terminal escape sequences (colours) were left out, the first on this line"}},
      {"Binary", binary, {},
       {"book.txt: error: the file is not text: it holds NUL bytes (the first at byte 4); is it a program, a picture "
        "or an archive?"}},
      {"Utf16WithItsMark", "\xFF\xFE" + utf16, {},
       {"book.txt: error: the file is UTF-16 text (it starts with a UTF-16 byte-order mark); bindery reads UTF-8: "
        "convert it, for instance with iconv -f UTF-16 -t UTF-8"}},
      {"Utf16WithoutAMark", utf16, {},
       {"book.txt: error: the file looks like UTF-16 text (every other byte is 0); bindery reads UTF-8: convert it, "
        "for instance with iconv -f UTF-16LE -t UTF-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = Read(c.text, Width(60));
    EXPECT_EQ(r.ok, !c.lines.empty()) << r.Messages();
    if (r.ok) {
      EXPECT_EQ(r.Lines(), c.lines);
    }
    std::vector<std::string> messages;
    for (const Diagnostic& d : r.diags) messages.push_back(d.Format());
    EXPECT_EQ(messages, c.messages);
  }
}

// One build names every character to mend, not one a run.
TEST(PlainText, EveryBadCharacterOfALineIsReported) {
  ManuscriptOptions o;
  o.unknown = UnknownCharacters::kError;
  ReadResult r = Read("A \xE2\x98\x83 and \xE4\xB8\xAD here.\n", o);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.diags.size(), 2u);
  EXPECT_EQ(r.diags[0].Format(),
            "book.txt:1:3: error: character U+2603 '\xE2\x98\x83' has no form in the book's character set");
  EXPECT_EQ(r.diags[1].Format(),
            "book.txt:1:9: error: character U+4E2D '\xE4\xB8\xAD' has no form in the book's character set");
}

std::vector<std::string> WordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Novels nobody here wrote keep their layout rules: every word in order,
// filled to the width at the usual margin.
TEST(PlainText, NovelsKeepTheirWordsInOrder) {
  for (const char* name : {"alice.txt", "christmas_carol.txt", "time_machine.txt"}) {
    SCOPED_TRACE(name);
    const std::string source = testing::ReadTestData(std::string("corpus/") + name);
    ASSERT_FALSE(source.empty());
    ReadResult r = Read(source);
    ASSERT_TRUE(r.ok) << r.Messages();
    EXPECT_EQ(r.m.settings.left_margin, 8);
    std::string expected, shown;
    std::istringstream lines(source);
    for (std::string line, cp437, problem; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ASSERT_TRUE(Utf8LineToBook(line, BookEncoding::kCp437, cp437, problem)) << problem;
      expected += cp437 + "\n";
    }
    for (const std::string& l : r.Lines()) shown += l + "\n";
    EXPECT_EQ(WordsOf(shown), WordsOf(expected));
  }
}

// A text is refused for its length before it is laid out only when it
// surely makes more lines than the limit: every text here, read with the
// limit at the lines it makes, is laid out whole; one line fewer and it is
// refused, by this reader or by the writer when only the layout can tell.
TEST(PlainText, TheFirstLookRefusesOnlyWhatCannotFit) {
  std::vector<std::string> texts = {
      testing::ReadTestData("corpus/alice.txt"),
      testing::ReadTestData("corpus/time_machine.txt"),
      // Cut words, indentation, a table, markers and a form feed, blank
      // lines before and after, CRLF, characters outside ASCII.
      "\n\n  " + std::string(2000, 'w') + " tail\r\nnext line\n\n[Xprog]\n-C-screen only\n\fafter\n"
      "col   col   col\nx\ty\n\n\n\xC3\xA9\xC3\xA9 caf\xC3\xA9\n\n\n",
      std::string(700, 'a') + "\n",
  };
  for (size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE("text " + std::to_string(k));
    ReadResult whole = Read(texts[k]);
    ASSERT_TRUE(whole.ok) << whole.Messages();
    ManuscriptOptions o;
    o.max_lines = whole.m.lines.size();
    ReadResult fits = Read(texts[k], o);
    ASSERT_TRUE(fits.ok) << fits.Messages();
    EXPECT_EQ(fits.Lines(), whole.Lines());
  }
}

TEST(PlainText, ATextFarTooLongIsRefusedWhereItsLinesRunOut) {
  struct Case {
    std::string text;
    size_t max_lines;
    int line;  // where the message stands
  };
  const Case cases[] = {
      // A word of 2,000 characters takes 8 lines of 255 at the least.
      {std::string(2000, 'a') + "\n", 7, 1},
      // Paragraphs of one word between blank lines: two lines each.
      {[] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "word\n\n";
         return s;
       }(),
       20, 21},
      // The same where the lines run out at a blank line.
      {[] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "word\n\n";
         return s;
       }(),
       21, 22},
      // Marker lines stand alone whatever their length.
      {"[Xa]\n[Xb]\n-C-c\n\fd\n", 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    ManuscriptOptions o;
    o.max_lines = c.max_lines;
    ReadResult r = Read(c.text, o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.m.lines.empty());
    ASSERT_EQ(r.diags.size(), 1u) << r.Messages();
    EXPECT_EQ(r.diags[0].line, c.line) << r.Messages();
    EXPECT_EQ(r.m.stopped_for_lines, c.line);
    EXPECT_NE(r.diags[0].message.find("more lines than the book holds (it holds at most " + std::to_string(c.max_lines) + ")"),
              std::string::npos)
        << r.Messages();
  }
}

}  // namespace
}  // namespace bindery
