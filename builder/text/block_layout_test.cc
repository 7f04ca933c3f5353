#include "builder/text/block_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/unicode_image.h"

namespace bindery {
namespace {

struct Laid {
  Manuscript m;
  std::vector<Diagnostic> diagnostics;
  Laid() { m.settings.text_width = 24; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const ManuscriptLine& l : m.lines)
      lines.push_back((l.page_break ? "~" : "") + (l.kind == ManuscriptLine::Kind::kText ? l.text : "<art>"));
    return lines;
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> all;
    for (const Diagnostic& d : diagnostics) all.push_back(d.Format());
    return all;
  }
};

ManuscriptLine Picture(int source_line) {
  ManuscriptLine line;
  line.kind = ManuscriptLine::Kind::kAttributedRun;
  line.run = {RunCell{0x1E, 'x', 3}};
  line.source_line = source_line;
  return line;
}

// Containers nest their prefixes; a gap carries the bars around it but not
// the markers, and comes only before a line.
TEST(BlockLayout, ContainersIndentAndGapsLieBetweenLines) {
  Laid laid;
  BlockLayout blocks(laid.m, laid.diagnostics, "book");
  blocks.Gap();  // nothing before it: no gap
  blocks.OpenQuote();
  blocks.Paragraph("one two three four five six", 1);
  blocks.Gap();
  blocks.OpenList(true, 9, ')');
  blocks.OpenItem();
  blocks.Paragraph("nine", 2);
  blocks.CloseContainer();
  blocks.OpenItem();
  blocks.OpenList(false);
  blocks.OpenItem();
  blocks.Paragraph("inner", 3);
  blocks.Gap();
  blocks.CloseContainer();
  blocks.CloseList();
  blocks.CloseContainer();
  blocks.CloseList();
  blocks.CloseContainer();
  blocks.Gap();
  blocks.Finish();
  EXPECT_EQ(laid.Lines(), (std::vector<std::string>{"  \xB3 one two three four", "  \xB3 five six", "  \xB3",
                                                     "  \xB3  9)  nine", "  \xB3  10)  \xFE inner"}));
  EXPECT_TRUE(laid.diagnostics.empty());
}

// However deep the containers, the text keeps its narrowest width; a line
// longer than a stored line is cut and named.
TEST(BlockLayout, TextKeepsItsNarrowestWidthAndLinesTheirLimit) {
  Laid laid;
  BlockLayout blocks(laid.m, laid.diagnostics, "book");
  for (int k = 0; k < 10; ++k) blocks.OpenQuote();
  EXPECT_EQ(blocks.Room(), kMinTextWidth);
  for (int k = 0; k < 10; ++k) blocks.CloseContainer();
  blocks.Line(std::string(300, 'w'), 7);
  blocks.Line("[X:date] looks like an entry", 8);
  blocks.Line("today", 8, "[X:date]");
  ASSERT_EQ(laid.m.lines.size(), 3u);
  EXPECT_EQ(laid.m.lines[0].text.size(), size_t(kMaxLineLength));
  EXPECT_EQ(laid.m.lines[1].text, " [X:date] looks like an entry");
  EXPECT_EQ(laid.m.lines[2].text, "[X:date]today");
  EXPECT_EQ(laid.Warnings(),
            (std::vector<std::string>{"book:7: warning: a line is 300 characters long; the book keeps the first 255"}));
}

// The author's page break waits for a line that can carry it and says when
// it cannot be kept; a new chapter's page is dropped without a word.
TEST(BlockLayout, PageBreaksOfTheAuthorAreWarnedAboutAndNewPagesAreNot) {
  Laid laid;
  BlockLayout blocks(laid.m, laid.diagnostics, "book");
  blocks.Line("a", 1);
  blocks.StartPage();
  blocks.Stored(Picture(2));  // no gap before it to carry the break
  blocks.BreakPage(BlockLayout::Place{3, 1});
  blocks.Stored(Picture(4));
  blocks.Gap();
  blocks.BreakPage(BlockLayout::Place{5, 1});
  blocks.Stored(Picture(6));  // the gap carries it
  blocks.StartPage();
  blocks.Line("b", 7);
  blocks.BreakPage(BlockLayout::Place{8, 2});
  blocks.StartPage();  // the author's break stays the one waiting
  blocks.Finish();
  EXPECT_EQ(laid.Lines(), (std::vector<std::string>{"a", "<art>", "<art>", "~", "<art>", "~b"}));
  EXPECT_EQ(laid.Warnings(),
            (std::vector<std::string>{"book:3:1: warning: this page break is lost: the picture after it cannot start a "
                                      "page, and no gap stands before it",
                                      "book:8:2: warning: this page break has no line after it to start a page"}));
}

// A name gets the next line laid out, whichever kind it is; the first line
// a name got stays its line, and a name still waiting at the end gets none.
TEST(BlockLayout, NamesGetTheNextLine) {
  Laid laid;
  BlockLayout blocks(laid.m, laid.diagnostics, "book");
  std::map<std::string, int> names;
  blocks.NameNextLine(names, "start");
  blocks.Line("a", 1);
  blocks.Gap();
  blocks.NameNextLine(names, "picture");
  blocks.NameNextLine(names, "start");
  blocks.Stored(Picture(2));
  blocks.NameNextLine(names, "end");
  blocks.Finish();
  EXPECT_EQ(names, (std::map<std::string, int>{{"start", 0}, {"picture", 2}}));
}

// In a Unicode book every line says how a reader may lay it out again: a
// paragraph's lines are prose with the bytes of their lead (the prefixes of
// the containers), the rule under a heading outside a container is the
// heading's own, and the rest is fixed.
TEST(BlockLayout, UnicodeLinesCarryTheirFlowAndLead) {
  Laid laid;
  laid.m.settings.encoding = BookEncoding::kUtf8;
  BlockLayout blocks(laid.m, laid.diagnostics, "book");
  blocks.Heading("Überschrift", 1, 1);
  blocks.OpenQuote();
  blocks.OpenList(false);
  blocks.OpenItem();
  blocks.Paragraph("eins zwei drei vier fünf sechs sieben", 2);
  blocks.CloseContainer();
  blocks.CloseList();
  blocks.Heading("Zitat", 2, 3);
  blocks.CloseContainer();
  blocks.Gap();
  blocks.BreakPage(BlockLayout::Place{4, 1});
  blocks.Paragraph("wohlbekannte-langwörter", 5);
  blocks.Finish();
  using Flow = ManuscriptLine::Flow;
  struct Want {
    std::string text;
    Flow flow;
    int lead;
  };
  const std::string bar = "  \xE2\x94\x82 ";      // the quote's bar
  const std::string bullet = " \xE2\x96\xA0 ";     // the first bullet
  const std::string may(1, char(kBreakHere));
  const std::vector<Want> want = {
      {"\x06\xC3\x9C" "berschrift\x05", Flow::kFixed, 0},
      {"\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"
       "\xE2\x95\x90\xE2\x95\x90", Flow::kHeadingRule, 0},
      {"", Flow::kFixed, 0},
      {bar + bullet + "eins zwei drei vier", Flow::kParagraph, int(bar.size() + bullet.size())},
      {bar + "   f\xC3\xBCnf sechs sieben", Flow::kAfterBlank, int(bar.size()) + 3},
      {bar + "\x06Zitat\x05", Flow::kFixed, 0},
      {bar + "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80", Flow::kFixed, 0},
      {"", Flow::kFixed, 0},
      {"wohlbekannte-" + may + "langw\xC3\xB6rter", Flow::kParagraph, 0},
  };
  ASSERT_EQ(laid.m.lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(laid.m.lines[i].text, want[i].text);
    EXPECT_EQ(laid.m.lines[i].flow, want[i].flow);
    EXPECT_EQ(int(laid.m.lines[i].lead), want[i].lead);
  }
  EXPECT_TRUE(laid.m.lines.back().page_break);
  EXPECT_TRUE(laid.diagnostics.empty()) << laid.Warnings()[0];
}

}  // namespace
}  // namespace bindery
