// M, F10 and Esc in a book of more than one section: the section list in the
// book's menu colours.
#ifndef BINDERY_MENUS_SECTION_MENU_H_
#define BINDERY_MENUS_SECTION_MENU_H_

#include "menus/selection_list.h"
#include "viewer/reader.h"

namespace bindery {

// The table of contents: opens with the section being read highlighted (or,
// when the view has not moved since the menu was left, the one it was left
// on), picks a section and moves the view to its first line
// (a cancel, or a section whose first line is not in the book, leaves the view
// where it was); always leaves the viewer screen redrawn. The position
// history is the caller's to push. A quit from the list does not return: it
// saves the ConfigFile and throws ProgramExit.
void SectionMenu(Reader& r, MenuState& menu);

}  // namespace bindery

#endif  // BINDERY_MENUS_SECTION_MENU_H_
