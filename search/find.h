// Find and repeat, and the status-row text prompt the other commands share.
#ifndef BINDERY_SEARCH_FIND_H_
#define BINDERY_SEARCH_FIND_H_

#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// " " + prompt and a 37-cell field on the status row; sets PromptExitKey
// (27 Esc, 13 Enter, or the Up / Down scan code). After Esc the result is
// `initial`.
std::string AskText(Reader& r, std::string_view prompt, std::string_view initial);
// F (and, with search.repeat_search set, R / Ctrl-L / Enter).
void Find(Reader& r);

}  // namespace bindery

#endif  // BINDERY_SEARCH_FIND_H_
