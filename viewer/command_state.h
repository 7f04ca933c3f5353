// What the commands keep between uses for the whole run: Find's text and
// range, the marked block, the output range and the choices of the output
// commands, the section pick list's place, and what running programs keeps.
// The context holds them, so the ConfigFile can save them and the view can
// draw the marked block, without the view knowing the commands.
#ifndef BINDERY_VIEWER_COMMAND_STATE_H_
#define BINDERY_VIEWER_COMMAND_STATE_H_

#include <array>
#include <cstdint>
#include <string>

namespace bindery {

struct SearchState {
  std::string search_text;   // SearchText, as typed (at most 80 characters)
  std::string search_key;    // SearchKey, its upper-cased form
  bool global_scope = true;  // GlobalScope
  uint16_t search_first = 0, search_last = 0;  // SearchFirst, SearchLast
  uint16_t last_hit_line = 0;                  // LastHitLine
  uint8_t last_hit_pos = 0;                    // LastHitPos
  bool repeat_search = false;                  // RepeatSearch
};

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
  // PageNumber. A book of 65,535 lines printed a line a page, with form
  // feeds besides, runs past what sixteen bits count.
  uint32_t page_number = 1;
};

struct MenuState {
  uint8_t selection = 1;            // Selection: the highlighted section
  uint8_t section_name_width = 0;   // SectionNameWidth: the padded width of the names
};

struct LaunchState {
  char swap_digit = '1';        // SwapDigit: only ever grows during a run
  std::string swap_file_name;   // SwapFileName (full path in the temporary directory)
  std::string swap_directory;   // where swap files go; "" means the temporary directory
  int exec_result = 0;          // ExecResult of the last run
  bool swap_file_in_use = false;  // PrepareSwap made the file; ReleaseSwap not yet called
  int swap_fd = -1;             // the open swap file while it is in use
  bool terminal_handed_over = false;  // a child had the display; not yet taken back
};

}  // namespace bindery

#endif  // BINDERY_VIEWER_COMMAND_STATE_H_
