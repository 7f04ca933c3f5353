// The marked block, the output range and the choices the output commands
// remember for the whole run.
#ifndef BINDERY_OUTPUT_OUTPUT_STATE_H_
#define BINDERY_OUTPUT_OUTPUT_STATE_H_

#include <array>
#include <cstdint>
#include <string>

namespace bindery {

struct MarkedBlock {
  bool marking_on = false;    // MarkingOn
  bool marking_live = false;  // MarkingLive
  uint16_t block_anchor = 0;  // BlockAnchor
  uint16_t block_first = 0;   // BlockFirst
  uint16_t block_last = 0;    // BlockLast
};

struct OutputRange {
  uint16_t range_first = 0, range_last = 0;  // RangeFirst, RangeLast
  bool marked_range_chosen = false;          // MarkedRangeChosen
};

struct SendState {
  std::string send_file_name;   // SendFileName
  uint8_t append_default = 'A'; // AppendDefault
};

struct PrintState {
  bool printer_kind_hp = false;           // PrinterKind: HP laser (true) or Epson
  std::array<std::string, 7> printer_codes;  // bold on/off, italic on/off, underline on/off, start
  int page_length = 66;                   // PageLength
  bool alt_line_drawing = false;          // AltLineDrawing
  bool continue_next_page = true;         // ContinueNextPage
  uint16_t page_number = 1;               // PageNumber
};

}  // namespace bindery

#endif  // BINDERY_OUTPUT_OUTPUT_STATE_H_
