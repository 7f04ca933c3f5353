/*
 * Turns a UTF-8 line into code page 437 bytes one character at a time, and words the messages for
 * characters that cannot be stored. Each decoded character is first offered to the typographic
 * replacements, then to CharacterProblem, and only one that passes is looked up and appended.
 * Failures are collected with their column, so one pass over a line can report several.
 */
#include "builder/charset.h"

#include <cstdio>

#include "book/book_image.h"
#include "platform/cp437.h"

namespace bindery {

std::string CodePointName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  return code;
}

std::string DescribeCharacter(char32_t c) {
  std::string s = CodePointName(c);
  // Control characters get the code alone: 0x07 gives U+0007, while é gives U+00E9 'é'.
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    s += " '";
    AppendUtf8(s, c);
    s += "'";
  }
  return s;
}

std::string CharacterProblem(char32_t c) {
  // These two must return before the control character test below, which would refuse them.
  if (c == '\t' || c == '\f') return "";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
    return "control character " + DescribeCharacter(c) + " cannot be stored in a book";
  std::optional<uint8_t> b = UnicodeToCp437(c);
  if (!b) return "character " + DescribeCharacter(c) + " has no form in the book's character set";
  if (IsColourCode(*b))
    return "character " + DescribeCharacter(c) + " cannot be stored: its code switches the text colour";
  if (*b == kTab || *b == kFormFeed || *b == kLineEnd)
    return "character " + DescribeCharacter(c) + " cannot be stored: its code is a " +
           (*b == kTab ? "tab" : *b == kFormFeed ? "form feed" : "line end");
  return "";
}

bool Utf8LineToCp437(std::string_view line, std::string& out, std::vector<ConvertError>& errors) {
  out.clear();
  // The caller may pass errors from earlier lines, so only growth counts as failure here.
  size_t errors_before = errors.size();
  int column = 0;
  for (size_t i = 0; i < line.size();) {
    ++column;
    char32_t c = 0;
    size_t len = DecodeUtf8(line, i, c);
    if (len == 0) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "byte 0x%02X is not valid UTF-8 (the manuscript must be UTF-8 text)",
                    unsigned(uint8_t(line[i])));
      errors.push_back(ConvertError{column, msg});
      // A line in another encoding would give one message per byte: the
      // first names the problem well enough.
      return false;
    }
    i += len;
    if (const char* rep = TypographicReplacement(c)) {
      out += rep;
      continue;
    }
    std::string problem = CharacterProblem(c);
    if (!problem.empty()) {
      errors.push_back(ConvertError{column, problem});
      continue;
    }
    // For characters other than these two the lookup has a value, since CharacterProblem returned
    // "" only after finding one.
    out.push_back(c == '\t' ? char(kTab) : c == '\f' ? char(kFormFeed) : char(*UnicodeToCp437(c)));
  }
  return errors.size() == errors_before;
}

bool Utf8LineToCp437(std::string_view line, std::string& out, ConvertError& error) {
  std::vector<ConvertError> errors;
  if (Utf8LineToCp437(line, out, errors)) return true;
  // A false return means at least one error was added, so front() exists.
  error = errors.front();
  return false;
}

}  // namespace bindery
