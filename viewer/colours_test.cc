/*
 * Tests the colour schemes from the argument's text to the attributes on the screen. Some tests
 * call the colour functions directly on a TestReader; others press keys through HandleKey and read
 * the drawn cells back. They keep apart two things that are easily confused: the scheme number
 * stored in the book, which the prompt colour and Alt-C follow, and the colours in force, which an
 * argument can change without touching that number.
 */
#include "viewer/colours.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/key_loop.h"
#include "app/startup.h"
#include "tests/test_reader.h"
#include "viewer/navigation.h"

namespace bindery {
namespace {

using testing::RawBook;
using testing::TestReader;

TEST(ColourArgumentTest, Parsing) {
  struct Case {
    const char* arg;
    std::optional<int> scheme;
  };
  // A $ marks hexadecimal, so $12 is 18, the last scheme, and $13 is 19, one too many. A leading
  // blank or plus sign is accepted, a trailing blank is not.
  const std::vector<Case> cases = {
      {"0", 0},      {"18", 18},          {"19", std::nullopt}, {"-1", std::nullopt},
      {"256", std::nullopt}, {"abc", std::nullopt}, {"1234567", std::nullopt},  // cut to 123456
      {"$A", 10},    {"$a", 10},          {"+5", 5},            {" 7", 7},
      {"-0", 0},     {"0000012", 1},      // cut to 000001
      {"", std::nullopt}, {"$", std::nullopt}, {"+", std::nullopt}, {"7 ", std::nullopt},
      {"5x", std::nullopt}, {"$12", 18},  {"$13", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColourArgument(c.arg), c.scheme) << '"' << c.arg << '"';
}

// The display matters to ApplyScheme only for the built-in scheme, where monochrome gives all
// three emphases 0x0E.
TEST(ColourSchemeTest, SchemesOnColourAndMonochrome) {
  TestReader colour(RawBook{}.Build(), 25, true);
  TestReader mono(RawBook{}.Build(), 25, false);
  ApplyScheme(colour.r(), 0);
  ApplyScheme(mono.r(), 0);
  EXPECT_EQ(colour.r().colours.emphasis2, 0x0A);
  EXPECT_EQ(colour.r().colours.emphasis3, 0x0F);
  EXPECT_EQ(mono.r().colours.emphasis2, 0x0E);
  EXPECT_EQ(mono.r().colours.emphasis3, 0x0E);

  Reader& r = colour.r();
  // Scheme 1 is read from the book's header, so these values are the ones RawBook puts there by
  // default.
  ApplyScheme(r, 1);  // the book's own
  EXPECT_EQ(r.colours.bar, 0x80);
  EXPECT_EQ(r.colours.normal, 0x07);
  EXPECT_EQ(r.colours.emphasis1, 0x0C);
  EXPECT_EQ(r.colours.emphasis2, 0x0A);
  EXPECT_EQ(r.colours.emphasis3, 0x0E);
  ApplyScheme(r, 10);
  EXPECT_EQ((std::vector<int>{r.colours.normal, r.colours.emphasis1, r.colours.emphasis2, r.colours.emphasis3,
                              r.colours.bar}),
            (std::vector<int>{0x1F, 0x1E, 0x1A, 0x1C, 0x90}));
  ApplyScheme(r, 18);
  EXPECT_EQ(r.colours.normal, 0xF0);
  EXPECT_EQ(r.colours.emphasis3, 0xF2);
  // min(200, 18) - 2 is 16, the last row of the table.
  ApplyScheme(r, 200);  // out of range: the last scheme
  EXPECT_EQ(r.colours.normal, 0xF0);
  // Other schemes on monochrome are as on colour.
  ApplyScheme(mono.r(), 5);
  EXPECT_EQ(mono.r().colours.bar, 0x4F);
}

// ApplyScheme is not called here: the prompt depends on the stored number and the display, not on
// the text colours in force.
TEST(ColourSchemeTest, PromptAttrFollowsTheSchemeNumber) {
  for (int n = 0; n <= 18; ++n) {
    RawBook rb;
    rb.scheme = n;
    TestReader t(rb.Build());
    ChoosePromptAttr(t.r());
    EXPECT_EQ(t.r().colours.prompt, (n == 4 || n == 7) ? 0x0F : 0x1F) << n;
  }
  RawBook rb;
  // Scheme 3 would give 0x1F on a colour display, so 0x0F below can only come from the monochrome
  // rule.
  rb.scheme = 3;
  TestReader mono(rb.Build(), 25, false);
  ChoosePromptAttr(mono.r());
  EXPECT_EQ(mono.r().colours.prompt, 0x0F);
}

TEST(ColourSchemeTest, AltCStepsFromTheSchemeNumberNotTheArgument) {
  RawBook rb;
  rb.lines = testing::NumberedLines(30);
  TestReader t(rb.Build());
  Session& r = t.r();
  // The argument's scheme 4 sets the bar to 0x1E but leaves the stored number at 0, so the first
  // Alt-C goes to 1, not 5.
  r.colours.argument_scheme = 4;
  ApplyStartupColours(r);
  EXPECT_EQ(r.colours.bar, 0x1E);
  EXPECT_EQ(r.book.SchemeNumber(), 0);
  HandleKey(r, Alt('c'));
  EXPECT_EQ(r.book.SchemeNumber(), 1);
  EXPECT_EQ(r.colours.bar, 0x80);
  EXPECT_EQ(t.Attr(1, 1), 0x80);   // bars redrawn
  EXPECT_EQ(t.Attr(40, 25), 0x80);
  // Seventeen more presses lead from 1 to 18; the one after them wraps to 0.
  for (int i = 2; i <= 18; ++i) HandleKey(r, Alt('c'));
  EXPECT_EQ(r.book.SchemeNumber(), 18);
  EXPECT_EQ(t.Attr(20, 5), 0xF0);  // the text too
  HandleKey(r, Alt('c'));
  EXPECT_EQ(r.book.SchemeNumber(), 0);
  EXPECT_EQ(t.Attr(20, 5), 0x07);

  // Beyond 18 (an edited ConfigFile) the key goes to 0.
  r.book.SetSchemeNumber(40);
  HandleKey(r, Alt('c'));
  EXPECT_EQ(r.book.SchemeNumber(), 0);
}

TEST(ColourSchemeTest, AMarkedBlockStandsOutInEveryScheme) {
  // The book's own scheme has light grey text background, so marking starts
  // in grey on black; the schemes after it have black backgrounds again.
  RawBook rb;
  rb.lines = testing::NumberedLines(30);
  rb.scheme = 1;
  TestReader t(rb.Build());
  Session& r = t.r();
  // 0x71 shares its background with the usual mark, 0x70, which forces ChooseMarkAttr to 0x07.
  r.book.SetU8(hdr::kCustomNormal, 0x71);
  Startup(r, {});
  HandleKey(r, Char('B'));  // marks the bottom line, on row 24
  // Nineteen presses go from 1 up to 18, then to 0 and back to 1, so the mark must also change
  // back when the grey background returns.
  for (int press = 0; press <= 19; ++press) {
    if (press > 0) HandleKey(r, Alt('c'));
    // Row 2 is unmarked text and row 24 the marked line; only the background halves are compared
    // below.
    const uint8_t text = t.Attr(9, 2), marked = t.Attr(9, 24);
    EXPECT_EQ(text, r.colours.normal) << "scheme " << int(r.book.SchemeNumber());
    EXPECT_NE(marked & 0xF0, text & 0xF0) << "scheme " << int(r.book.SchemeNumber());
  }
}

// The key returns before it stores a number, so the book keeps its scheme 3.
TEST(ColourSchemeTest, AltCDoesNothingOnMonochrome) {
  RawBook rb;
  rb.scheme = 3;
  TestReader t(rb.Build(), 25, false);
  HandleKey(t.r(), Alt('c'));
  EXPECT_EQ(t.r().book.SchemeNumber(), 3);
}

}  // namespace
}  // namespace bindery
