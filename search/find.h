// Find and repeat: the search text and its scope asked on the status row,
// the scan with its progress figure, and the hit shown in the hit colour.
#ifndef BINDERY_SEARCH_FIND_H_
#define BINDERY_SEARCH_FIND_H_

#include <cstdint>
#include <string>

#include "book/reflow.h"
#include "unicode/search_fold.h"
#include "viewer/reader.h"

namespace bindery {

// What Find keeps between uses for the whole run, so that R goes on from the
// last hit and F offers the last text and scope again.
struct SearchState {
  std::string search_text;   // as typed (UTF-8), at most 80 characters
  std::string search_key;    // its search form, as the lines are compared
  // Typed without accents, the search finds the text with or without them;
  // typed with them, it matches them exactly. Case never matters.
  Accents accents = Accents::kIgnore;
  bool global_scope = true;  // the whole book, else the section of the top line
  int search_first = 0, search_last = 0;  // the lines searched
  int last_hit_line = 0;                  // 0 before the first hit
  StoredPlace last_hit_place;             // where that line starts in the stored text
  uint32_t fit_generation = 0;            // the wrapping the line numbers above belong to
  size_t last_hit_pos = 0;                // where that hit starts in its decoded line (bytes), from 1
  bool repeat_search = false;             // set for the one call that repeats
};

// Makes `text` the search text: its search form, and whether accents count.
void SetSearchText(SearchState& s, std::string_view text);

// F (and, with s.repeat_search set, R / Ctrl-L / Enter).
void Find(Reader& r, SearchState& s);

}  // namespace bindery

#endif  // BINDERY_SEARCH_FIND_H_
