#ifndef BINDERY_OUTPUT_PRINT_H_
#define BINDERY_OUTPUT_PRINT_H_


#include "viewer/reader.h"

namespace bindery {

// P: prints the chosen range on an HP or Epson compatible printer.
void Print(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_PRINT_H_
