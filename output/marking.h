// The marked block (B) and the choice of the range an output command writes.
#ifndef BINDERY_OUTPUT_MARKING_H_
#define BINDERY_OUTPUT_MARKING_H_

#include "viewer/reader.h"

namespace bindery {

void StartOrDropMarking(Reader& r);
// Lets a live block follow the window; run after every window movement.
void ExtendMark(Reader& r);
// Draws again the window rows whose line went into or out of the block since
// it was `before`: for a move that draws only some rows itself (a one-line
// scroll), so no row keeps a colour its line no longer has.
void RedrawMarkChanges(Reader& r, const MarkedBlock& before);
// Sets range and PromptExitKey (27 when cancelled or nothing is marked).
void ChooseOutputRange(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_MARKING_H_
