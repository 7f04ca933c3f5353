#include "unicode/search_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "unicode/case_fold.h"
#include "unicode/normalize.h"
#include "unicode/test_data.h"
#include "unicode/utf8.h"
#include "unicode_tables.h"

namespace bindery {
namespace {

using testing::Hex;

std::string Fold(std::string_view text, Accents accents) {
  std::string out;
  FoldForSearch(text, accents, out);
  return out;
}

// How a search decides: the query's accents say whether the book's count.
bool Finds(std::string_view query, std::string_view text) {
  const Accents accents = HasAccents(query) ? Accents::kMatch : Accents::kIgnore;
  return Fold(text, accents).find(Fold(query, accents)) != std::string::npos;
}

TEST(SearchFold, QueriesFindWhatAReaderExpects) {
  struct Case {
    const char* query;
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"Jagiello", "Zygmunt Jagiełło", true},      // a stroke is an accent
      {"jagiello", "JAGIEŁŁO", true},
      {"cafe", "un café noir", true},               // typed without accents: found with them
      {"cafe", "un cafe noir", true},
      {"café", "un CAFÉ noir", true},               // typed with accents: they must match
      {"café", "un cafe noir", false},
      {"café", "un Cafe\u0301 noir", true},         // decomposed in the book
      {"cafe\u0301", "un café noir", true},         // decomposed in the query
      {"cafè", "un café noir", false},
      {"Strasse", "Straße", true},                  // full case folding
      {"STRASSE", "straße", true},
      {"οδος", "ΟΔΟΣ", true},                       // final sigma
      {"Ærø", "ÆRØ", true},                         // with accents, exactly
      {"aero", "Ærø", false},                       // æ is a letter, not a and e
      {"aro", "Ærø", false},
      {"ærø", "ærø", true},
      {"aerø", "Ærø", false},
      {"ærø", "Æro", false},
      {"aero", "Aero", true},
      {"oresund", "Øresund", true},
      {"dakovo", "Đakovo", true},
      {"istanbul", "İSTANBUL", true},
      {"isik", "ışık", true},
      {"hmm", "ħmm", true},
      {"sao joao", "São João", true},
      {"softhyphen", "soft\u00ADhyphen", true},     // invisible characters do not count
      {"한국", "\u1112\u1161\u11AB\u1100\u116E\u11A8", true},  // Hangul, composed and not
      {"日本", "日本語", true},
      {"日本", "本日", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Finds(c.query, c.text), c.found) << c.query << " in " << c.text;
}

TEST(SearchFold, Forms) {
  struct Case {
    const char* text;
    const char* match;   // accents kept
    const char* ignore;  // accents removed
  };
  const Case cases[] = {
      {"Café", "café", "cafe"},
      {"Cafe\u0301", "café", "cafe"},
      {"Jagiełło", "jagiełło", "jagiello"},
      {"ÅNGSTRÖM \u212B", "ångström å", "angstrom a"},
      {"ǰ", "ǰ", "j"},                              // folds to j + caron, which composes again
      {"ﬁne", "fine", "fine"},
      {"\xFF", "\uFFFD", "\uFFFD"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Fold(c.text, Accents::kMatch)), Hex(c.match)) << c.text;
    EXPECT_EQ(Hex(Fold(c.text, Accents::kIgnore)), Hex(c.ignore)) << c.text;
  }
  EXPECT_TRUE(HasAccents("café"));
  EXPECT_TRUE(HasAccents("Łódź"));
  EXPECT_FALSE(HasAccents("CAFE"));
  EXPECT_FALSE(HasAccents("Straße"));
  EXPECT_FALSE(HasAccents("日本語"));
}

// A hit in the folded text maps back to whole characters of the original,
// its combining marks and every byte of a character that folded to more.
TEST(SearchFold, HitsMapBackToTheCharactersTheyCover) {
  struct Case {
    const char* text;
    Accents accents;
    const char* query;
    size_t begin, end;  // in the original
  };
  const Case cases[] = {
      {"un café noir", Accents::kIgnore, "cafe", 3, 8},
      {"un Cafe\u0301 noir", Accents::kIgnore, "cafe", 3, 9},   // the mark comes with the e
      {"un Cafe\u0301 noir", Accents::kMatch, "café", 3, 9},
      {"un Cafe\u0301 noir", Accents::kIgnore, "e", 6, 9},
      {"Straße", Accents::kMatch, "ss", 4, 6},
      {"Straße", Accents::kMatch, "s", 0, 1},
      {"Straße", Accents::kMatch, "se", 4, 7},                 // half of ß: all of it
      {"日本語", Accents::kMatch, "語", 6, 9},
      {"soft\u00ADhyphen", Accents::kIgnore, "th", 3, 7},      // the soft hyphen between
  };
  for (const Case& c : cases) {
    FoldedText folded;
    FoldForSearch(c.text, c.accents, folded);
    ASSERT_EQ(folded.source.size(), folded.text.size() + 1);
    EXPECT_EQ(folded.source.back(), std::string_view(c.text).size());
    for (size_t k = 1; k < folded.source.size(); ++k) ASSERT_LE(folded.source[k - 1], folded.source[k]) << c.text;
    EXPECT_EQ(folded.text, Fold(c.text, c.accents));
    const std::string query = Fold(c.query, c.accents);
    const size_t at = folded.text.find(query);
    ASSERT_NE(at, std::string::npos) << c.query << " in " << c.text;
    const SourceSpan span = OriginalSpan(folded, at, at + query.size());
    EXPECT_EQ(span.begin, c.begin) << c.query << " in " << c.text;
    EXPECT_EQ(span.end, c.end) << c.query << " in " << c.text;
  }
}

// The folding with accents kept is canonical caseless matching: the same as
// composing the case-folded canonical decomposition, the invisible
// characters left out. Checked on every sequence of the normalisation test.
TEST(SearchFold, IsCanonicalCaselessMatching) {
  auto visible = [](const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      char32_t c = 0;
      i += DecodeUtf8(text, i, c);
      if (!(ucd::PropsOf(c).flags & ucd::kDefaultIgnorable)) AppendUtf8(out, c);
    }
    return out;
  };
  const std::vector<std::string> lines = testing::ReadUnicodeTestFile(BINDERY_NORMALIZATION_TEST);
  for (const std::string& raw : lines) {
    if (raw.empty() || raw[0] == '#' || raw[0] == '@') continue;
    const std::string source = testing::Utf8OfHex(raw.substr(0, raw.find(';')));
    // Alone, and between letters that it may compose with.
    for (const std::string& text : {source, "x" + source + "x", "\u1100" + source + "\u11A8"}) {
      ASSERT_EQ(Hex(Fold(text, Accents::kMatch)), Hex(ToNfc(visible(CaseFold(ToNfd(text)))))) << raw;
    }
  }
}

// Each character folds through the tables on its own, and in the slow path
// where its neighbours make it compose: both give the same. (A combining
// grapheme joiner after it, which folds to nothing, sends it down the slow
// path.)
TEST(SearchFold, TableAndComposedPathAgreeOnEveryCharacter) {
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string alone;
    AppendUtf8(alone, c);
    for (Accents accents : {Accents::kMatch, Accents::kIgnore}) {
      ASSERT_EQ(Hex(Fold(alone, accents)), Hex(Fold(alone + "\u034F", accents)))
          << std::hex << unsigned(c) << (accents == Accents::kMatch ? " kept" : " removed");
    }
  }
}

}  // namespace
}  // namespace bindery
