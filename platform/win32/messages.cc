#include "platform/messages.h"

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/win32/wide.h"

namespace bindery {

void WriteToStandardError(std::string_view utf8) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == INVALID_HANDLE_VALUE || err == nullptr) return;
  std::wstring text;
  for (wchar_t c : Wide(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  DWORD mode = 0, wrote = 0;
  if (GetConsoleMode(err, &mode)) {
    // The console shows its own characters, whatever its code page.
    WriteConsoleW(err, text.data(), DWORD(text.size()), &wrote, nullptr);
    return;
  }
  // Redirected: in the code page that the console's `type`, or any program
  // reading the file as the system's text, takes it in.
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = GetACP();
  const int n = WideCharToMultiByte(page, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  std::string bytes(size_t(n), '\0');
  WideCharToMultiByte(page, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
  WriteFile(err, bytes.data(), DWORD(bytes.size()), &wrote, nullptr);
}

std::string NameRunBy(const char* argv0) {
  const std::string self = SelfExePath(argv0);
  if (!self.empty()) return FileName(self);
  return argv0 == nullptr ? "" : FileName(argv0);
}

}  // namespace bindery
