// P: the chosen range on the printer, paged with a header and page numbers.
#ifndef BINDERY_OUTPUT_PRINT_H_
#define BINDERY_OUTPUT_PRINT_H_

#include "viewer/reader.h"

namespace bindery {

// Asks for the printer kind (HP or Epson codes for emphasis), the range, the
// page length (asked again until it is 13..199), a pause after each page and
// the line-drawing set, then sends the range. "Printer not ready" when the
// printer cannot be opened; Esc at a question or during the printout stops it.
void Print(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_PRINT_H_
