#include "builder/text/charset.h"

#include <gtest/gtest.h>

#include "builder/readers/markdown/markdown_reader.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "platform/cp437.h"

namespace bindery {
namespace {

struct FormCase {
  const char* name;
  std::string utf8;    // one character
  std::string stored;  // what a book's text holds for it
};

class OneTableTest : public ::testing::TestWithParam<FormCase> {};

// The character in the middle of a line of each manuscript format, and in a
// setting, stores the same bytes; HELP.DOC shows the same.
TEST_P(OneTableTest, EveryReaderStoresTheSameBytes) {
  const FormCase& c = GetParam();
  const std::string line = "a" + c.utf8 + "b";
  const std::string want = "a" + c.stored + "b";

  Manuscript plain;
  std::vector<Diagnostic> d;
  ASSERT_TRUE(ReadPlainText("book.txt", line + "\n", {}, plain, d)) << (d.empty() ? "" : d[0].Format());
  ASSERT_EQ(plain.lines.size(), 1u);
  EXPECT_EQ(plain.lines[0].text, want) << "plain text";

  Manuscript markdown;
  d.clear();
  ASSERT_TRUE(ReadMarkdown("book.md", line + "\n", {}, markdown, d)) << (d.empty() ? "" : d[0].Format());
  ASSERT_EQ(markdown.lines.size(), 1u);
  EXPECT_EQ(markdown.lines[0].text, want) << "Markdown";
  EXPECT_TRUE(d.empty()) << d[0].Format();

  for (bool md : {false, true}) {
    const std::string settings = "---\ntitle: " + line + "\n---\ntext\n";
    Manuscript m;
    ASSERT_TRUE(md ? ReadMarkdown("book.md", settings, {}, m, d) : ReadPlainText("book.txt", settings, {}, m, d));
    EXPECT_EQ(m.settings.title, want) << (md ? "Markdown" : "plain text") << ": the title setting";
  }
  EXPECT_EQ(Utf8ToCp437Shown(line), want) << "HELP.DOC";
}

// Where the two manuscript formats used to differ, the comment says how.
INSTANTIATE_TEST_SUITE_P(
    Characters, OneTableTest,
    ::testing::Values(
        FormCase{"curly_quote", "\xE2\x80\x99", "'"}, FormCase{"em_dash", "\xE2\x80\x94", "--"},
        FormCase{"ellipsis", "\xE2\x80\xA6", "..."}, FormCase{"trade_mark", "\xE2\x84\xA2", "(TM)"},
        // Markdown: the book's own non-breaking space, which searches miss.
        FormCase{"no_break_space", "\xC2\xA0", " "},
        FormCase{"soft_hyphen", "\xC2\xAD", ""},
        // Markdown: '?'.
        FormCase{"ligature", "\xEF\xAC\x80", "ff"},
        // Plain text: errors.
        FormCase{"euro", "\xE2\x82\xAC", "EUR"}, FormCase{"times", "\xC3\x97", "x"},
        // The square root is the set's tick. Markdown: 'v'; plain text: an error.
        FormCase{"check_mark", "\xE2\x9C\x93", "\xFB"}, FormCase{"heavy_check_mark", "\xE2\x9C\x94", "\xFB"},
        FormCase{"ballot_x", "\xE2\x9C\x97", "x"},
        // Glyphs of the control range. Plain text: the control byte (BEL, ESC,
        // SUB, LF in a file or at the printer), or an error for the colour
        // codes and the line end; Markdown: a spelling or '?'.
        FormCase{"bullet", "\xE2\x80\xA2", "\xF9"}, FormCase{"right_arrow", "\xE2\x86\x92", "->"},
        FormCase{"left_arrow", "\xE2\x86\x90", "<-"}, FormCase{"up_arrow", "\xE2\x86\x91", "^"},
        FormCase{"left_right_arrow", "\xE2\x86\x94", "<->"}, FormCase{"inverse_circle", "\xE2\x97\x99", "O"},
        FormCase{"heart", "\xE2\x99\xA5", "H"}, FormCase{"spade", "\xE2\x99\xA0", "S"},
        FormCase{"note", "\xE2\x99\xAA", "#"}, FormCase{"smile", "\xE2\x98\xBA", ":-)"},
        FormCase{"pointer", "\xE2\x96\xBA", ">"}, FormCase{"double_exclamation", "\xE2\x80\xBC", "!!"},
        // The two of the control range that mean nothing to a line, a file or a printer.
        FormCase{"pilcrow", "\xC2\xB6", "\x14"}, FormCase{"section_sign", "\xC2\xA7", "\x15"},
        // The set's own characters.
        FormCase{"e_acute", "\xC3\xA9", "\x82"}, FormCase{"superscript_two", "\xC2\xB2", "\xFD"},
        FormCase{"block", "\xE2\x96\x88", "\xDB"},
        FormCase{"superscript_three", "\xC2\xB3", "^3"},
        // Manual pages set these.
        FormCase{"angle_brackets", "\xE2\x9F\xA8", "<"}, FormCase{"bracket_piece", "\xE2\x8E\xAA", "|"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnknownCharacters, TheCommandLineThenTheSettingsThenTheFormatDecide) {
  using U = UnknownCharacters;
  EXPECT_EQ(ResolveUnknown(U::kFormatDefault, std::nullopt, false), U::kError);
  EXPECT_EQ(ResolveUnknown(U::kFormatDefault, std::nullopt, true), U::kReplace);
  EXPECT_EQ(ResolveUnknown(U::kFormatDefault, U::kReplace, false), U::kReplace);
  EXPECT_EQ(ResolveUnknown(U::kError, U::kReplace, true), U::kError);
  EXPECT_EQ(ResolveUnknown(U::kReplace, U::kError, false), U::kReplace);
  EXPECT_EQ(ParseUnknown("error"), U::kError);
  EXPECT_EQ(ParseUnknown("replace"), U::kReplace);
  EXPECT_EQ(ParseUnknown("Replace"), std::nullopt);
}

// The same choice works the same in both formats: in code page 437, a
// character it lacks takes its stand-in, all of them counted in one
// warning, or is an error where it stands when the author asks.
TEST(UnknownCharacters, StandInsAreCountedOnceOrRefused) {
  const std::string text = "A \xC5\x82 and \xE4\xB8\xAD here \xC5\x82.\n";
  for (const char* file : {"book.txt", "book.md"}) {
    SCOPED_TRACE(file);
    ManuscriptOptions o;
    Manuscript m;
    std::vector<Diagnostic> d;
    ASSERT_TRUE(file == std::string("book.md") ? ReadMarkdown(file, text, o, m, d) : ReadPlainText(file, text, o, m, d));
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].text, "A l and ? here l.");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].Format(), std::string(file) + ": warning: 3 characters that code page 437 lacks were written as "
                                                 "stand-ins (\xC5\x82 as 'l', \xE4\xB8\xAD as '?'); without --layout "
                                                 "the book takes the Unicode layout, which keeps them");

    o.unknown = UnknownCharacters::kError;
    d.clear();
    EXPECT_FALSE(file == std::string("book.md") ? ReadMarkdown(file, text, o, m, d) : ReadPlainText(file, text, o, m, d));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[2].Format(), std::string(file) + ":1:16: error: character U+0142 '\xC5\x82' has no form in the "
                                                 "book's character set");

    // In UTF-8 every one of them is the book's own.
    o.unknown = UnknownCharacters::kFormatDefault;
    o.encoding = BookEncoding::kUtf8;
    d.clear();
    ASSERT_TRUE(file == std::string("book.md") ? ReadMarkdown(file, text, o, m, d) : ReadPlainText(file, text, o, m, d));
    EXPECT_EQ(m.lines[0].text, "A \xC5\x82 and \xE4\xB8\xAD here \xC5\x82.");
    EXPECT_TRUE(d.empty());
  }
}

TEST(UnknownCharacters, TheSettingsBlockChoosesUnlessTheCommandLineDoes) {
  const std::string text = "---\nunknown: replace\n---\nsnow \xE2\x98\x83\n";
  for (const char* file : {"book.txt", "book.md"}) {
    SCOPED_TRACE(file);
    const bool md = file == std::string("book.md");
    Manuscript m;
    std::vector<Diagnostic> d;
    ASSERT_TRUE(md ? ReadMarkdown(file, text, {}, m, d) : ReadPlainText(file, text, {}, m, d));
    EXPECT_EQ(m.lines.back().text, "snow ?");
    ManuscriptOptions o;
    o.unknown = UnknownCharacters::kError;
    d.clear();
    EXPECT_FALSE(md ? ReadMarkdown(file, text, o, m, d) : ReadPlainText(file, text, o, m, d));
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].line, 4);
    d.clear();
    EXPECT_FALSE(md ? ReadMarkdown(file, "---\nunknown: maybe\n---\nx\n", {}, m, d)
                    : ReadPlainText(file, "---\nunknown: maybe\n---\nx\n", {}, m, d));
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].Format(), std::string(file) + ":2:10: error: unknown is 'error' or 'replace'");
  }
}

// Text in another encoding is an error whatever the choice: replacing would
// turn every accented letter into '?'.
TEST(UnknownCharacters, InvalidUtf8IsAnErrorEvenWhenReplacing) {
  ManuscriptOptions o;
  o.unknown = UnknownCharacters::kReplace;
  Manuscript m;
  std::vector<Diagnostic> d;
  EXPECT_FALSE(ReadPlainText("book.txt", "caf\xE9\n", o, m, d));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].Format(), "book.txt:1:4: error: byte 0xE9 is not valid UTF-8 (the manuscript must be UTF-8 text)");
}

// A file full of characters no book holds lists a screenful and counts the
// rest.
TEST(UnknownCharacters, ErrorsPastAScreenfulAreCounted) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "\x01\n";
  Manuscript m;
  std::vector<Diagnostic> d;
  EXPECT_FALSE(ReadPlainText("book.txt", text, {}, m, d));
  ASSERT_EQ(d.size(), 21u);
  EXPECT_EQ(d[19].line, 20);
  EXPECT_EQ(d[20].Format(), "book.txt: error: 5 more characters that cannot be stored");
}

}  // namespace
}  // namespace bindery
