// The marked block (B): started and dropped, carried along as the window
// moves, and drawn where it changed.
#ifndef BINDERY_VIEWER_MARKING_H_
#define BINDERY_VIEWER_MARKING_H_

#include "viewer/reader.h"

namespace bindery {

// The book's output level at which readers take out only marked passages,
// and those of at most MarkLimit lines.
inline constexpr int kMarkedOnlyLevel = 3;

// B: starts a live block at the bottom line of the window, or drops the
// block there is; the window is drawn again either way.
void StartOrDropMarking(Reader& r);
// Lets a live block follow the window; run after every window movement.
void ExtendMark(Reader& r);
// Draws again the window rows whose line went into or out of the block since
// it was `before`: for a move that draws only some rows itself (a one-line
// scroll), so no row keeps a colour its line no longer has.
void RedrawMarkChanges(Reader& r, const MarkedBlock& before);

}  // namespace bindery

#endif  // BINDERY_VIEWER_MARKING_H_
