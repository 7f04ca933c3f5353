#include "book/decoder.h"

#include <algorithm>

#include "unicode/cp437.h"

namespace bindery {

namespace {

// The most a decoded Unicode line may hold: what its stored bytes can say
// and a run line's cells, with room to spare; a damaged line is cut there.
constexpr size_t kMaxDecodedUnicodeBytes = 4 * kMaxUnicodeLineBytes;

// Appends to the caller's string and stops quietly at the longest text a
// line may have (characters of a code page 437 book, bytes of a Unicode
// one), so a damaged line cannot grow it without end.
struct TextSink {
  std::string& out;
  size_t room;

  bool Full() const { return room == 0; }
  void Byte(char c) {
    if (room == 0) return;
    out.push_back(c);
    --room;
  }
  void Fill(std::string_view glyph, size_t n) {
    for (; n > 0 && room > 0; --n) {
      out += glyph;
      --room;
    }
  }
  // Text of a code page 437 book, a glyph for each byte but the form feed,
  // which keeps its meaning.
  void Cp437(std::string_view bytes) {
    const size_t n = std::min(bytes.size(), room);
    for (size_t from = 0; from < n;) {
      const size_t ff = std::min(bytes.find(char(kFormFeed), from), n);
      AppendCp437AsUtf8(out, bytes.substr(from, ff - from));
      if (ff < n) out.push_back(char(kFormFeed));
      from = ff + 1;
    }
    room -= n;
  }
  void Utf8(std::string_view text) {
    if (text.size() > room) {
      room = 0;
      return;
    }
    out += text;
    room -= text.size();
  }
};

}  // namespace

LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out) {
  out.clear();
  if (n < 1 || n > book.LineCount()) return LineKind::kPlain;

  LineWalker walker(book, n);
  walker.LeaveColumnsUncounted();  // the text is wanted, not where it stands
  const bool utf8 = walker.utf8();
  TextSink text{out, utf8 ? kMaxDecodedUnicodeBytes : size_t(kMaxLineLength)};
  for (LinePiece piece; !text.Full() && walker.Next(piece);) {
    switch (piece.kind) {
      case LinePiece::kRun:
        // Control characters of a picture would mean something else to
        // every consumer of the text (files, printers, search): blanks.
        text.Fill(!utf8 && piece.ch < 32 ? std::string_view(" ") : piece.text, size_t(piece.count));
        break;
      case LinePiece::kTabulation:
        text.Fill(" ", kTabColumns);
        break;
      case LinePiece::kColour:
        if (keep_codes) text.Byte(char(piece.ch));
        break;
      case LinePiece::kText:
        if (utf8)
          text.Utf8(piece.text);
        else
          text.Cp437(piece.text);
        break;
      case LinePiece::kPageBreak:
        text.Byte(char(kDecodedPageBreak));
        break;
    }
  }
  return walker.kind();
}

std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind) {
  std::string out;
  LineKind k = DecodeLine(book, n, keep_codes, out);
  if (kind) *kind = k;
  return out;
}

}  // namespace bindery
