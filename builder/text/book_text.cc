#include "builder/text/book_text.h"

#include "book/book_image.h"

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

}  // namespace bindery
