// The line decoder and the run-element reader on damaged books: arbitrary
// stored lines, and a last line whose carriage return is missing at the very
// end of its block. Nothing may be read outside the blocks and no text may
// exceed 255 characters.
//
// Input: one flag byte (bit 0 dictionary on, bit 1 move the last line to the
// block's end without its carriage return, bits 2-7 the split line), then the
// stored lines separated by carriage returns.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/decoder.h"
#include "unicode/utf8.h"
#include "tests/test_support.h"

namespace {

constexpr size_t kMaxLines = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bindery;
  if (size == 0 || size > 60000) return 0;
  uint8_t flags = data[0];
  testing::RawBook raw;
  raw.dictionary_on = (flags & 1) != 0;
  raw.split_line = flags >> 2;
  raw.dictionary.resize(kDictionaryEntries);
  for (size_t k = 0; k < kDictionaryEntries; ++k) raw.dictionary[k] = std::string(1 + k % 6, char('a' + k % 26));
  std::string line;
  for (size_t i = 1; i < size && raw.lines.size() < kMaxLines; ++i) {
    if (data[i] == kLineEnd) {
      raw.lines.push_back(line);
      line.clear();
    } else {
      line.push_back(char(data[i]));
    }
  }
  raw.lines.push_back(line);
  Book book = raw.Build();

  int last = book.LineCount();
  if (flags & 2) {
    // Put the last line flush against its block's end, carriage return lost.
    LineBytes at = book.Line(last);
    int block = at.begin < book.Block(1) + kTextBlockSize ? 1 : 2;
    size_t len = line.size();
    if (len > 0 && len <= kTextBlockSize) {
      uint8_t* b = book.MutableBlock(block);
      std::copy(line.begin(), line.end(), b + kTextBlockSize - len);
      book.SetU16(hdr::kLineIndexBase + 2 * size_t(last), uint16_t(kTextBlockSize - len));
    }
  }

  std::string text;
  for (int n = 0; n <= last + 1; ++n) {
    for (bool keep : {false, true}) {
      LineKind kind = DecodeLine(book, n, keep, text);
      // At most a line's characters, each at most four bytes of UTF-8.
      if (text.size() > 4 * size_t(kMaxLineLength)) std::abort();
      if ((n < 1 || n > last) && (!text.empty() || IsRunLine(kind))) std::abort();
      // Run lines blank their control characters and the test dictionary
      // has none, so a dropped code never survives.
      if (!keep)
        for (char c : text)
          if (IsColourCode(uint8_t(c))) std::abort();
    }
    if (n < 1 || n > last) continue;
    LineBytes lb = book.Line(n);
    if (lb.begin < lb.limit && (*lb.begin == kAttributedRunStart || *lb.begin == kUnattributedRunStart)) {
      const uint8_t* p = lb.begin + 1;
      for (RunElement e; (e = ReadRunElement(p, lb.limit, *lb.begin == kAttributedRunStart, 7)).bytes != 0;)
        if (p > lb.limit || e.bytes > 9) std::abort();
    }
    // The walk and the decoded text agree on what the line holds: a
    // character per column (the text in UTF-8), but for the page break,
    // which the text keeps and the screen does not show.
    LineWalker walker(book, n);
    size_t columns = 0;
    for (LinePiece piece; walker.Next(piece);) {
      if (piece.Columns() < 0) std::abort();
      columns += size_t(piece.kind == LinePiece::kPageBreak ? 1 : piece.Columns());
    }
    DecodeLine(book, n, false, text);
    if (!IsValidUtf8(text)) std::abort();
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
      char32_t c = 0;
      i += DecodeUtf8(text, i, c);
      ++characters;
    }
    if (characters != std::min(columns, size_t(kMaxLineLength))) std::abort();
    if (walker.StoredSize() > size_t(lb.limit - lb.begin)) std::abort();
  }
  return 0;
}
