// Find and repeat: the search text and its scope asked on the status row,
// the scan with its progress figure, and the hit shown in HitAttr.
#ifndef BINDERY_SEARCH_FIND_H_
#define BINDERY_SEARCH_FIND_H_

#include "viewer/reader.h"

namespace bindery {

// F (and, with search.repeat_search set, R / Ctrl-L / Enter).
void Find(Reader& r);

}  // namespace bindery

#endif  // BINDERY_SEARCH_FIND_H_
