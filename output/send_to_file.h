#ifndef BINDERY_OUTPUT_SEND_TO_FILE_H_
#define BINDERY_OUTPUT_SEND_TO_FILE_H_

#include "viewer/reader.h"

namespace bindery {

// T: writes the chosen range to a text file the user names.
void SendToFile(Reader& r);

}  // namespace bindery

#endif  // BINDERY_OUTPUT_SEND_TO_FILE_H_
