#include "viewer/text_fit.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/console.h"

namespace bindery {

namespace {

// Where a display line starts, with or without a wrapping in force: without
// one a display line is a stored line, and the byte in it the place keeps.
StoredPlace PlaceOf(const Book& book, int line, uint16_t offset) {
  if (const Reflow* shown = book.Shown()) return shown->Start(line);
  return StoredPlace{uint32_t(std::max(line, 1)), offset};
}

// The display line of a place, and the byte the view keeps for it (only the
// lines as bound keep one).
int LineOf(const Book& book, const StoredPlace& place, uint16_t& offset) {
  if (const Reflow* shown = book.Shown()) {
    offset = 0;
    return shown->LineAt(place);
  }
  offset = uint16_t(std::min<uint32_t>(place.offset, 0xFFFF));
  return int(std::min<uint32_t>(place.line, uint32_t(INT32_MAX)));
}

}  // namespace

TextMeasure MeasureFor(const Book& book, int columns) {
  if (!book.IsUnicode() || columns >= kScreenColumns) return TextMeasure{};
  const Book::BoundLines bound(book);
  // A page that fits as bound is shown so.
  if (book.LeftMargin() + book.TextWidth() <= columns) return TextMeasure{};
  const int width = std::max(book.TextWidth() * columns / kScreenColumns, 1);
  if (width >= book.TextWidth()) return TextMeasure{};
  return TextMeasure{width, book.LeftMargin() * columns / kScreenColumns};
}

bool FitTextToDisplay(Reader& r) {
  Book& book = r.book;
  // Printing and sending read the lines as bound line by line; the new
  // width waits for the next layout.
  if (!book.IsUnicode() || book.ReadsAsBound()) return false;
  const TextMeasure measure = MeasureFor(book, r.con().Columns());
  const Reflow* now = book.Shown();
  if ((now ? now->width() : 0) == measure.width && (!now || book.LeftMargin() == measure.margin)) return false;

  // Every place as stored text first, then as the new lines show it.
  const int old_lines = book.LineCount();
  uint16_t unused = 0;
  const StoredPlace top = r.view.fit_generation != 0 && LineOf(book, r.view.fit_place, unused) == r.view.top_line
                              ? r.view.fit_place
                              : PlaceOf(book, r.view.top_line, r.view.line_offset);
  std::array<StoredPlace, 10> history{};
  for (size_t i = 0; i < history.size(); ++i)
    if (r.nav.history[i].top_line != 0)
      history[i] = PlaceOf(book, r.nav.history[i].top_line, r.nav.history[i].line_offset);
  const StoredPlace bookmark = PlaceOf(book, r.nav.bookmark.top_line, r.nav.bookmark.line_offset);
  const MarkedBlock mark = r.mark;
  const StoredPlace anchor = PlaceOf(book, mark.block_anchor, 0), first = PlaceOf(book, mark.block_first, 0);
  // The block's end is where the line after it starts, so that it keeps all
  // of its last line's text.
  const bool to_end = mark.block_last >= old_lines;
  const StoredPlace after_last = PlaceOf(book, mark.block_last + 1, 0);

  if (measure.width == 0) {
    book.SetReflow(nullptr, 0);
  } else {
    book.SetReflow(std::make_shared<const Reflow>(*book.Unicode(), book.Payload().data(), measure.width),
                   uint8_t(measure.margin));
  }
  ++r.view.fit_generation;

  r.view.top_line = LineOf(book, top, r.view.line_offset);
  r.view.fit_place = top;
  for (size_t i = 0; i < history.size(); ++i)
    if (r.nav.history[i].top_line != 0) r.nav.history[i].top_line = LineOf(book, history[i], r.nav.history[i].line_offset);
  if (r.nav.bookmark.top_line != 0) r.nav.bookmark.top_line = LineOf(book, bookmark, r.nav.bookmark.line_offset);
  if (mark.marking_on) {
    r.mark.block_anchor = LineOf(book, anchor, unused);
    r.mark.block_first = LineOf(book, first, unused);
    if (to_end) {
      r.mark.block_last = book.LineCount();
    } else {
      int last = LineOf(book, after_last, unused);
      if (PlaceOf(book, last, 0) == after_last) --last;
      r.mark.block_last = std::max(last, r.mark.block_first);
    }
  }
  return true;
}

StoredPlace PlaceOfLine(const Reader& r, int line) { return PlaceOf(r.book, line, 0); }

int LineOfPlace(const Reader& r, const StoredPlace& place) {
  uint16_t unused = 0;
  return LineOf(r.book, place, unused);
}

PositionRecord BoundPosition(const Reader& r, const PositionRecord& p) {
  if (p.top_line == 0 || !r.book.Shown()) return p;
  // The view's own line keeps the place it was kept at through the last
  // change of width, when it still shows it.
  const Reflow& shown = *r.book.Shown();
  const bool kept = p.top_line == r.view.top_line && shown.LineAt(r.view.fit_place) == p.top_line;
  const StoredPlace place = kept ? r.view.fit_place : shown.Start(p.top_line);
  return PositionRecord{int(place.line), p.h_offset, uint16_t(std::min<uint32_t>(place.offset, 0xFFFF))};
}

PositionRecord ShownPosition(const Reader& r, const PositionRecord& p) {
  if (p.top_line == 0 || !r.book.Shown()) return p;
  PositionRecord shown = p;
  // A place past the book's end stays past it, never recalled.
  if (const Book::BoundLines bound(r.book); p.top_line > r.book.LineCount()) {
    shown.top_line = r.book.LineCount() + 1;
    return shown;
  }
  shown.top_line = LineOf(r.book, StoredPlace{uint32_t(p.top_line), p.line_offset}, shown.line_offset);
  return shown;
}

}  // namespace bindery
