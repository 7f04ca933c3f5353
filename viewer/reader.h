// The reader context: the book in memory, the screen, and the view's state
// for the run: what the text window shows, the places the reader can return
// to, the colours in force, the marked block, and what start-up found. Each
// command keeps its own state in its own folder; app/ holds them beside this
// context (app/session.h). One context per run; a test makes a fresh one.
#ifndef BINDERY_VIEWER_READER_H_
#define BINDERY_VIEWER_READER_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "book/book_image.h"
#include "screen/screen.h"

namespace bindery {

// A place in the book, as the history, the bookmark and the ConfigFile keep it.
struct PositionRecord {
  int top_line = 0;          // 0 marks an empty slot / no bookmark
  uint16_t h_offset = 0;
  // Where in the top line the place is, in bytes of its stored text: a book
  // shown at another width than it was bound for starts its top row there.
  // The fixed lines of today's books always start at 0; a Unicode book's
  // ConfigFile keeps what it holds, so that it survives a run that does not
  // rewrap.
  uint16_t line_offset = 0;
  bool operator==(const PositionRecord&) const = default;
};

// What the text window shows.
struct ViewState {
  int top_line = 1;          // the book line on the window's first row
  uint16_t line_offset = 0;  // where in it (PositionRecord); every move makes it 0
  uint8_t h_offset = 0;      // columns the text stands shifted left, 0..193
  uint8_t screen_rows = 25;  // the display's height as the reader last took it
  // Counts the times the lines were wrapped again for another width: a line
  // number kept from before names other text.
  uint32_t fit_generation = 0;
  // The place the top row was kept at when the lines were last wrapped
  // again: while the top line still shows it, the next width keeps it, not
  // the start of that line, so that resizing to and fro never creeps back.
  StoredPlace fit_place;
};

// Automatic scrolling and the places the reader can return to.
struct NavState {
  bool auto_scroll = false;
  bool scroll_down = true;           // the way automatic scrolling goes
  uint16_t auto_scroll_delay = 66;   // ms between two of its steps
  std::array<PositionRecord, 10> history{};  // the newest at [0]
  uint8_t history_count = 0;         // entries of the history in use
  PositionRecord bookmark{};
  int current_section_index = 0;  // as CurrentSectionStart last found it; 0 without sections
};

// The attributes in force: the scheme's, and those of prompts, hits and the
// marked block.
struct ColourState {
  uint8_t normal = 0x07, emphasis1 = 0x0E, emphasis2 = 0x0A, emphasis3 = 0x0F, bar = 0x70;
  uint8_t prompt = 0x1F;
  uint8_t hit = 0x30;
  uint8_t mark = 0x70;
  int argument_scheme = -1;  // the command-line scheme, -1 when none
};

// What start-up found out about the run: files, the screen it took over.
struct StartupState {
  uint8_t saved_attr = 0x07;  // the attribute the screen is given back in
  std::string help_path;      // HELP.DOC as start-up found it
  bool help_found = false;
  std::string exe_path;       // the bound executable (never written)
  std::string config_path;    // the ConfigFile beside it
  std::string state_config_path;  // the same record where the book's directory cannot be written
  bool first_screen_shown = false;  // the first page or menu; before it no position is worth saving
};

// The lines marked with B. The view draws them in the mark colour; the output
// commands take them as a range.
struct MarkedBlock {
  bool marking_on = false;    // a block is marked
  bool marking_live = false;  // it still follows the window's bottom line
  int block_anchor = 0;  // the line B was pressed on
  int block_first = 0;
  int block_last = 0;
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
  MarkedBlock mark;
  // The key that ended the last status-row prompt, letter question or pick
  // list; Esc when it was cancelled.
  Key prompt_exit_key;
  // Set while the section menu draws its backdrop from the lines stored
  // past the book's end.
  bool draw_past_end = false;
  // The link chosen with the link keys, an index into the book's links
  // (viewer/links.h); -1 for none.
  int chosen_link = -1;

  Console& con() { return *screen.con; }
  int LineCount() const { return book.LineCount(); }
  // The last book line in the window: min(top_line + screen_rows - 3, LineCount).
  int BottomLine() const;
};

}  // namespace bindery

#endif  // BINDERY_VIEWER_READER_H_
