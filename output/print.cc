#include "output/print.h"

namespace bindery {

// Placeholders until printing lands.
void Print(Reader&) {}
void AskYesNo(Reader&, std::string_view, bool&) {}

}  // namespace bindery
