// Windows names files, variables and command lines in UTF-16; the rest of
// the reader keeps UTF-8. These convert at the edge, in the Win32 half only.
#ifndef BINDERY_PLATFORM_WIN32_WIDE_H_
#define BINDERY_PLATFORM_WIN32_WIDE_H_

#include <string>
#include <string_view>

namespace bindery {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// The last Win32 error as a C library errno value (ENOENT, EACCES, ...), for
// the messages that name a cause.
int ErrnoFromLastError();

}  // namespace bindery

#endif  // BINDERY_PLATFORM_WIN32_WIDE_H_
