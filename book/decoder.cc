#include "book/decoder.h"

#include <algorithm>
#include <cstring>

namespace bindery {

namespace {

// Fills a fixed buffer and stops quietly at the longest text a line may have,
// so a damaged line cannot grow the caller's string.
struct TextSink {
  static constexpr size_t kCapacity = kMaxLineLength;
  char buf[kCapacity];
  size_t size = 0;

  bool Full() const { return size == kCapacity; }
  void Put(char c) {
    if (size < kCapacity) buf[size++] = c;
  }
  void Fill(char c, size_t n) {
    n = std::min(n, kCapacity - size);
    std::memset(buf + size, c, n);
    size += n;
  }
  // Most pieces of text are one character (the blank between two
  // dictionary words): those are stored without a call.
  void Append(std::string_view s) {
    if (s.size() == 1) return Put(s[0]);
    const size_t n = std::min(s.size(), kCapacity - size);
    std::memcpy(buf + size, s.data(), n);
    size += n;
  }
};

}  // namespace

LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out) {
  out.clear();
  if (n < 1 || n > book.LineCount()) return LineKind::kPlain;

  LineWalker walker(book, n);
  TextSink text;
  for (LinePiece piece; !text.Full() && walker.Next(piece);) {
    switch (piece.kind) {
      case LinePiece::kRun:
        text.Fill(piece.ch < 32 ? ' ' : char(piece.ch), size_t(piece.count));
        break;
      case LinePiece::kTab:
        text.Fill(' ', kTabColumns);
        break;
      case LinePiece::kColour:
        if (keep_codes) text.Put(char(piece.ch));
        break;
      case LinePiece::kText:
        text.Append(piece.text);
        break;
      case LinePiece::kPageBreak:
        text.Put(char(piece.ch));
        break;
    }
  }
  out.assign(text.buf, text.size);
  return walker.kind();
}

std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind) {
  std::string out;
  LineKind k = DecodeLine(book, n, keep_codes, out);
  if (kind) *kind = k;
  return out;
}

}  // namespace bindery
