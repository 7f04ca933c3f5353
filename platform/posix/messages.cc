/*
 * Writes messages to standard error and names the program from argv[0], empty if null.
 */
#include "platform/messages.h"

#include <unistd.h>

#include "platform/files.h"

namespace bindery {

void WriteToStandardError(std::string_view utf8) { WriteAll(STDERR_FILENO, utf8); }

std::string NameRunBy(const char* argv0) { return argv0 == nullptr ? "" : FileName(argv0); }

}  // namespace bindery
