#include "builder/markdown_text.h"

#include "book/book_image.h"
#include "builder/charset.h"
#include "platform/cp437.h"

namespace bindery {

char CloserOf(char open) {
  switch (open) {
    case kStrongOn: return kStrongOff;
    case kEmphasisOn: return kEmphasisOff;
    case kUnderlineOn: return kUnderlineOff;
    default: return 0;
  }
}

int VisibleWidth(std::string_view book_bytes) {
  int width = 0;
  for (char b : book_bytes) width += IsColourCode(uint8_t(b)) ? 0 : 1;
  return width;
}

std::string StripColourCodes(std::string_view book_bytes) {
  std::string out;
  for (char b : book_bytes) {
    if (!IsColourCode(uint8_t(b))) out.push_back(b);
  }
  return out;
}

bool AppendBookChar(char32_t c, TextUse use, std::string& out) {
  // Whitespace is the caller's business.
  if (c == '\t' || c == '\n' || c == '\r') {
    out.push_back(use == TextUse::kArt ? ' ' : char(c));
    return true;
  }
  // A run line gives no byte a meaning, so art may draw with every glyph of
  // the set, those of the control range too.
  if (use == TextUse::kArt) {
    if (std::optional<uint8_t> b = UnicodeToCp437(c)) {
      out.push_back(char(*b));
      return true;
    }
  }
  return AppendTextChar(c, out);
}

bool AppendBookText(std::string_view utf8, TextUse use, std::string& out, std::vector<TextIssue>* issues) {
  bool faithful = true;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t c;
    size_t length = DecodeUtf8(utf8, pos, c);
    if (length == 0) {
      length = 1;  // step over one byte of what is not UTF-8
      out.push_back('?');
      faithful = false;
      if (issues) issues->push_back(TextIssue{pos, TextProblem::kInvalidUtf8, uint8_t(utf8[pos])});
    } else if (!AppendBookChar(c, use, out)) {
      faithful = false;
      if (issues) issues->push_back(TextIssue{pos, TextProblem::kNoGlyph, c});
    }
    pos += length;
  }
  return faithful;
}

}  // namespace bindery
