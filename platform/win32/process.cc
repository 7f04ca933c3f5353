#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/files.h"
#include "platform/signals.h"
#include "platform/win32/wide.h"

namespace bindery {

std::string EnvironmentValue(const char* name) {
  const std::wstring wname = Wide(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(got < n ? got : 0);
  return Utf8(value);
}

void UnsetEnvironmentValue(const char* name) { SetEnvironmentVariableW(Wide(name).c_str(), nullptr); }

bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFileEntry(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attrs = GetFileAttributesW(Wide(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool NameHasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

std::vector<std::string> ProgramExtensions() {
  // PATHEXT lists what the command interpreter runs by a bare name; the
  // reader starts programs itself, without it, so of that list only the two
  // kinds of program file count (a batch file needs the interpreter).
  std::string list = EnvironmentValue("PATHEXT");
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string ext = list.substr(at, end - at);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if ((ext == ".com" || ext == ".exe") && std::find(out.begin(), out.end(), ext) == out.end()) out.push_back(ext);
    at = end + 1;
  }
  for (const char* ext : {".com", ".exe"})
    if (std::find(out.begin(), out.end(), ext) == out.end()) out.push_back(ext);
  return out;
}

namespace {

bool IsAbsoluteDirectory(const std::string& dir) {
  if (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) return true;
  return dir.size() >= 2 && (dir[0] == '\\' || dir[0] == '/') && (dir[1] == '\\' || dir[1] == '/');
}

bool HasProgramExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".com" || ext == ".exe";
}

std::optional<std::string> Search(const std::string& name, const std::string& dir_list, bool executable) {
  if (name.empty()) return std::nullopt;
  // Only ".com" and ".exe" files start as programs: that is all Windows has
  // of an execute permission.
  if (executable && !HasProgramExtension(name)) return std::nullopt;
  size_t at = 0;
  while (at <= dir_list.size()) {
    size_t end = dir_list.find(';', at);
    if (end == std::string::npos) end = dir_list.size();
    std::string dir = dir_list.substr(at, end - at);
    at = end + 1;
    // PATH entries may be quoted to hold a ';'.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!IsAbsoluteDirectory(dir)) continue;  // never the current directory
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    const std::string path = dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + name;
    if (IsFileEntry(path)) return path;
  }
  return std::nullopt;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds blanks or quotes or is empty, backslashes doubled
// only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::optional<std::string> SearchDirectories(const std::string& name, const std::string& dir_list) {
  return Search(name, dir_list, false);
}

std::optional<std::string> SearchExecutable(const std::string& name, const std::string& dir_list) {
  return Search(name, dir_list, true);
}

int RunChildProgram(const std::string& path, const std::string& arg0, const std::vector<std::string>& args,
                    const std::function<void()>& hand_over, const std::function<void()>& take_back) {
  const std::wstring wpath = Wide(path);
  const DWORD attrs = GetFileAttributesW(wpath.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return ExecCodeFromErrno(ErrnoFromLastError());
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return exec_code::kAccessDenied;

  std::wstring line;
  AppendQuoted(line, Wide(arg0));
  for (const std::string& a : args) {
    line += L' ';
    AppendQuoted(line, Wide(a));
  }
  if (hand_over) hand_over();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The child shares this console: what it writes shows where the book was,
  // and Ctrl-C typed at it is its own (signals.cc lets it pass).
  ChildSignalsBegin();
  const BOOL started = CreateProcessW(wpath.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &si, &pi);
  int result = exec_code::kRan;
  if (!started) {
    result = ExecCodeFromErrno(ErrnoFromLastError());
  } else {
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  ChildSignalsEnd();
  if (take_back) take_back();
  return result;
}

int RunInForeground(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos)
      SetEnvironmentVariableW(Wide(entry.substr(0, eq)).c_str(), Wide(entry.substr(eq + 1)).c_str());
  }
  std::wstring line;
  AppendQuoted(line, Wide(path));
  for (const std::string& a : args) {
    line += L' ';
    AppendQuoted(line, Wide(a));
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ChildSignalsBegin();
  if (!CreateProcessW(Wide(path).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ChildSignalsEnd();
    return 127;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ChildSignalsEnd();
  return int(code);
}

PlainPause PauseOnPlainTerminal(std::string_view, std::string_view, std::string_view) {
  // The console back end pauses on the console itself; there is no plain
  // terminal to fall back on.
  return PlainPause::kNoTerminal;
}

std::string TemporaryDirectory() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp";
  std::wstring dir(buf, n);
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return Utf8(dir);
}

namespace {
CalendarDate FromSystemTime(const SYSTEMTIME& t) { return CalendarDate{t.wDay, t.wMonth, t.wYear}; }
}  // namespace

CalendarDate Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return FromSystemTime(t);
}

std::optional<CalendarDate> FileDate(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t))
    return std::nullopt;
  return FromSystemTime(t);
}

bool RemoveEntry(const std::string& path) {
  const std::wstring w = Wide(path);
  if (DeleteFileW(w.c_str())) return true;
  return RemoveDirectoryW(w.c_str());
}

uint64_t FreeSpace(const std::string& dir) {
  ULARGE_INTEGER free_to_caller;
  if (!GetDiskFreeSpaceExW(Wide(dir).c_str(), &free_to_caller, nullptr, nullptr)) return 0;
  return free_to_caller.QuadPart;
}

int CreatePrivateFile(const std::string& path) {
  // CREATE_NEW fails on anything already there, a planted file included;
  // the temporary directory is the user's own.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(intptr_t(h), _O_RDWR | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t size) {
  if (_lseeki64(fd, 0, SEEK_SET) != 0) return false;
  while (size > 0) {
    const int n = _write(fd, data, unsigned(std::min<size_t>(size, 1 << 24)));
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool ReadAllAt(int fd, uint8_t* data, size_t size) {
  if (_lseeki64(fd, 0, SEEK_SET) != 0) return false;
  while (size > 0) {
    const int n = _read(fd, data, unsigned(std::min<size_t>(size, 1 << 24)));
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

void CloseFile(int fd) {
  if (fd >= 0) _close(fd);
}

namespace {

std::set<std::string>& ExitList() {
  static std::set<std::string>* list = new std::set<std::string>;
  return *list;
}

void RemoveListedFiles() {
  for (const std::string& path : ExitList()) DeleteFileW(Wide(path).c_str());
}

}  // namespace

void RemoveAtExit(const std::string& path) {
  static const bool installed = [] { return std::atexit(RemoveListedFiles) == 0; }();
  (void)installed;
  ExitList().insert(path);
}

void ForgetAtExit(const std::string& path) { ExitList().erase(path); }

}  // namespace bindery
