// The one reader of a stored line's bytes. A stored line is a run line (a
// picture: cells of a character and an attribute, repeated) or a plain line
// (text with colour codes, tabs and the page-break character; in the code
// page 437 layouts also a verbatim marker and dictionary bytes). FORMAT.md
// spells out the bytes of each layout. Everything that turns a stored line
// into something else walks it here: the decoded text, the screen row,
// `bindery text` and the statistics of `bindery info`, so that they agree on
// what a line holds.
//
// What a caller may rely on:
// - Text comes in the book's own character set: code page 437 bytes in the
//   classic and large layouts, UTF-8 in the Unicode one (utf8() says which);
//   a run element's character is given in UTF-8 in both.
// - In the code page 437 layouts the kind is decided by the first byte
//   alone: 0x1B or 0x00 make a run line; otherwise, with the dictionary on,
//   a first byte 0x01 is the verbatim marker and the line is plain text
//   whose bytes all stand for themselves. A Unicode line's first byte is
//   its kind (FORMAT.md), and its marks of where a line may break take no
//   column and come out as nothing.
// - Text comes out in runs: the plain bytes between two bytes of another
//   meaning, or the characters of one dictionary entry, so that a word is
//   drawn, cut and searched like any other text.
// - The walk never reads past the line's end or the end of the bytes the
//   book holds for it, however damaged the line.
#ifndef BINDERY_BOOK_LINE_WALKER_H_
#define BINDERY_BOOK_LINE_WALKER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "book/book_image.h"

namespace bindery {

enum class LineKind { kPlain, kAttributedRun, kUnattributedRun };

inline bool IsRunLine(LineKind k) { return k != LineKind::kPlain; }

inline constexpr int kTabColumns = 8;

// One thing a stored line holds.
struct LinePiece {
  enum Kind : uint8_t {
    kText,       // the characters of `text` (a form feed, 12, is drawn as a blank)
    kTabulation, // a tab: kTabColumns blank columns
    kColour,     // the colour code `ch`: no column
    kPageBreak,  // a printed page starts here: no column on the screen
    kRun,        // `count` cells of the character `text` in `attr` (a run line's element)
  };
  Kind kind = kText;
  std::string_view text;  // kText (never empty) and kRun: the character, in UTF-8 for a run
  uint8_t ch = 0;         // kColour: the code; kPageBreak: the page-break byte; kRun of a
                          // code page 437 book: the stored byte
  uint8_t attr = 0;       // kRun of an attributed run line (0 on an unattributed one)
  int count = 0;          // kRun: the cells
  int columns = 0;        // kText: the screen columns the text takes
  // True when more of the line follows this piece: another stored byte
  // before the line's end.
  bool more = false;

  // The screen columns the piece takes.
  int Columns() const {
    switch (kind) {
      case kText: return columns;
      case kTabulation: return kTabColumns;
      case kRun: return count;
      default: return 0;
    }
  }
};

// One element of a code page 437 run line, as stored: attribute (attributed
// lines only), character, count.
struct RunElement {
  uint8_t attr = 0;
  uint8_t ch = 0;
  uint8_t count = 0;
  int bytes = 0;  // stored bytes the element took (0 at the line end)
};

// Reads one element at p (inside a run line body) and advances p past it.
// At the carriage return (or the limit) nothing is read: bytes is 0, and so
// for an element the carriage return cuts short. An unattributed element
// gets normal_attr.
RunElement ReadRunElement(const uint8_t*& p, const uint8_t* limit, bool attributed, uint8_t normal_attr);

class LineWalker {
 public:
  // Stored line n of the book (its lines and the backdrop's); a number
  // outside them walks an empty plain line.
  LineWalker(const Book& book, int n) : dictionary_slots_(book.DictionarySlots()) {
    if (book.IsUnicode()) {
      StartUnicode(book.UnicodeLine(n));
      return;
    }
    const LineBytes line = book.Line(n);
    begin_ = p_ = line.begin;
    limit_ = line.limit;
    page_break_ = book.PageBreakChar();
    if (!AtEnd(p_) && (*p_ == kAttributedRunStart || *p_ == kUnattributedRunStart)) {
      kind_ = *p_ == kAttributedRunStart ? LineKind::kAttributedRun : LineKind::kUnattributedRun;
      ++p_;
      return;
    }
    dictionary_ = book.DictionaryOn();
    if (dictionary_ && !AtEnd(p_) && *p_ == kVerbatimMarker) {
      verbatim_ = true;
      dictionary_ = false;
      ++p_;
    }
  }

  LineKind kind() const { return kind_; }
  bool verbatim() const { return verbatim_; }
  // True in a Unicode book: text pieces are UTF-8, not code page 437.
  bool utf8() const { return utf8_; }
  // A Unicode line's kind byte (FORMAT.md), 0 in the other layouts.
  char unicode_kind() const { return unicode_kind_; }

  // Plain lines: steps over what only the menus read, the screen-only
  // marker and a program reference (ShownTextStart). Call it before Next.
  void SkipHiddenPrefix();
  // For a reader of the text alone (a search, a file): a Unicode text
  // piece's columns are left at 0 instead of measured, which walks every
  // grapheme of the line.
  void LeaveColumnsUncounted() { count_columns_ = false; }

  // The next piece; false at the end of the line.
  bool Next(LinePiece& piece) {
    if (utf8_) return NextUnicode(piece);
    while (!AtEnd(p_)) {
      if (kind_ != LineKind::kPlain) return NextElement(piece);
      const uint8_t c = *p_;
      if (dictionary_ && c >= kFirstDictionaryByte && c <= kLastDictionaryByte) {
        ++p_;
        piece.text = Book::DictionaryEntryAt(dictionary_slots_, c - kFirstDictionaryByte);
        if (piece.text.empty()) continue;  // a damaged entry stands for nothing
        piece.kind = LinePiece::kText;
        piece.columns = int(piece.text.size());
      } else if (c == kTab || IsColourCode(c) || c == page_break_) {
        ++p_;
        piece.ch = c;
        piece.kind = c == kTab ? LinePiece::kTabulation : IsColourCode(c) ? LinePiece::kColour : LinePiece::kPageBreak;
      } else {
        const uint8_t* start = p_;
        while (++p_ < limit_ && IsPlainCharacter(*p_)) {
        }
        piece.text = std::string_view(reinterpret_cast<const char*>(start), size_t(p_ - start));
        piece.kind = LinePiece::kText;
        piece.columns = int(piece.text.size());
      }
      piece.more = !AtEnd(p_);
      return true;
    }
    return false;
  }

  // The bytes the line is stored in, up to (not counting) its carriage
  // return, or to the end of what the book holds for it.
  size_t StoredSize() const;

 private:
  bool AtEnd(const uint8_t* q) const { return q >= limit_ || (!utf8_ && *q == kLineEnd); }
  // A byte that stands for itself, one column of text.
  bool IsPlainCharacter(uint8_t c) const {
    return c != kLineEnd && c != kTab && !IsColourCode(c) && c != page_break_ &&
           !(dictionary_ && c >= kFirstDictionaryByte && c <= kLastDictionaryByte);
  }
  bool NextElement(LinePiece& piece);
  void StartUnicode(std::string_view line);
  bool NextUnicode(LinePiece& piece);

  const uint8_t* dictionary_slots_ = nullptr;
  const uint8_t* begin_ = nullptr;
  const uint8_t* p_ = nullptr;
  const uint8_t* limit_ = nullptr;
  const uint8_t* text_start_ = nullptr;  // a Unicode line's first text byte
  LineKind kind_ = LineKind::kPlain;
  bool verbatim_ = false;
  bool count_columns_ = true;
  bool dictionary_ = false;
  bool utf8_ = false;
  char unicode_kind_ = 0;
  uint8_t page_break_ = 0;
};

}  // namespace bindery

#endif  // BINDERY_BOOK_LINE_WALKER_H_
