// A note (a footnote, an EPUB's endnote) shown in a framed box over the
// text, as the info box is, when the reader follows a link to it: the note
// stays where the author put it in the text, and the place never moves.
#ifndef BINDERY_MENUS_NOTE_BOX_H_
#define BINDERY_MENUS_NOTE_BOX_H_

#include <string>
#include <vector>

#include "viewer/reader.h"

namespace bindery {

// The lines of the note that starts at book line `first`: that line and
// those after it, up to a blank line, the start of another note or a
// heading's rule, at most kMostNoteLines; blanks before their words go.
inline constexpr int kMostNoteLines = 200;
std::vector<std::string> NoteLines(const Reader& r, int first);

// Stops automatic scrolling and shows the note in a box in the middle of
// the screen. Up, Down, PgUp, PgDn, Home and End scroll a note longer than
// the box; Esc (or Enter, or Space) closes it and puts the screen back as
// it was.
void NoteBox(Reader& r, int first);

}  // namespace bindery

#endif  // BINDERY_MENUS_NOTE_BOX_H_
