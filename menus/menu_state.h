// What the section pick list keeps between openings.
#ifndef BINDERY_MENUS_MENU_STATE_H_
#define BINDERY_MENUS_MENU_STATE_H_

#include <cstdint>

namespace bindery {

struct MenuState {
  uint8_t selection = 1;            // Selection: the highlighted section
  uint8_t section_name_width = 0;   // SectionNameWidth: the padded width of the names
};

}  // namespace bindery

#endif  // BINDERY_MENUS_MENU_STATE_H_
