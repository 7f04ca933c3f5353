// I: the book's information lines in a framed box.
#ifndef BINDERY_MENUS_INFO_BOX_H_
#define BINDERY_MENUS_INFO_BOX_H_

#include "viewer/reader.h"

namespace bindery {

// Stops automatic scrolling, saves the screen under the box, waits for any
// key and puts the screen back as it was (after a resize, the view laid out
// afresh).
void InfoBox(Reader& r);

}  // namespace bindery

#endif  // BINDERY_MENUS_INFO_BOX_H_
