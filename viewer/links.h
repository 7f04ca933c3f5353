// The links of a book's text on the screen: which of them the text window
// shows, the one the reader has chosen (drawn apart), and where one leads.
// Only a Unicode book keeps links (FORMAT.md); in the other layouts every
// function here finds none.
//
// Links are kept in stored lines and bytes of them. What the screen shows
// of a stored place is ShownLine's to say, so that a view that lays the
// text out again maps a link through that one function.
#ifndef BINDERY_VIEWER_LINKS_H_
#define BINDERY_VIEWER_LINKS_H_

#include <cstdint>
#include <vector>

#include "book/unicode_image.h"
#include "viewer/reader.h"

namespace bindery {

// The book's links, in the order of the text (empty without any).
const std::vector<UnicodeLink>& BookLinks(const Reader& r);
// The line of the text window's numbering (view.top_line counts in it)
// that shows byte `offset` of stored line `line`: the stored line itself at
// the book's own width, the display line holding that byte where the text
// is filled again for a narrower display (viewer/text_fit.h).
int ShownLine(const Reader& r, uint32_t line, uint16_t offset);
// The links the text window shows, as indexes into BookLinks, in order.
std::vector<int> LinksOnScreen(const Reader& r);
// The chosen link when the window shows it, else -1.
int ChosenLink(const Reader& r);
// Chooses the next link the window shows after the chosen one (the first
// when none is chosen or it is out of sight), or the one before; the rows
// of the two are drawn again. False when the window shows no link.
bool ChooseLink(Reader& r, bool forward);
// Follows link `k` inside the book: the place is remembered in the history
// (so that the back key returns to this very top line) and the target's
// line becomes the top one. Draws the window and the counters.
void GoToLinkTarget(Reader& r, int k);
// The link whose words stand at screen `column` (1-based, as the console
// counts) of screen `row`, or -1.
int LinkAt(Reader& r, int row, int column);

// A stretch of a stored line that is a link, for the drawing of that line.
struct LinkSpan {
  uint16_t from = 0, to = 0;  // bytes of the stored line
  bool chosen = false;
};
std::vector<LinkSpan> LinkSpansOf(const Reader& r, int line);

}  // namespace bindery

#endif  // BINDERY_VIEWER_LINKS_H_
