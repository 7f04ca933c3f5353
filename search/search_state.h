// What Find remembers between commands for the whole run.
#ifndef BINDERY_SEARCH_SEARCH_STATE_H_
#define BINDERY_SEARCH_SEARCH_STATE_H_

#include <cstdint>
#include <string>

namespace bindery {

struct SearchState {
  std::string search_text;   // SearchText, as typed (at most 80 characters)
  std::string search_key;    // SearchKey, its upper-cased form
  bool global_scope = true;  // GlobalScope
  uint16_t search_first = 0, search_last = 0;  // SearchFirst, SearchLast
  uint16_t last_hit_line = 0;                  // LastHitLine
  uint8_t last_hit_pos = 0;                    // LastHitPos
  bool repeat_search = false;                  // RepeatSearch
};

}  // namespace bindery

#endif  // BINDERY_SEARCH_SEARCH_STATE_H_
