#include "book/line_walker.h"

#include <algorithm>

#include "unicode/cp437.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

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
  const uint8_t* end = utf8_ ? limit_ : std::find(p_, limit_, kLineEnd);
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
  piece.text = Cp437Utf8(e.ch);
  piece.attr = e.attr;
  piece.count = e.count;
  piece.more = !AtEnd(p_);
  return true;
}

size_t LineWalker::StoredSize() const {
  if (begin_ == nullptr) return 0;
  if (utf8_) return size_t(limit_ - begin_);
  return size_t(std::find(begin_, limit_, kLineEnd) - begin_);
}

void LineWalker::StartUnicode(std::string_view line) {
  utf8_ = true;
  begin_ = p_ = reinterpret_cast<const uint8_t*>(line.data());
  limit_ = begin_ + line.size();
  page_break_ = kUnicodePageBreak;
  if (line.empty()) return;
  unicode_kind_ = line[0];
  ++p_;
  if (unicode_kind_ == uline::kAttributedRun) kind_ = LineKind::kAttributedRun;
  if (unicode_kind_ == uline::kUnattributedRun) kind_ = LineKind::kUnattributedRun;
  if (uline::IsProse(unicode_kind_) && p_ < limit_) ++p_;  // the lead's length: the text holds the lead
  text_start_ = p_;
}

bool LineWalker::NextUnicode(LinePiece& piece) {
  piece.attr = 0;
  piece.count = 0;
  if (kind_ != LineKind::kPlain) {
    // attribute (attributed lines), a character in UTF-8, a count.
    if (p_ >= limit_) return false;
    if (kind_ == LineKind::kAttributedRun) piece.attr = *p_++;
    char32_t c = 0;
    const std::string_view rest(reinterpret_cast<const char*>(p_), size_t(limit_ - p_));
    const size_t n = rest.empty() ? 0 : DecodeUtf8(rest, 0, c);
    uint32_t count = 0;
    const uint8_t* q = p_ + n;
    if (n == 0 || !ReadVarint(q, limit_, count)) {
      p_ = limit_;  // an element cut short ends the line
      return false;
    }
    piece.kind = LinePiece::kRun;
    piece.text = rest.substr(0, n);
    piece.ch = 0;
    // No row is wider than this, whatever a damaged count says.
    piece.count = int(std::min<uint32_t>(count, uint32_t(kMaxUnicodeLineBytes)));
    p_ = q;
    piece.more = p_ < limit_;
    return true;
  }
  while (p_ < limit_) {
    const uint8_t c = *p_;
    if (c < 0x20) {
      ++p_;
      if (c == kTab) {
        piece.kind = LinePiece::kTabulation;
      } else if (IsColourCode(c)) {
        piece.kind = LinePiece::kColour;
      } else if (c == kUnicodePageBreak && p_ - 1 == text_start_) {
        piece.kind = LinePiece::kPageBreak;
      } else if (c == kFormFeed) {
        piece.kind = LinePiece::kText;
        piece.text = std::string_view(reinterpret_cast<const char*>(p_ - 1), 1);
        piece.columns = 1;
      } else {
        continue;  // the marks of where a line may break, and strays, take nothing
      }
      piece.ch = c;
      piece.more = p_ < limit_;
      return true;
    }
    const uint8_t* start = p_;
    while (++p_ < limit_ && *p_ >= 0x20) {
    }
    piece.kind = LinePiece::kText;
    piece.text = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
    piece.columns = count_columns_ ? TextWidth(piece.text) : 0;
    piece.more = p_ < limit_;
    return true;
  }
  return false;
}

}  // namespace bindery
