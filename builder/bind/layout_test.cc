// Which layout a book takes, what the classic and large layouts make of
// characters they lack when they are asked for, and the contents of the
// Unicode layout.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/decoder.h"
#include "book/unicode_image.h"
#include "builder/bind/bind.h"
#include "platform/cp437.h"

namespace bindery {
namespace {

struct Bound {
  bool ok = false;
  ImageResult image;
  Manuscript manuscript;
  std::vector<Diagnostic> diagnostics;
  std::string Messages() const {
    std::string s;
    for (const Diagnostic& d : diagnostics) s += d.Format() + "\n";
    return s;
  }
};

Bound Bind(const std::string& file, const std::string& text, ManuscriptOptions options = {}) {
  Bound b;
  b.ok = BindText(file, text, options, b.image, b.diagnostics, &b.manuscript);
  return b;
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

std::string Chapters(int n, const std::string& prefix) {
  std::string text;
  for (int k = 1; k <= n; ++k) text += prefix + std::to_string(k) + "\n\nThe text of chapter " + std::to_string(k) + ".\n\n";
  return text;
}

// The classic layout when the book fits it and code page 437 has every
// character; the large one when only its length is too much; the Unicode
// one for everything else, and whenever it is asked for.
TEST(LayoutChoice, ClassicLargeOrUnicode) {
  struct Case {
    const char* name;
    std::string file, text;
    std::optional<ImageLayout> asked;
    ImageLayout layout;
  };
  ManuscriptOptions sections;
  const Case cases[] = {
      {"Ascii", "b.txt", "Plain words.\n", std::nullopt, ImageLayout::kClassic},
      {"TypographyHasForms", "b.md", "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9.\n", std::nullopt,
       ImageLayout::kClassic},
      // The combining accent has no form, but the letter it makes has.
      {"DecomposedComposes", "b.txt", "Cafe\xCC\x81.\n", std::nullopt, ImageLayout::kClassic},
      // Plain text that code page 437 holds is read for it at once; a field
      // it would cut (a title of 44 characters) still takes the Unicode layout.
      {"PlainTypographyHasForms", "b.txt", "\xEF\xBB\xBF\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9.\n",
       std::nullopt, ImageLayout::kClassic},
      {"PlainTitleTooLongForClassic", "b.txt", "---\ntitle: A title of forty-four characters, or so\n---\ntext\n",
       std::nullopt, ImageLayout::kUnicode},
      {"LongClassicText", "b.txt", Repeated("line\n\n", 17000), std::nullopt, ImageLayout::kLarge},
      {"PolishLetter", "b.txt", "Jagie\xC5\x82\xC5\x82o.\n", std::nullopt, ImageLayout::kUnicode},
      {"Emoji", "b.md", "Done \xE2\x9C\x85\n", std::nullopt, ImageLayout::kUnicode},
      {"TooManyLinesForLarge", "b.txt", Repeated("line\n\n", 70000), std::nullopt, ImageLayout::kUnicode},
      {"LongHeading", "b.md", "# " + Repeated("word ", 9) + "\n\ntext\n\n# Two\n\ntext\n", std::nullopt,
       ImageLayout::kUnicode},
      {"SixtyHeadings", "b.md", Chapters(60, "# Chapter "), std::nullopt, ImageLayout::kUnicode},
      {"AskedForUnicode", "b.txt", "Plain words.\n", ImageLayout::kUnicode, ImageLayout::kUnicode},
      {"AskedForLarge", "b.txt", "Plain words.\n", ImageLayout::kLarge, ImageLayout::kLarge},
      {"AskedForClassic", "b.txt", "Jagie\xC5\x82\xC5\x82o.\n", ImageLayout::kClassic, ImageLayout::kClassic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManuscriptOptions o;
    o.layout = c.asked;
    const Bound b = Bind(c.file, c.text, o);
    ASSERT_TRUE(b.ok) << b.Messages();
    EXPECT_EQ(int(b.image.layout), int(c.layout)) << b.Messages();
  }
}

// A book the classic layout holds binds to the same bytes with the layout
// asked for as without: the choice reads it again the way it always was.
TEST(LayoutChoice, TheChosenClassicBookIsTheAskedFor) {
  const std::string text = "# Title\n\nSome \xE2\x80\x9Ctext\xE2\x80\x9D, a table:\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
  ManuscriptOptions classic;
  classic.layout = ImageLayout::kClassic;
  const Bound chosen = Bind("b.md", text), asked = Bind("b.md", text, classic);
  ASSERT_TRUE(chosen.ok && asked.ok);
  EXPECT_EQ(chosen.image.payload, asked.image.payload);
}

// Asked for on text with characters it lacks, code page 437 takes their
// stand-ins: the base letter, a plain form, nothing for what does not show,
// '?' last; one warning counts them all.
TEST(LayoutChoice, ClassicAskedForTakesStandIns) {
  struct Case {
    const char* utf8;
    const char* stored;  // in code page 437
  };
  const Case cases[] = {
      {"\xC5\x82", "l"},        {"\xC3\xA3", "a"},      {"\xC3\x80", "A"},         {"\xC3\xB8", "o"},
      {"\xC8\x99", "s"},        {"\xC4\xB1", "i"},      {"\xE2\x94\x81", "\xCD"},  {"\xE2\x9C\x85", "[x]"},
      {"\xE2\x9E\xA1", "->"},   {"\xEF\xB8\x8E", ""},   {"\xE4\xB8\xAD", "?"},     {"e\xCC\x81", "\x82"},
  };
  for (const char* file : {"b.txt", "b.md"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + " " + c.utf8);
      ManuscriptOptions o;
      o.layout = ImageLayout::kClassic;
      const Bound b = Bind(file, std::string("x") + c.utf8 + "y\n", o);
      ASSERT_TRUE(b.ok) << b.Messages();
      Book book(b.image.payload);
      EXPECT_EQ(DecodeLine(book, 1, false), Cp437ToUtf8(std::string("x") + c.stored + "y"));
      // The accent that makes a letter code page 437 has is no stand-in.
      if (std::string(c.utf8) != "e\xCC\x81") {
        ASSERT_EQ(b.diagnostics.size(), 1u) << b.Messages();
        EXPECT_NE(b.diagnostics[0].message.find("written as a stand-in"), std::string::npos) << b.Messages();
      }
    }
  }
  ManuscriptOptions strict;
  strict.layout = ImageLayout::kLarge;
  strict.unknown = UnknownCharacters::kError;
  const Bound refused = Bind("b.md", "x\xC5\x82y\n", strict);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.diagnostics.at(0).Format(), "b.md:1:2: error: character U+0142 '\xC5\x82' has no form in the "
                                                "book's character set");
}

std::optional<UnicodeImage> Parsed(const Bound& b) {
  std::string error;
  std::optional<UnicodeImage> image = UnicodeImage::Parse(b.image.payload.data(), b.image.payload.size(), error);
  EXPECT_TRUE(image) << error;
  return image;
}

// A novel of 100 chapters has 100 entries in its menu, each where its
// chapter starts, in plain text and in Markdown alike.
TEST(UnicodeContents, AHundredChaptersMakeAHundredSections) {
  ManuscriptOptions plain;
  plain.sections_regex = "^Chapter [0-9]+$";
  plain.given = {"sections"};
  const Bound from_text = Bind("novel.txt", Chapters(100, "Chapter "), plain);
  const Bound from_markdown = Bind("novel.md", Chapters(100, "# Chapter "));
  for (const Bound* b : {&from_text, &from_markdown}) {
    ASSERT_TRUE(b->ok) << b->Messages();
    EXPECT_EQ(b->image.layout, ImageLayout::kUnicode);
    const std::optional<UnicodeImage> book = Parsed(*b);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->Sections().size(), 100u);
    for (size_t k = 0; k < 100; ++k) {
      const UnicodeSection& s = book->Sections()[k];
      EXPECT_EQ(s.name, "Chapter " + std::to_string(k + 1));
      EXPECT_EQ(s.level, 1);
      EXPECT_NE(book->Line(b->image.payload.data(), s.first_line).find(s.name), std::string::npos);
    }
  }
}

// Markdown's contents in a Unicode book: the level a classic book would
// choose, and the level below it nested under it, never a deeper level for
// having too many headings.
TEST(UnicodeContents, MarkdownNestsTheLevelBelow) {
  std::string text = "# Manual\n\n";
  for (int k = 1; k <= 60; ++k) {
    text += "## Part " + std::to_string(k) + "\n\ntext\n\n### Detail " + std::to_string(k) + "\n\ntext\n\n";
    text += "#### Fine print\n\ntext\n\n";
  }
  const Bound b = Bind("manual.md", text);
  ASSERT_TRUE(b.ok) << b.Messages();
  const std::optional<UnicodeImage> book = Parsed(b);
  ASSERT_TRUE(book);
  ASSERT_EQ(book->Sections().size(), 120u);
  EXPECT_EQ(book->Sections()[0].name, "Part 1");
  EXPECT_EQ(book->Sections()[0].level, 1);
  EXPECT_EQ(book->Sections()[1].name, "Detail 1");
  EXPECT_EQ(book->Sections()[1].level, 2);
  EXPECT_EQ(book->Sections()[119].name, "Detail 60");
  EXPECT_EQ(book->Title(), "Manual");
  EXPECT_TRUE(b.diagnostics.empty()) << b.Messages();
}

// Text written right to left is kept as it is stored, which the author is
// told once.
TEST(UnicodeContents, RightToLeftTextIsKeptWithOneWarning) {
  const Bound b = Bind("b.md", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\n\n\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n");
  ASSERT_TRUE(b.ok) << b.Messages();
  EXPECT_EQ(b.image.layout, ImageLayout::kUnicode);
  ASSERT_EQ(b.diagnostics.size(), 1u) << b.Messages();
  EXPECT_EQ(b.diagnostics[0].Format(), "b.md:1: warning: the book has text written right to left (such as U+05E9 "
                                       "'\xD7\xA9'); it is shown in the order it is stored, from left to right");
  EXPECT_EQ(b.manuscript.lines[0].text, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D");
}

}  // namespace
}  // namespace bindery
