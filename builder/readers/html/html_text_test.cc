#include "builder/readers/html/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bindery {
namespace {

// A block of HTML as the pieces the reader lays out: paragraphs split at
// block-level tags, cells apart by a blank, and a page break where a comment
// says so, at the comment's place in the block.
TEST(ReadHtmlBlock, SplitsParagraphsAtBlockTagsAndFindsPageBreaks) {
  const std::string html = "<div>One &amp; <b>two</b></div><table><tr><td>a</td><td>b</td></tr></table>"
                           "<!-- note --><!-- Page -->after<br/>end &bogus; &#x263A;";
  std::vector<std::string> shown;
  for (const HtmlPiece& p : ReadHtmlBlock(html))
    shown.push_back(p.kind == HtmlPiece::Kind::kPageBreak ? "<break at " + std::to_string(p.offset) + ">" : p.text);
  const std::string page_break = "<break at " + std::to_string(html.find("<!-- Page")) + ">";
  const std::vector<std::string> expected = {
      "", "One & two", "", "", " a  b ", "", "", page_break, "after", "end &bogus; \xE2\x98\xBA"};
  EXPECT_EQ(shown, expected);
}

TEST(InlineHtml, TagsAndSuperscripts) {
  EXPECT_EQ(ReadInlineTag("<BR >"), InlineTag::kLineBreak);
  EXPECT_EQ(ReadInlineTag("<br/>"), InlineTag::kLineBreak);
  EXPECT_EQ(ReadInlineTag("<sup>"), InlineTag::kSuperscriptStart);
  EXPECT_EQ(ReadInlineTag("< /SUP>"), InlineTag::kSuperscriptEnd);
  EXPECT_EQ(ReadInlineTag("<span>"), InlineTag::kOther);
  struct Case {
    std::string raised, written;
  };
  for (const Case& c : {Case{"2", "\xFD"}, Case{"n", "\xFC"}, Case{"\x06" "2\x05", "\xFD"}, Case{"10", "^10"},
                        Case{"-3", "^-3"}, Case{"n+1", "^(n+1)"}, Case{"-", "^(-)"}, Case{"st", "st"},
                        Case{" ", " "}}) {
    EXPECT_EQ(WriteSuperscript(c.raised), c.written) << c.raised;
  }
}

TEST(DecodeEntity, NamedAndNumbered) {
  EXPECT_EQ(DecodeEntity("&amp;"), U'&');
  EXPECT_EQ(DecodeEntity("&eacute;"), U'\u00E9');
  EXPECT_EQ(DecodeEntity("&#233;"), U'\u00E9');
  EXPECT_EQ(DecodeEntity("&#x2014;"), U'\u2014');
  EXPECT_EQ(DecodeEntity("&#0;"), U'\uFFFD');
  for (const char* bad : {"&bogus;", "&#x110000;", "&#;", "&amp", "amp;", "&#12a;"})
    EXPECT_EQ(DecodeEntity(bad), 0u) << bad;
}

}  // namespace
}  // namespace bindery
