// Find and repeat: the search text and its scope asked on the status row,
// the scan with its progress figure, and the hit shown in the hit colour.
#ifndef BINDERY_SEARCH_FIND_H_
#define BINDERY_SEARCH_FIND_H_

#include <cstdint>
#include <string>

#include "viewer/reader.h"

namespace bindery {

// What Find keeps between uses for the whole run, so that R goes on from the
// last hit and F offers the last text and scope again.
struct SearchState {
  std::string search_text;   // as typed, at most 80 characters
  std::string search_key;    // the same upper-cased, as the lines are compared
  bool global_scope = true;  // the whole book, else the section of the top line
  uint16_t search_first = 0, search_last = 0;  // the lines searched
  uint16_t last_hit_line = 0;                  // 0 before the first hit
  uint8_t last_hit_pos = 0;                    // where that hit starts in its decoded line, from 1
  bool repeat_search = false;                  // set for the one call that repeats
};

// F (and, with s.repeat_search set, R / Ctrl-L / Enter).
void Find(Reader& r, SearchState& s);

}  // namespace bindery

#endif  // BINDERY_SEARCH_FIND_H_
