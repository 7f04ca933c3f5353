// The reader context: the book in memory, the screen, and every piece of state
// the reader keeps for the run. One context per run; a test makes a fresh one.
#ifndef BINDERY_VIEWER_READER_H_
#define BINDERY_VIEWER_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "book/book_image.h"
#include "screen/screen.h"
#include "viewer/command_state.h"

namespace bindery {

// A place in the book, as the history, the bookmark and the ConfigFile keep it.
struct PositionRecord {
  uint16_t top_line = 0;     // 0 marks an empty slot / no bookmark
  uint16_t h_offset = 0;
  bool operator==(const PositionRecord&) const = default;
};

// What the text window shows.
struct ViewState {
  uint16_t top_line = 1;     // TopLine
  uint8_t h_offset = 0;      // HOffset, 0..193
  uint8_t screen_rows = 25;  // ScreenRows
};

// Automatic scrolling and the places the reader can return to.
struct NavState {
  bool auto_scroll = false;          // AutoScroll
  bool scroll_down = true;           // ScrollDirection
  uint16_t auto_scroll_delay = 66;   // AutoScrollDelay, ms
  std::array<PositionRecord, 10> history{};  // PositionHistory, entry 1 at [0]
  uint8_t history_count = 0;         // HistoryCount
  PositionRecord bookmark{};         // Bookmark
  uint16_t current_section_index = 0;  // CurrentSectionIndex
};

// The attributes in force: the scheme's, and those of prompts, hits and the
// marked block.
struct ColourState {
  uint8_t normal = 0x07, emphasis1 = 0x0E, emphasis2 = 0x0A, emphasis3 = 0x0F, bar = 0x70;
  uint8_t prompt = 0x1F;   // PromptAttr
  uint8_t hit = 0x30;      // HitAttr
  uint8_t mark = 0x70;     // MarkAttr
  int argument_scheme = -1;  // the command-line scheme, -1 when none
};

// What start-up found out about the run: files, the screen it took over.
struct StartupState {
  uint8_t saved_attr = 0x07;  // the attribute the screen is given back in
  std::string help_path;      // HelpPath
  bool help_found = false;    // HelpFound
  std::string exe_path;       // the bound executable (never written)
  std::string config_path;    // the ConfigFile beside it
  std::string state_config_path;  // the same record where the book's directory cannot be written
  bool first_screen_shown = false;  // the first page or menu; before it no position is worth saving
};

// Thrown to end the program from inside a command (a confirmed quit, a quit
// from the section menu, an exit code of the swap-out exec, a signal). The
// entry point catches it and exits with `code`; a test catches it and looks.
struct ProgramExit {
  int code = 0;
};

// The context every layer above the screen takes. It owns the book and the
// screen state; the console is the caller's and outlives it.
struct Reader {
  Reader(Book b, Console& console) : book(std::move(b)), screen(console) {}

  Book book;        // the in-memory copy; only a few header fields change
  Screen screen;
  ViewState view;
  NavState nav;
  ColourState colours;
  StartupState startup;
  SearchState search;
  MarkedBlock mark;
  OutputRange range;
  SendState send;
  PrintState print;
  MenuState menu;
  LaunchState launch;
  Key prompt_exit_key;          // PromptExitKey: Esc when the last prompt was cancelled
  bool draw_past_end = false;   // DrawPastEnd, set while the menu draws the backdrop

  Console& con() { return *screen.con; }
  uint16_t LineCount() const { return book.LineCount(); }
  // min(TopLine + ScreenRows - 3, LineCount)
  uint16_t BottomLine() const;
};

}  // namespace bindery

#endif  // BINDERY_VIEWER_READER_H_
