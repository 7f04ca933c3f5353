#include "builder/image/unicode_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "book/unicode_image.h"
#include "builder/image/book_report.h"

namespace bindery {
namespace {

using Flow = ManuscriptLine::Flow;

ManuscriptLine Text(std::string text, Flow flow = Flow::kFixed, uint8_t lead = 0, bool page_break = false) {
  ManuscriptLine l;
  l.text = std::move(text);
  l.flow = flow;
  l.lead = lead;
  l.page_break = page_break;
  return l;
}

ManuscriptLine Picture(ManuscriptLine::Kind kind, std::vector<RunCell> cells) {
  ManuscriptLine l;
  l.kind = kind;
  l.run = std::move(cells);
  return l;
}

// Each line is stored with its kind first; a paragraph's line with the
// length of its lead, into which a page break before it counts; a picture
// as elements of a character and how often it repeats.
TEST(StoreUnicodeLine, KindLeadPageBreakAndCells) {
  const std::string pb(1, char(kUnicodePageBreak));
  struct Case {
    ManuscriptLine line;
    std::string stored;
  };
  const Case cases[] = {
      {Text("code"), "Tcode"},
      {Text("  \xE2\x94\x82 Wort", Flow::kParagraph, 6), "P\x06  \xE2\x94\x82 Wort"},
      {Text("    Wort", Flow::kAfterBlank, 4), "C\x04    Wort"},
      {Text("\xE6\x97\xA5", Flow::kJoined, 0), std::string("J\x00\xE6\x97\xA5", 5)},
      {Text("\xE2\x95\x90\xE2\x95\x90", Flow::kHeadingRule), "U\xE2\x95\x90\xE2\x95\x90"},
      {Text("Kapitel", Flow::kParagraph, 2, true), "P\x03" + pb + "Kapitel"},
      {Text("Tabelle", Flow::kFixed, 0, true), "T" + pb + "Tabelle"},
      // A page break is for the text of a line, not for a heading's rule.
      {Text("\xE2\x94\x80", Flow::kHeadingRule, 0, true), "T" + pb + "\xE2\x94\x80"},
      // Cells of one character and attribute are one element, however many.
      {Picture(ManuscriptLine::Kind::kAttributedRun,
           {RunCell{0x1E, 0xDB, 255}, RunCell{0x1E, 0xDB, 45}, RunCell{0x07, 'x', 1, U'\u2501'}}),
       std::string("R\x1E\xE2\x96\x88\xAC\x02\x07\xE2\x94\x81\x01", 12)},
      {Picture(ManuscriptLine::Kind::kUnattributedRun, {RunCell{0x07, ' ', 3}, RunCell{0x1F, ' ', 2}}),
       std::string("r \x05", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(StoreUnicodeLine(c.line), c.stored);
  }
}

Manuscript Sample() {
  Manuscript m;
  m.settings.encoding = BookEncoding::kUtf8;
  m.settings.title = "Książka";
  m.settings.menu_style = 12;
  m.settings.info_lines = {"Autor: Jagiełło"};
  m.lines = {Text("Rozdział 1"), Text("Pierwsze zdanie", Flow::kParagraph), Text("Rozdział 2"),
             Text("Drugie zdanie", Flow::kParagraph)};
  m.sections = {ManuscriptSection{"Rozdział 1", 0, 1}, ManuscriptSection{"Część", 1, 2},
                ManuscriptSection{"Rozdział 2", 2, 1}};
  m.backdrop = {Picture(ManuscriptLine::Kind::kAttributedRun, {RunCell{0x1F, 0xB0, 80}})};
  return m;
}

// What the writer is given is what the payload reads back: settings,
// strings, sections with their levels, every stored line, and the figures
// `bindery info` reports.
TEST(WriteUnicodeImage, ThePayloadReadsBackAsWritten) {
  const Manuscript m = Sample();
  ImageResult out;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(WriteUnicodeImage(m, "book.md", out, diagnostics)) << diagnostics[0].Format();
  EXPECT_EQ(out.layout, ImageLayout::kUnicode);
  std::string error;
  const std::optional<UnicodeImage> image = UnicodeImage::Parse(out.payload.data(), out.payload.size(), error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->Title(), "Książka");
  EXPECT_EQ(image->InfoLines(), m.settings.info_lines);
  EXPECT_EQ(image->settings().menu_style, 12u);
  EXPECT_TRUE(image->settings().backdrop_on);
  EXPECT_EQ(image->settings().text_width, 70);
  EXPECT_EQ(image->LineCount(), 4u);
  ASSERT_EQ(image->StoredLineCount(), 5u);
  for (uint32_t n = 1; n <= 5; ++n)
    EXPECT_EQ(image->Line(out.payload.data(), n), StoreUnicodeLine(n <= 4 ? m.lines[n - 1] : m.backdrop[0]));
  ASSERT_EQ(image->Sections().size(), 3u);
  EXPECT_EQ(image->Sections()[1].name, "Część");
  EXPECT_EQ(image->Sections()[1].first_line, 2u);
  EXPECT_EQ(image->Sections()[1].level, 2);
  const BookStatistics st = MeasureBook(Book(out.payload, ImageLayout::kUnicode));
  EXPECT_EQ(st.text_bytes, out.stats.text_bytes);
  // The lines' text and their ends; a kind and a lead's length are no text.
  EXPECT_EQ(st.text_bytes, long(std::string("Rozdział 1Pierwsze zdanieRozdział 2Drugie zdanie").size()) + 4);
  EXPECT_EQ(st.prose_lines, 2);
  EXPECT_EQ(st.backdrop_lines, 1);
}

// What the format or the reader cannot hold is refused, naming the limit.
TEST(WriteUnicodeImage, RefusesWhatTheLayoutCannotHold) {
  struct Case {
    const char* name;
    void (*change)(Manuscript&);
    std::string message;
  };
  const Case cases[] = {
      // A title is measured in columns, a wide character taking two.
      {"TitleTooWide", [](Manuscript& m) { m.settings.title = std::string(45, 'x') + "日本語"; },
       "book.md: error: the title \"" + std::string(45, 'x') +
           "日本語\" is 51 columns wide; it holds at most 50: 1 column too many"},
      {"SectionNameTooWide", [](Manuscript& m) { m.sections[0].name = std::string(77, 'n'); },
       "book.md: error: the section name \"" + std::string(77, 'n') +
           "\" is 77 columns wide; it holds at most 76: 1 column too many"},
      {"NoLevel", [](Manuscript& m) { m.sections[1].level = 0; },
       "book.md: error: section \"Część\" has level 0; levels run from 1 to 255"},
      {"LineTooLong", [](Manuscript& m) { m.lines[0].text = std::string(4096, 'x'); },
       "book.md: error: a line takes 4,097 bytes; a line holds at most 4,096: 1 byte too many"},
      {"UnclosedEntry", [](Manuscript& m) { m.lines[0].text = "[X:date"; },
       "book.md: error: a line starting with \"[X\" names a program and needs its closing \"]\""},
      {"NoText", [](Manuscript& m) { m.lines.clear(), m.sections.clear(); },
       "book.md: error: the manuscript holds no text to bind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Manuscript m = Sample();
    c.change(m);
    ImageResult out;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(WriteUnicodeImage(m, "book.md", out, diagnostics));
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics[0].Format(), c.message);
    EXPECT_TRUE(out.payload.empty());
  }
}

}  // namespace
}  // namespace bindery
