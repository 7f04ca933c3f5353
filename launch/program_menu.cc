#include "launch/program_menu.h"

namespace bindery {

void ProgramMenu(Reader&) {}  // placeholder until launching lands

}  // namespace bindery
