// A Unicode book's prose wrapped to the display it is read on. A display that
// holds the book's margin and measure as bound shows its lines so (from 80
// columns on, the 80-column page centred); a narrower one has every
// paragraph filled again to a measure and margin in proportion to its width,
// so that a phone's 40 columns read like a page, not like the left half of
// one.
//
// The places the reader keeps (the view, the history, the bookmark, the
// marked block) are display lines while it runs; they pass through
// BoundPosition and ShownPosition to and from the ConfigFile's form, a stored
// line and a byte in it, which names the same sentence at any width.
#ifndef BINDERY_VIEWER_TEXT_FIT_H_
#define BINDERY_VIEWER_TEXT_FIT_H_

#include "viewer/reader.h"

namespace bindery {

// The columns the prose of a Unicode book is filled to on a display of
// `columns`, with the left margin before it; 0 when the lines are shown as
// bound (a wide enough display, or a book of another layout).
struct TextMeasure {
  int width = 0;
  int margin = 0;
};
TextMeasure MeasureFor(const Book& book, int columns);

// Wraps the text for the console's width when that calls for another
// measure than the one in force, and moves every place the reader holds to
// the line that now shows its text. True when the lines changed.
bool FitTextToDisplay(Reader& r);

// A place of the reader as the ConfigFile keeps it, and a kept one as the
// display shows it. An empty place (top line 0) stays empty.
// Where display line `line` starts in the stored text, and the display line
// that shows a place of it.
StoredPlace PlaceOfLine(const Reader& r, int line);
int LineOfPlace(const Reader& r, const StoredPlace& place);

PositionRecord BoundPosition(const Reader& r, const PositionRecord& p);
PositionRecord ShownPosition(const Reader& r, const PositionRecord& p);

}  // namespace bindery

#endif  // BINDERY_VIEWER_TEXT_FIT_H_
