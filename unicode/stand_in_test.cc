#include "unicode/stand_in.h"

#include <gtest/gtest.h>

#include <string>

#include "unicode/test_data.h"

namespace bindery {
namespace {

// A set that draws boxes in light and double lines only, as the PC's did.
bool AsciiAndBoxes(char32_t c) {
  return IsAsciiCharacter(c) || std::u32string_view(U"─│┌┐└┘├┤┬┴┼═║╔╗╚╝╠╣╦╩╬").find(c) != std::u32string_view::npos;
}

TEST(StandIn, TextInANarrowerSet) {
  struct Case {
    const char* text;
    const char* latin1;
    const char* ascii;
  };
  const Case cases[] = {
      // Letters: the set's own, else the base letter.
      {"Jagiełło", "Jagiello", "Jagiello"},
      {"São João", "São João", "Sao Joao"},
      {"À propos", "À propos", "A propos"},
      {"Ærø Œuvre", "Ærø OEuvre", "AEro OEuvre"},   // letters named as two
      {"București", "Bucuresti", "Bucuresti"},
      {"Işık", "Isik", "Isik"},
      {"Đakovo, Ħamrun", "Dakovo, Hamrun", "Dakovo, Hamrun"},
      {"Cafe\u0301", "Café", "Cafe"},                 // composed first
      {"ǘ", "ü", "u"},                                // the letter with fewer marks
      // Compatibility forms.
      {"ﬁne Ａ１\u2003…", "fine A1 ...", "fine A1 ..."},
      // Symbols.
      {"“quoted” ‘so’ — yes – no", "\"quoted\" 'so' -- yes - no", "\"quoted\" 'so' -- yes - no"},
      {"«Oui»", "«Oui»", "<<Oui>>"},
      {"\u2705 done \u27A1 next \u2192", "[x] done -> next ->", "[x] done -> next ->"},
      {"\u2022 item", "* item", "* item"},
      {"┏━┓", "+-+", "+-+"},
      // Invisible characters become nothing.
      {"a\uFE0Eb\uFE0Fc\u200Bd\u00ADe\u200Df", "abcd\u00ADef", "abcdef"},
      // The last resort: one "?" for each cluster.
      {"日本語", "???", "???"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", "?!", "?!"},
      {"Москва", "??????", "??????"},
      // Controls the set takes stay.
      {"a\tb\r\n", "a\tb\r\n", "a\tb\r\n"},
      {"\x1B[", "?[", "?["},
      {"\xFF", "?", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandInText(c.text, IsLatin1Character), c.latin1) << c.text;
    EXPECT_EQ(StandInText(c.text, IsAsciiCharacter), c.ascii) << c.text;
  }
}

// Box drawings take the nearest weight the set draws: heavy lines double,
// rounded and dashed ones plain, half lines whole.
TEST(StandIn, BoxDrawingsInTheSetsOwnWeights) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"━┃┏┓┗┛┣┫┳┻╋", "═║╔╗╚╝╠╣╦╩╬"},
      {"╭╮╰╯┄┆", "┌┐└┘─│"},
      {"╴╸╵", "─═│"},
      {"┍", "┌"},  // down light, right heavy: the light corner is nearer than the double
      {"═┼", "═┼"},
      {"╱", "?"},  // diagonals have no stand-in
  };
  for (const Case& c : cases) EXPECT_EQ(StandInText(c.text, AsciiAndBoxes), c.shown) << c.text;
}

TEST(StandIn, OneCharacter) {
  std::string out;
  AppendStandIn(out, U'ł', IsAsciiCharacter);
  AppendStandIn(out, U'☃', IsAsciiCharacter);
  AppendStandIn(out, U'\uFE0F', IsAsciiCharacter);
  AppendStandIn(out, U'\x07', IsAsciiCharacter);
  AppendStandIn(out, U'é', IsLatin1Character);
  EXPECT_EQ(out, "l??é");
}

}  // namespace
}  // namespace bindery
