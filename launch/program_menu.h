#ifndef BINDERY_LAUNCH_PROGRAM_MENU_H_
#define BINDERY_LAUNCH_PROGRAM_MENU_H_

#include "viewer/reader.h"

namespace bindery {

// X: runs a program named by an entry among the visible lines.
void ProgramMenu(Reader& r);

}  // namespace bindery

#endif  // BINDERY_LAUNCH_PROGRAM_MENU_H_
