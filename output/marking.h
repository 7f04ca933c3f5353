// The marked block (B) and the choice of the range an output command writes.
#ifndef BINDERY_OUTPUT_MARKING_H_
#define BINDERY_OUTPUT_MARKING_H_

#include "viewer/reader.h"

namespace bindery {

void StartOrDropMarking(Reader& r);
// Lets a live block follow the window; run after every window movement.
void ExtendMark(Reader& r);
// Sets range and PromptExitKey (27 when cancelled or nothing is marked).
void ChooseOutputRange(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_MARKING_H_
