#ifndef BINDERY_MENUS_SECTION_MENU_H_
#define BINDERY_MENUS_SECTION_MENU_H_

#include "viewer/reader.h"

namespace bindery {

// The table of contents: picks a section and moves the view there; always
// leaves the viewer screen redrawn. May end the program (quit from the list).
void SectionMenu(Reader& r);

}  // namespace bindery

#endif  // BINDERY_MENUS_SECTION_MENU_H_
