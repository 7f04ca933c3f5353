#include "builder/charset.h"

#include <cstdio>

#include "book/book_image.h"
#include "platform/cp437.h"

namespace bindery {

const char* TypographicReplacement(char32_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
    case 0x00B4: case 0x02B9: case 0x02BC: case 0x02BB:
      return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
      return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2043: case 0x2212:
      return "-";
    case 0x2014: case 0x2015:
      return "--";
    case 0x2026:
      return "...";
    case 0x2024:
      return ".";
    case 0x2025:
      return "..";
    case 0x2039:
      return "<";
    case 0x203A:
      return ">";
    case 0x2044:
      return "/";
    case 0x02C6:
      return "^";
    // Ligatures are typesetting, not spelling.
    case 0x0153: return "oe";
    case 0x0152: return "OE";
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0xFB00: return "ff";
    case 0xFB01: return "fi";
    case 0xFB02: return "fl";
    case 0xFB03: return "ffi";
    case 0xFB04: return "ffl";
    case 0xFB05: case 0xFB06: return "st";
    case 0x02DC:
      return "~";
    // Marks of trade and copyright are typography too: licence texts carry
    // them, and their usual spelling-out reads the same.
    case 0x2122: return "(TM)";
    case 0x00A9: return "(C)";
    case 0x00AE: return "(R)";
    // Spaces of every width read as one ordinary space; the book's own
    // non-breaking space (byte 255) would look the same but break searches.
    case 0x00A0: case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004:
    case 0x2005: case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x202F: case 0x205F: case 0x3000:
      return " ";
    // Invisible characters: soft hyphen, zero-width spaces and joiners, a BOM
    // in the middle of the text.
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
      return "";
    default:
      return nullptr;
  }
}

std::string CodePointName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
  return code;
}

std::string DescribeCharacter(char32_t c) {
  std::string s = CodePointName(c);
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    s += " '";
    AppendUtf8(s, c);
    s += "'";
  }
  return s;
}

std::string CharacterProblem(char32_t c) {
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
    out.push_back(c == '\t' ? char(kTab) : c == '\f' ? char(kFormFeed) : char(*UnicodeToCp437(c)));
  }
  return errors.size() == errors_before;
}

bool Utf8LineToCp437(std::string_view line, std::string& out, ConvertError& error) {
  std::vector<ConvertError> errors;
  if (Utf8LineToCp437(line, out, errors)) return true;
  error = errors.front();
  return false;
}

}  // namespace bindery
