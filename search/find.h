// Find and repeat, and the status-row dialogue pieces the other commands
// share: the text prompt and the one-letter question.
#ifndef BINDERY_SEARCH_FIND_H_
#define BINDERY_SEARCH_FIND_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// " " + prompt and a 37-cell field on the status row; sets PromptExitKey
// (27 Esc, 13 Enter, or the Up / Down scan code). After Esc the result is
// `initial`. The bars are drawn again afterwards. A max_length beyond the
// field's 37 cells lets the field scroll sideways to take that many.
std::string AskText(Reader& r, std::string_view prompt, std::string_view initial, int max_length = 0);

// A letter question on the status row: `question`, the offered letter and a
// space from column 1 in PromptAttr, the cursor on the offered letter. Waits
// for Enter, Esc or one of `accepted` (upper-case letters; a..z typed are
// upper-cased, extended keys ignored). Returns the letter chosen (Enter gives
// `offered`) or 27 for Esc; PromptExitKey is left alone. The bars are drawn
// again afterwards.
uint8_t AskChoice(Reader& r, std::string_view question, uint8_t offered, std::string_view accepted);

// F (and, with search.repeat_search set, R / Ctrl-L / Enter).
void Find(Reader& r);

}  // namespace bindery

#endif  // BINDERY_SEARCH_FIND_H_
