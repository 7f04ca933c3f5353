// T: the chosen range written to a text file the reader names.
#ifndef BINDERY_OUTPUT_SEND_TO_FILE_H_
#define BINDERY_OUTPUT_SEND_TO_FILE_H_

#include "viewer/reader.h"

namespace bindery {

// Asks for the range, the file name and, for a file that exists, append or
// overwrite; then writes the lines as plain text with CR LF ends, screen-only
// lines left out. Esc at a question changes nothing on disk; Esc during the
// writing puts the file back as it was. A write error keeps what reached the
// file and says so. The program's own file and its ConfigFile are never
// written. The name and the append answer are kept for the next time.
void SendToFile(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_SEND_TO_FILE_H_
