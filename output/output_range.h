// The range an output command writes: the whole manuscript, the section, the
// screen or the marked block, asked on the status row.
#ifndef BINDERY_OUTPUT_OUTPUT_RANGE_H_
#define BINDERY_OUTPUT_OUTPUT_RANGE_H_

#include "viewer/reader.h"

namespace bindery {

// Freezes a live block, asks (unless the book allows only marked text) and
// sets r.range. PromptExitKey is 27 when the reader cancelled or chose marked
// text with nothing marked (the message has then been shown).
void ChooseOutputRange(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_OUTPUT_RANGE_H_
