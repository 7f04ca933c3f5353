#ifndef BINDERY_VIEWER_INFO_BOX_H_
#define BINDERY_VIEWER_INFO_BOX_H_

#include "viewer/reader.h"

namespace bindery {

// The book's information lines in a framed box; any key closes it.
void InfoBox(Reader& r);

}  // namespace bindery

#endif  // BINDERY_VIEWER_INFO_BOX_H_
