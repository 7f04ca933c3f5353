#include "search/find.h"

namespace bindery {

// Placeholders until search lands.
std::string AskText(Reader& r, std::string_view, std::string_view initial) {
  r.prompt_exit_key = 27;
  return std::string(initial);
}
void Find(Reader&) {}

}  // namespace bindery
