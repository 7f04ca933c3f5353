#include "menus/section_menu.h"

#include "viewer/render.h"

namespace bindery {

void SectionMenu(Reader& r) {  // placeholder until the menus land
  DrawBars(r);
  Redraw(r);
}

}  // namespace bindery
