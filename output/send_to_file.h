// T: the chosen range written to a text file the reader names.
#ifndef BINDERY_OUTPUT_SEND_TO_FILE_H_
#define BINDERY_OUTPUT_SEND_TO_FILE_H_

#include <cstdint>
#include <string>

#include "output/output_range.h"
#include "viewer/reader.h"

namespace bindery {

// The answers T offers again the next time.
struct SendState {
  std::string send_file_name;    // as typed, in the book's character set
  uint8_t append_default = 'A';  // 'A'ppend or 'O'verwrite, for a file that exists
};

// Asks for the range, the file name and, for a file that exists, append or
// overwrite; then writes the lines as plain text with CR LF ends, screen-only
// lines left out. Esc at a question changes nothing on disk; Esc during the
// writing puts the file back as it was. A write error keeps what reached the
// file and says so. The program's own file and its ConfigFile are never
// written. The name and the append answer are kept in `s` for the next time;
// `range` is the range chosen.
void SendToFile(Reader& r, OutputRange& range, SendState& s);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_SEND_TO_FILE_H_
