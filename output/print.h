#ifndef BINDERY_OUTPUT_PRINT_H_
#define BINDERY_OUTPUT_PRINT_H_

#include <string_view>

#include "viewer/reader.h"

namespace bindery {

// P: prints the chosen range on an HP or Epson compatible printer.
void Print(Reader& r);
// " " + question + " ? (Y/N) " and the offered letter; Esc is not accepted.
void AskYesNo(Reader& r, std::string_view question, bool& answer);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_PRINT_H_
