#include "builder/text/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bindery {
namespace {

// 'é' has a faithful form in both character sets, so a piece holding it is
// converted character by character, never as a run of ASCII.
constexpr std::string_view kLetter = "\xC3\xA9";

std::string LetterForm(BookEncoding encoding) {
  std::string out;
  EXPECT_EQ(AppendBookChar(U'\u00E9', TextUse::kPlainLine, encoding, out), CharForm::kFaithful);
  return out;
}

struct Converted {
  bool faithful = false;
  std::string out;
  std::vector<TextIssue> issues;
};

Converted Convert(std::string_view utf8, TextUse use, BookEncoding encoding) {
  Converted c;
  c.faithful = AppendBookText(utf8, use, encoding, c.out, &c.issues);
  return c;
}

const char* Name(TextUse use) { return use == TextUse::kArt ? "art" : "plain line"; }
const char* Name(BookEncoding e) { return e == BookEncoding::kUtf8 ? "UTF-8" : "code page 437"; }

// Every ASCII byte, alone and among the others, comes out of a piece that is
// all ASCII exactly as it comes out between two letters outside ASCII: the
// same bytes, the same verdict, the same issues at the same places.
TEST(AsciiText, ConvertsAsTheCharacterByCharacterPathDoes) {
  std::string printable;
  for (int b = 0x20; b < 0x7F; ++b) printable.push_back(char(b));
  std::vector<std::string> texts = {printable, printable + "\t\n\r" + printable, ""};
  for (int b = 0; b < 0x80; ++b) texts.push_back(std::string(1, char(b)));
  for (int b = 0; b < 0x80; ++b) texts.push_back("ab" + std::string(1, char(b)) + "cd");
  for (TextUse use : {TextUse::kPlainLine, TextUse::kArt}) {
    for (BookEncoding encoding : {BookEncoding::kCp437, BookEncoding::kUtf8}) {
      const std::string form = LetterForm(encoding);
      for (const std::string& text : texts) {
        SCOPED_TRACE(std::string(Name(use)) + ", " + Name(encoding) + ", text of " + std::to_string(text.size()) +
                     " bytes starting " + (text.empty() ? "-" : std::to_string(int(uint8_t(text[0])))));
        const Converted fast = Convert(text, use, encoding);
        const Converted slow = Convert(std::string(kLetter) + text + std::string(kLetter), use, encoding);
        ASSERT_GE(slow.out.size(), 2 * form.size());
        EXPECT_EQ(slow.out.substr(0, form.size()), form);
        EXPECT_EQ(slow.out.substr(slow.out.size() - form.size()), form);
        EXPECT_EQ(fast.out, slow.out.substr(form.size(), slow.out.size() - 2 * form.size()));
        EXPECT_EQ(fast.faithful, slow.faithful);
        ASSERT_EQ(fast.issues.size(), slow.issues.size());
        for (size_t i = 0; i < fast.issues.size(); ++i) {
          EXPECT_EQ(fast.issues[i].offset + kLetter.size(), slow.issues[i].offset);
          EXPECT_EQ(fast.issues[i].problem, slow.issues[i].problem);
          EXPECT_EQ(fast.issues[i].character, slow.issues[i].character);
        }
      }
    }
  }
}

// The same for a whole source line: a line of ASCII converts as it does
// between two letters outside ASCII, its errors one column to the left.
TEST(AsciiText, SourceLinesConvertAsTheCharacterByCharacterPathDoes) {
  std::vector<std::string> lines;
  std::string printable;
  for (int b = 0x20; b < 0x7F; ++b) printable.push_back(char(b));
  lines.push_back(printable + "\t\f" + printable);
  for (int b = 0; b < 0x80; ++b) lines.push_back("ab" + std::string(1, char(b)) + "cd");
  for (BookEncoding encoding : {BookEncoding::kCp437, BookEncoding::kUtf8}) {
    const std::string form = LetterForm(encoding);
    for (const std::string& line : lines) {
      SCOPED_TRACE(std::string(Name(encoding)) + ", line " + std::to_string(int(uint8_t(line[2]))));
      std::string fast, slow;
      std::vector<ConvertError> fast_errors, slow_errors;
      const bool fast_ok = Utf8LineToBook(line, encoding, fast, fast_errors);
      const bool slow_ok =
          Utf8LineToBook(std::string(kLetter) + line + std::string(kLetter), encoding, slow, slow_errors);
      EXPECT_EQ(fast_ok, slow_ok);
      ASSERT_GE(slow.size(), 2 * form.size());
      EXPECT_EQ(fast, slow.substr(form.size(), slow.size() - 2 * form.size()));
      ASSERT_EQ(fast_errors.size(), slow_errors.size());
      for (size_t i = 0; i < fast_errors.size(); ++i) {
        EXPECT_EQ(fast_errors[i].column + 1, slow_errors[i].column);
        EXPECT_EQ(fast_errors[i].character, slow_errors[i].character);
        EXPECT_EQ(fast_errors[i].invalid_utf8, slow_errors[i].invalid_utf8);
        EXPECT_EQ(fast_errors[i].stand_in, slow_errors[i].stand_in);
      }
    }
  }
}

}  // namespace
}  // namespace bindery
