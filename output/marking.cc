#include "output/marking.h"

namespace bindery {

// Placeholders until output lands.
void StartOrDropMarking(Reader&) {}
void ExtendMark(Reader&) {}
void ChooseOutputRange(Reader& r) { r.prompt_exit_key = 27; }

}  // namespace bindery
