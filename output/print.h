// P: the chosen range on the printer, paged with a header and page numbers.
#ifndef BINDERY_OUTPUT_PRINT_H_
#define BINDERY_OUTPUT_PRINT_H_

#include <array>
#include <cstdint>
#include <string>

#include "output/output_range.h"
#include "viewer/reader.h"

namespace bindery {

// What P works with: the printer kind's codes and the answers it was given.
// The line-drawing answer and the last pause's are offered again next time.
struct PrintState {
  bool printer_kind_hp = false;  // HP laser codes, else Epson
  // The printer kind's codes: bold on/off, italic on/off, underline on/off,
  // and the string that starts a printout.
  std::array<std::string, 7> printer_codes;
  int page_length = 66;  // lines a page, 13..199
  bool alt_line_drawing = false;  // box-drawing characters printed as - | +
  bool continue_next_page = true;  // the answer at the last pause
  // The page being printed. A book of 65,535 lines printed a line a page,
  // with form feeds besides, runs past what sixteen bits count.
  uint32_t page_number = 1;
};

// Asks for the printer kind (HP or Epson codes for emphasis), the range, the
// page length (asked again until it is 13..199), a pause after each page and
// the line-drawing set, then sends the range. "Printer not ready" when the
// printer cannot be opened; Esc at a question or during the printout stops it.
// `range` is the range chosen; `p` keeps the answers for the next time.
void Print(Reader& r, OutputRange& range, PrintState& p);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_PRINT_H_
