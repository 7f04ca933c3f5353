#include "builder/text/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/unicode_image.h"
#include "unicode/grapheme.h"

namespace bindery {
namespace {

using Joint = FilledLine::Joint;
constexpr BookEncoding kUtf8 = BookEncoding::kUtf8;

std::vector<std::string> Texts(const std::vector<FilledLine>& lines) {
  std::vector<std::string> out;
  for (const FilledLine& l : lines) out.push_back(l.text);
  return out;
}

std::vector<Joint> Joints(const std::vector<FilledLine>& lines) {
  std::vector<Joint> out;
  for (const FilledLine& l : lines) out.push_back(l.joint);
  return out;
}

// The first and the last character of text.
std::string FirstOf(const std::string& s) { return s.substr(0, NextGraphemeBoundary(s, 0)); }
std::string LastOf(const std::string& s) {
  size_t last = 0;
  for (size_t i = 0; i < s.size(); i = NextGraphemeBoundary(s, i)) last = i;
  return s.substr(last);
}

// Chinese and Japanese break between any two characters, but never before
// closing punctuation (。、」）) nor after opening punctuation (「（); mixed
// with Latin words, every line stays within the width in columns.
TEST(FillUnicode, IdeographsBreakAnywhereButBesidePunctuation) {
  const std::string text =
      "「吾輩は猫である。」名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い所で泣いていた事だけは"
      "記憶している（たしか）。Mixed with English words, 中文的句子也在这里，一直到行尾。";
  for (int width : {9, 10, 17, 24, 31}) {
    SCOPED_TRACE(width);
    const std::vector<FilledLine> lines = FillUnicode(text, width, width, false);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i].text;
      EXPECT_LE(VisibleWidth(l, kUtf8), width) << l;
      if (i > 0) {
        for (const char* closing : {"。", "、", "」", "）", "，"}) EXPECT_NE(FirstOf(l), closing) << l;
        joined += lines[i].joint == Joint::kBlank ? " " : "";
      }
      if (i + 1 < lines.size()) {
        for (const char* opening : {"「", "（"}) EXPECT_NE(LastOf(l), opening) << l;
      }
      joined += l;
    }
    // Nothing is lost or added: the joints say how the lines go together.
    EXPECT_EQ(joined, text);
  }
}

// U+FFFF, which the line-breaking library takes for the end of the text.
TEST(FillUnicode, TheLastCodePointOfThePlaneIsText) {
  const std::string text = "one \xEF\xBF\xBF two three \xEF\xBF\xBF\xEF\xBF\xBF four";
  std::string joined;
  for (const FilledLine& line : FillUnicode(text, 5, 5, false))
    joined += (line.joint == Joint::kBlank ? " " : "") + line.text;
  EXPECT_EQ(joined, text);
}

// Flags (pairs of regional indicators) anywhere in a line: the line-breaking
// library would abort on them; they break like emoji and are never split.
TEST(FillUnicode, FlagsBreakAsEmojiAndStayWhole) {
  const std::string de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", fr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  const std::string text = "Flags " + de + fr + " and " + de + ", " + fr + de + fr + " end";
  for (int width : {2, 4, 7, 12}) {
    SCOPED_TRACE(width);
    std::string joined;
    for (const FilledLine& line : FillUnicode(text, width, width, false)) {
      // Every flag on the line is whole: its indicators come in pairs.
      size_t halves = 0;
      for (size_t at = line.text.find("\xF0\x9F\x87"); at != std::string::npos; at = line.text.find("\xF0\x9F\x87", at + 1))
        ++halves;
      EXPECT_EQ(halves % 2, 0u) << line.text;
      joined += (line.joint == Joint::kBlank ? " " : "") + line.text;
    }
    EXPECT_EQ(joined, text);
  }
}

// A blank the break takes is gone; a break after a hyphen or between
// ideographs takes nothing; a forced line break starts afresh.
TEST(FillUnicode, EachLineSaysHowItJoinsTheOneBefore) {
  const std::vector<FilledLine> lines = FillUnicode("a well-known tale\nof 日本", 7, 7, false);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"a well-", "known", "tale", "of 日本"}));
  EXPECT_EQ(Joints(lines), (std::vector<Joint>{Joint::kStart, Joint::kNone, Joint::kBlank, Joint::kStart}));
  // The first line may have another width than the rest.
  EXPECT_EQ(Texts(FillUnicode("one two three four", 3, 12, false)),
            (std::vector<std::string>{"one", "two three", "four"}));
}

// Inside a line, the marks say where it may break beyond its blanks, and at
// which blanks it may not: enough for a reader to fill it again.
TEST(FillUnicode, MarksTheBreaksThatAreNotAtBlanks) {
  const std::string pb(1, char(kBreakHere)), nb(1, char(kNoBreakAtBlank));
  EXPECT_EQ(Texts(FillUnicode("a well-known 日本語", 40, 40, true)),
            (std::vector<std::string>{"a well-" + pb + "known 日" + pb + "本" + pb + "語"}));
  // French sets a blank before "!" where no line may break.
  EXPECT_EQ(Texts(FillUnicode("Bonjour ! dit-il", 40, 40, true)),
            (std::vector<std::string>{"Bonjour " + nb + "! dit-" + pb + "il"}));
  EXPECT_EQ(Texts(FillUnicode("Bonjour ! dit-il", 40, 40, false)), (std::vector<std::string>{"Bonjour ! dit-il"}));
}

// A word longer than the line is cut between characters, never inside one
// (a letter and its accent, an emoji sequence); an address is not cut unless
// asked; emphasis open at a break closes there and opens again.
TEST(FillUnicode, CutsBetweenCharactersAndKeepsEmphasisClosed) {
  const std::string accented = "e\xCC\x81";                    // e and a combining acute
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // two emoji joined
  std::string word;
  for (int k = 0; k < 3; ++k) word += accented + family;
  const std::vector<FilledLine> cut = FillUnicode(word, 4, 4, false);
  ASSERT_GT(cut.size(), 1u);
  std::string joined;
  for (const FilledLine& l : cut) {
    EXPECT_LE(VisibleWidth(l.text, kUtf8), 4);
    EXPECT_TRUE(FirstOf(l.text) == accented || FirstOf(l.text) == family) << l.text;
    EXPECT_TRUE(LastOf(l.text) == accented || LastOf(l.text) == family) << l.text;
    EXPECT_EQ(l.joint, &l == &cut.front() ? Joint::kStart : Joint::kNone);
    joined += l.text;
  }
  EXPECT_EQ(joined, word);
  EXPECT_EQ(Texts(FillUnicode("see https://example.org/a-very-long-path", 10, 10, false)),
            (std::vector<std::string>{"see", "https://example.org/a-very-long-path"}));
  const std::string on(1, kStrongOn), off(1, kStrongOff);
  EXPECT_EQ(Texts(FillUnicode(on + "bold 太字" + off, 5, 5, false)),
            (std::vector<std::string>{on + "bold" + off, on + "太字" + off}));
}

// Columns are display columns: wide characters take two, combining marks
// and codes none.
TEST(VisibleWidth, CountsDisplayColumns) {
  EXPECT_EQ(VisibleWidth("abc", kUtf8), 3);
  EXPECT_EQ(VisibleWidth("日本語", kUtf8), 6);
  EXPECT_EQ(VisibleWidth("Cafe\xCC\x81", kUtf8), 4);
  EXPECT_EQ(VisibleWidth("\x06" "b\x05\x1F" "c\x1E", kUtf8), 2);
  EXPECT_EQ(VisibleWidth("\xE2\x9C\x85", kUtf8), 2);
  EXPECT_EQ(VisibleWidth("\xE2\x94\x82 ", kUtf8), 2);
  EXPECT_EQ(VisibleWidth("\xB3 ", BookEncoding::kCp437), 2);
}

// Names too long for their place are cut at a word, measured in columns.
TEST(CutAtWord, CutsAtAWordByColumns) {
  EXPECT_EQ(CutAtWord("Personnalisation de l'interface", 24, kUtf8), "Personnalisation de");
  EXPECT_EQ(CutAtWord("日本語の本の題名です", 8, kUtf8), "日本語の");
  EXPECT_EQ(CutAtWord("short", 8, kUtf8), "short");
  EXPECT_EQ(CutAtWord("one two, three", 9, BookEncoding::kCp437), "one two");
}

}  // namespace
}  // namespace bindery
