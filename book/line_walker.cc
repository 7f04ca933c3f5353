#include "book/line_walker.h"

#include <algorithm>

namespace bindery {

namespace {

// One value of a run line: a raw byte, or the escape 0x00 0x00 d that stands
// for the bytes the bind step never writes raw (tab, line feed, carriage
// return, end-of-file and escape), so that a raw 0x0D always ends the line.
// Returns false when no complete value lies before the carriage return or
// the limit; p is then left where it was.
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

void LineWalker::SkipHiddenPrefix() {
  if (kind_ != LineKind::kPlain) return;
  const uint8_t* end = std::find(p_, limit_, kLineEnd);
  p_ += ShownTextStart(std::string_view(reinterpret_cast<const char*>(p_), size_t(end - p_)));
}

bool LineWalker::NextElement(LinePiece& piece) {
  const RunElement e = ReadRunElement(p_, limit_, kind_ == LineKind::kAttributedRun, 0);
  if (e.bytes == 0) {
    p_ = limit_;  // an element cut short ends the line
    return false;
  }
  piece.kind = LinePiece::kRun;
  piece.ch = e.ch;
  piece.attr = e.attr;
  piece.count = e.count;
  piece.more = !AtEnd(p_);
  return true;
}

size_t LineWalker::StoredSize() const {
  if (begin_ == nullptr) return 0;
  return size_t(std::find(begin_, limit_, kLineEnd) - begin_);
}

}  // namespace bindery
