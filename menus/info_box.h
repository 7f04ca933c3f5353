// I: the book's information lines in a framed box, 65 columns wide, or as
// wide as its widest line needs (lines of up to 76 columns, the box then up
// to the screen's width).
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
