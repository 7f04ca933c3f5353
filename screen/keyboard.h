// Key reading and the one-line text editor used by every typed prompt.
#ifndef BINDERY_SCREEN_KEYBOARD_H_
#define BINDERY_SCREEN_KEYBOARD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace bindery {

// Shows the screen, then waits for a key and returns it. A resize on the way
// is laid out by the console and never returned as a key.
Key GetKey(Screen& s);
// GetKey for a "press any key": a turn of the mouse's wheel is passed over,
// since a reader scrolling on has not answered; a click answers as a key does.
Key GetAnyKey(Screen& s);
// Shows the screen and tells whether a key is waiting, consuming nothing. It
// waits only while a resize has left the display too small for the book.
bool KeyWaiting(Screen& s);

// Text with a..z made A..Z and nothing else changed, at most 255
// characters (as a typed line holds): names in messages. UTF-8 stays UTF-8.
std::string UpperCaseText(std::string_view text);
// One byte of text: a..z become A..Z and nothing else changes.
inline uint8_t UpperCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

// Edits Initial in a field of width cells at (x, y) in the console's current
// attribute. exit_key gets the key that ended the edit: Enter, Esc, Up or
// Down. After Esc the result is Initial. The text is UTF-8; any character
// typed goes in (a control does not), and the cursor moves by characters as
// the reader sees them (grapheme clusters), a wide one taking two cells. A
// typed character as the first key replaces Initial; an editing key keeps
// it. Ins toggles s.insert_mode, which stays for the next field. The cursor
// is turned on and left on: the caller hides it. A resize while the field is
// open draws it again as it was (a field on the last row moves to the new
// last row); the caller lays out what lies beneath it. The text holds at
// most max_length characters (at least width, at most 255); where it is
// wider than the field, the field scrolls sideways to keep the cursor in it.
std::string EditLine(Screen& s, int x, int y, int width, std::string_view initial, Key& exit_key,
                     int max_length = 0);
// Writes prompt at (x, y) in bright white on the caller's background, a field
// of width cells after it (bright white on blue; black on grey when
// monochrome) and runs EditLine there on text, which is offered and receives
// the result. On return prompt and text stand in the caller's attribute, the
// field's colour gone.
void PromptLine(Screen& s, int x, int y, int width, std::string_view prompt, std::string& text,
                Key& exit_key, int max_length = 0);

// Start-up step, before the first prompt or cursor: notes in
// Screen::mono_text whether the display is monochrome, which picks the
// cursor's shape and the colour of typed fields.
void KeyboardStartup(Screen& s);

}  // namespace bindery

#endif  // BINDERY_SCREEN_KEYBOARD_H_
