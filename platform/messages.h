// The lines a program writes for its user outside the full screen (a wrong
// argument, a book that cannot be read): on standard error, in the encoding
// the user's display reads, under the name the user knows the program by.
#ifndef BINDERY_PLATFORM_MESSAGES_H_
#define BINDERY_PLATFORM_MESSAGES_H_

#include <string>
#include <string_view>

namespace bindery {

// Writes UTF-8 text to standard error: as it is on a POSIX system (whose
// terminal takes UTF-8); on Windows to a console as its own characters, and
// to a file or pipe in the console's code page (the system's ANSI one
// without a console), with CR LF line ends.
void WriteToStandardError(std::string_view utf8);

// The name the program was run by, for its messages: argv0's last
// component; on Windows its own file's name, which the system knows in full
// whatever the code page of the command line.
std::string NameRunBy(const char* argv0);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_MESSAGES_H_
