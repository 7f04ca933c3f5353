// The range an output command writes: the whole manuscript, the section, the
// screen or the marked block, asked on the status row.
#ifndef BINDERY_OUTPUT_OUTPUT_RANGE_H_
#define BINDERY_OUTPUT_OUTPUT_RANGE_H_

#include <cstdint>

#include "viewer/reader.h"

namespace bindery {

// The lines the output command at work writes, as ChooseOutputRange last set
// them.
struct OutputRange {
  int range_first = 0, range_last = 0;
  bool marked_range_chosen = false;  // the marked block, which prints without page headers
};

// Freezes a live block, asks (unless the book allows only marked text) and
// sets `out`. r.prompt_exit_key is ch::kEsc when the reader cancelled or
// chose marked text with nothing marked (the message has then been shown).
void ChooseOutputRange(Reader& r, OutputRange& out);

// The range in the book's stored lines, which printing and sending to a file
// take at the width the book was bound for: from the stored line that holds
// the range's first display line to the one that holds the end of its last.
OutputRange BoundRange(const Reader& r, const OutputRange& range);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_OUTPUT_RANGE_H_
