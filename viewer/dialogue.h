// The status-row dialogue every command shares: a text prompt, a letter
// question, a yes/no question, and the one loop that waits for a one-key
// answer (which the boxes and full-screen questions use too).
#ifndef BINDERY_VIEWER_DIALOGUE_H_
#define BINDERY_VIEWER_DIALOGUE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// What AskChoice answers for Esc, and what the commands take for a choice
// the reader cancelled.
inline constexpr uint8_t kCancelled = 27;

// Waits for a key that answers a question and returns it: a letter of
// `letters` (upper-case; a..z typed count as A..Z), or `on_enter` for Enter
// and `on_esc` for Esc, where 0 means that key is no answer. A letter with
// Ctrl or Alt, and any other key, is no answer. Draws nothing; a resize is
// handled by the caller's layout scope while the loop waits.
uint8_t ReadAnswer(Reader& r, std::string_view letters, uint8_t on_enter, uint8_t on_esc);

// " " + prompt and a 37-cell field on the status row; sets r.prompt_exit_key
// (Esc, Enter, Up or Down: the key that ended the edit). After Esc the result is
// `initial`. The bars are drawn again afterwards. A max_length beyond the
// field's 37 cells lets the field scroll sideways to take that many.
std::string AskText(Reader& r, std::string_view prompt, std::string_view initial, int max_length = 0);

// A letter question on the status row: `question`, the offered letter and a
// space from column 1 in the prompt colour, the cursor on the offered letter.
// Waits for Enter, Esc or one of `accepted` (see ReadAnswer). Returns the
// letter chosen (Enter gives `offered`) or kCancelled for Esc;
// r.prompt_exit_key is left alone. The bars are drawn again afterwards.
uint8_t AskChoice(Reader& r, std::string_view question, uint8_t offered, std::string_view accepted);

// " " + question + " ? (Y/N) " and the offered letter (Y when `answer` is
// true) on the status row; Y or N sets `answer`, Enter keeps it, Esc is not
// accepted. The bars are drawn again afterwards.
void AskYesNo(Reader& r, std::string_view question, bool& answer);

}  // namespace bindery

#endif  // BINDERY_VIEWER_DIALOGUE_H_
