/*
 * Checks inline tags, superscripts in both encodings and entities against fixed pairs of input and
 * result. The loops use EXPECT and print the input, so one failing row does not hide the rest.
 */
#include "builder/readers/html/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bindery {
namespace {

TEST(InlineHtml, TagsAndSuperscripts) {
  EXPECT_EQ(ReadInlineTag("<BR >"), InlineTag::kLineBreak);
  EXPECT_EQ(ReadInlineTag("<br/>"), InlineTag::kLineBreak);
  EXPECT_EQ(ReadInlineTag("<sup>"), InlineTag::kSuperscriptStart);
  EXPECT_EQ(ReadInlineTag("< /SUP>"), InlineTag::kSuperscriptEnd);
  EXPECT_EQ(ReadInlineTag("<span>"), InlineTag::kOther);
  struct Case {
    std::string raised, written;
  };
  // The literal is split after \x06 because a hex escape would take the 2 as another digit. The
  // marks around the 2 are absent from the expected byte.
  for (const Case& c : {Case{"2", "\xFD"}, Case{"n", "\xFC"}, Case{"\x06" "2\x05", "\xFD"}, Case{"10", "^10"},
                        Case{"-3", "^-3"}, Case{"n+1", "^(n+1)"}, Case{"-", "^(-)"}, Case{"st", "st"},
                        Case{" ", " "}}) {
    EXPECT_EQ(WriteSuperscript(c.raised, BookEncoding::kCp437), c.written) << c.raised;
  }
  // Unicode has raised forms of a power's characters; a word stays a word.
  for (const Case& c : {Case{"2", "\u00B2"}, Case{"10", "\u00B9\u2070"}, Case{"n+1", "\u207F\u207A\u00B9"},
                        Case{"-3", "\u207B\u00B3"}, Case{"i", "i"}, Case{"st", "st"}, Case{"x2", "^(x2)"}}) {
    EXPECT_EQ(WriteSuperscript(c.raised, BookEncoding::kUtf8), c.written) << c.raised;
  }
}

TEST(DecodeEntity, NamedAndNumbered) {
  EXPECT_EQ(DecodeEntity("&amp;"), U'&');
  EXPECT_EQ(DecodeEntity("&eacute;"), U'\u00E9');
  EXPECT_EQ(DecodeEntity("&#233;"), U'\u00E9');
  EXPECT_EQ(DecodeEntity("&#x2014;"), U'\u2014');
  EXPECT_EQ(DecodeEntity("&#0;"), U'\uFFFD');
  // In turn: an unknown name, a value past U+10FFFF, no digits, no semicolon, no ampersand, and a
  // letter after decimal digits.
  for (const char* bad : {"&bogus;", "&#x110000;", "&#;", "&amp", "amp;", "&#12a;"})
    EXPECT_EQ(DecodeEntity(bad), 0u) << bad;
}

}  // namespace
}  // namespace bindery
