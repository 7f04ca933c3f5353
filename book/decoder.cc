#include "book/decoder.h"

#include <algorithm>
#include <cstring>

namespace bindery {

namespace {

// One value of a run line: a raw byte, or the escape 0x00 0x00 d that stands
// for the bytes the bind step never writes raw (tab, line feed, carriage
// return, end-of-file and escape), so that a raw 0x0D always ends the line.
// Returns false when no complete value lies before the carriage return or
// the block's end; p is then left where it was.
bool ReadRunValue(const uint8_t*& p, const uint8_t* limit, uint8_t& value) {
  if (p >= limit || *p == kLineEnd) return false;
  if (*p == 0x00 && limit - p >= 2 && p[1] == 0x00) {
    if (limit - p < 3) return false;
    switch (p[2]) {
      case '1': value = 9; break;
      case '2': value = 10; break;
      case '3': value = 13; break;
      case '4': value = 26; break;
      case '5': value = 27; break;
      default: value = 0; break;
    }
    p += 3;
    return true;
  }
  value = *p++;
  return true;
}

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
  void Append(std::string_view s) {
    size_t n = std::min(s.size(), kCapacity - size);
    std::memcpy(buf + size, s.data(), n);
    size += n;
  }
};

constexpr size_t kTabColumns = 8;

}  // namespace

RunElement ReadRunElement(const uint8_t*& p, const uint8_t* limit, bool attributed, uint8_t normal_attr) {
  RunElement e;
  const uint8_t* q = p;
  uint8_t attr = normal_attr;
  if (attributed && !ReadRunValue(q, limit, attr)) return e;
  uint8_t ch = 0;
  uint8_t count = 0;
  // An element cut short by the carriage return is not drawn: a sound book
  // never has one, and half an element has no meaning.
  if (!ReadRunValue(q, limit, ch) || !ReadRunValue(q, limit, count)) return e;
  e.attr = attr;
  e.ch = ch;
  e.count = count;
  e.bytes = int(q - p);
  p = q;
  return e;
}

LineKind DecodeLine(const Book& book, int n, bool keep_codes, std::string& out) {
  out.clear();
  if (n < 1 || n > book.LineCount()) return LineKind::kPlain;

  LineBytes line = book.Line(n);
  const uint8_t* p = line.begin;
  const uint8_t* limit = line.limit;
  TextSink text;

  if (p < limit && (*p == kAttributedRunStart || *p == kUnattributedRunStart)) {
    LineKind kind = *p == kAttributedRunStart ? LineKind::kAttributedRun : LineKind::kUnattributedRun;
    bool attributed = kind == LineKind::kAttributedRun;
    ++p;
    while (!text.Full()) {
      RunElement e = ReadRunElement(p, limit, attributed, 0);
      if (e.bytes == 0) break;
      // Control characters would mean something else to every consumer of
      // the text (files, printers, search), so they read as blanks.
      text.Fill(e.ch < 32 ? ' ' : char(e.ch), e.count);
    }
    out.assign(text.buf, text.size);
    return kind;
  }

  bool dictionary = book.DictionaryOn();
  if (dictionary && p < limit && *p == kVerbatimMarker) {
    dictionary = false;
    ++p;
  }
  for (; p < limit && *p != kLineEnd && !text.Full(); ++p) {
    uint8_t c = *p;
    if (c == kTab) {
      text.Fill(' ', kTabColumns);
    } else if (dictionary && c >= kFirstDictionaryByte && c <= kLastDictionaryByte) {
      text.Append(book.DictionaryEntry(c - kFirstDictionaryByte));
    } else if (keep_codes || !IsColourCode(c)) {
      text.Put(char(c));
    }
  }
  out.assign(text.buf, text.size);
  return LineKind::kPlain;
}

std::string DecodeLine(const Book& book, int n, bool keep_codes, LineKind* kind) {
  std::string out;
  LineKind k = DecodeLine(book, n, keep_codes, out);
  if (kind) *kind = k;
  return out;
}

int ColumnWidth(const Book& book, uint8_t b, bool verbatim) {
  if (b == kLineEnd) return 0;
  if (b == kTab) return int(kTabColumns);
  if (IsColourCode(b)) return 0;
  if (b == kFormFeed) return 1;
  // The dictionary is tested before the page-break character, in the same
  // order as DecodeLine, so that the screen and the text never disagree.
  if (!verbatim && book.DictionaryOn() && b >= kFirstDictionaryByte && b <= kLastDictionaryByte)
    return int(book.DictionaryEntry(b - kFirstDictionaryByte).size());
  if (b == book.PageBreakChar()) return 0;
  return 1;
}

}  // namespace bindery
