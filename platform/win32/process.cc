#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string_view>

#include "platform/files.h"
#include "platform/signals.h"
#include "platform/win32/wide.h"

namespace bindery {

// An unset variable and an empty one both come back as "".
std::string EnvironmentValue(const char* name) {
  const std::wstring wname = Wide(name);
  const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  // The second call leaves out the terminator the first one counted: "abc" gives n = 4 and got =
  // 3. Should the value have grown in between, got is at least n and the result is empty.
  value.resize(got < n ? got : 0);
  return Utf8(value);
}

bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFileEntry(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attrs = GetFileAttributesW(Wide(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool NameHasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension of a file name, lower-cased with its dot; "" without one.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t sep = name.find_last_of("\\/:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  return Lower(name.substr(dot));
}

// What starts by itself; anything else the command interpreter opens.
bool IsProgramFile(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == ".exe" || ext == ".com";
}

}  // namespace

std::vector<std::string> ProgramExtensions() {
  // What the command interpreter runs by a bare name, in its order: a
  // batch file or a script as well as a program (those run through cmd).
  const std::string list = EnvironmentValue("PATHEXT");
  std::vector<std::string> out;
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    const std::string ext = Lower(list.substr(at, end - at));
    if (ext.size() >= 2 && ext[0] == '.' && ext.find_first_of("\\/:. ", 1) == std::string::npos &&
        std::find(out.begin(), out.end(), ext) == out.end())
      out.push_back(ext);
    at = end + 1;
  }
  // The system's own list when the variable is unset or holds nothing usable.
  if (out.empty()) out = {".com", ".exe", ".bat", ".cmd", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh", ".msc"};
  return out;
}

bool IsShellCommand(const std::string& name) {
  // The commands cmd carries itself, which no file on PATH holds; cmd takes
  // them before any program of the same name, and so does the reader.
  static constexpr std::string_view kBuiltIn[] = {
      "assoc", "break", "call",  "cd",     "chdir", "cls",    "color", "copy",   "date",   "del",
      "dir",   "dpath", "echo",  "endlocal", "erase", "for",  "ftype", "goto",   "if",     "md",
      "mkdir", "mklink", "move", "path",   "pause", "popd",   "prompt", "pushd", "rd",     "rem",
      "ren",   "rename", "rmdir", "set",   "setlocal", "shift", "start", "time", "title",  "type",
      "ver",   "verify", "vol"};
  const std::string lower = Lower(name);
  return std::find(std::begin(kBuiltIn), std::end(kBuiltIn), lower) != std::end(kBuiltIn);
}

namespace {

// Takes a drive with a slash ("C:\bin") or two leading slashes ("\\server\share"). "C:bin" and
// "\bin" are refused, since they depend on the current directory or drive.
bool IsAbsoluteDirectory(const std::string& dir) {
  if (dir.size() >= 3 && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')) return true;
  return dir.size() >= 2 && (dir[0] == '\\' || dir[0] == '/') && (dir[1] == '\\' || dir[1] == '/');
}

bool HasProgramExtension(const std::string& name) {
  const std::string ext = ExtensionOf(name);
  if (ext.empty()) return false;
  const std::vector<std::string> runnable = ProgramExtensions();
  return ext == ".exe" || ext == ".com" || std::find(runnable.begin(), runnable.end(), ext) != runnable.end();
}

// Returns the first match in list order. The name is joined as given, with no extension tried, so
// callers add one from ProgramExtensions themselves if they want it.
std::optional<std::string> Search(const std::string& name, const std::string& dir_list, bool executable) {
  if (name.empty()) return std::nullopt;
  // What PATHEXT names (and ".com" and ".exe" always) runs by its name: that
  // is all Windows has of an execute permission.
  if (executable && !HasProgramExtension(name)) return std::nullopt;
  size_t at = 0;
  while (at <= dir_list.size()) {
    size_t end = dir_list.find(';', at);
    if (end == std::string::npos) end = dir_list.size();
    std::string dir = dir_list.substr(at, end - at);
    // Moved on before the checks below, so that the continue cannot loop on the same entry.
    at = end + 1;
    // PATH entries may be quoted to hold a ';'.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    if (!IsAbsoluteDirectory(dir)) continue;  // never the current directory
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    // The trimming above stops at three characters, so "C:\" keeps its slash and must not get a
    // second one.
    const std::string path = dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + name;
    if (IsFileEntry(path)) return path;
  }
  return std::nullopt;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds blanks or quotes or is empty, backslashes doubled
// only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  // Without quotes around it or in it, an argument's backslashes are read literally, so it can go
  // in unchanged.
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
    // Doubled backslashes stand for themselves and one more escapes the quote: one backslash
    // before a quote becomes three.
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

namespace {

// The command interpreter: COMSPEC as Windows sets it, else the one in the
// system directory.
std::wstring CommandInterpreter() {
  const std::string comspec = EnvironmentValue("ComSpec");
  if (IsAbsoluteDirectory(comspec) && IsFileEntry(comspec)) return Wide(comspec);
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return (n > 0 && n < MAX_PATH ? std::wstring(dir, n) : std::wstring(L"C:\\Windows\\System32")) + L"\\cmd.exe";
}

// An argument as cmd reads it: in quotes when it holds a blank or is empty.
// The split took the book's quotes away, so none is inside; what the book
// left unquoted (a pipe, a redirection, "&") stays for cmd, as at its prompt.
void AppendForCmd(std::wstring& line, const std::string& arg) {
  const std::wstring w = Wide(arg);
  if (!w.empty() && w.find_first_of(L" \t") == std::wstring::npos) {
    line += w;
    return;
  }
  line += L'"';
  line += w;
  line += L'"';
}

}  // namespace

int RunChildProgram(const std::string& path, const std::string& arg0, const std::vector<std::string>& args,
                    const std::function<void()>& hand_over, const std::function<void()>& take_back) {
  // One of cmd's own commands, or a batch file or script: cmd runs it, as
  // it would at its prompt (/d: without the AutoRun commands a user may have
  // set for interactive use; /s /c: the rest, its outer quotes taken off,
  // is the command).
  const bool builtin = !NameHasDirectory(path) && IsShellCommand(path);
  std::wstring wpath = Wide(path);
  std::wstring line;
  if (builtin || !IsProgramFile(path)) {
    if (!builtin) {
      const DWORD attrs = GetFileAttributesW(wpath.c_str());
      if (attrs == INVALID_FILE_ATTRIBUTES) return ExecCodeFromErrno(ErrnoFromLastError());
      if (attrs & FILE_ATTRIBUTE_DIRECTORY) return exec_code::kAccessDenied;
    }
    std::wstring command;
    if (builtin) command = Wide(path);
    else AppendForCmd(command, path);
    for (const std::string& a : args) {
      command += L' ';
      AppendForCmd(command, a);
    }
    wpath = CommandInterpreter();
    line = L"cmd /d /s /c \"" + command + L"\"";
  } else {
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return ExecCodeFromErrno(ErrnoFromLastError());
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return exec_code::kAccessDenied;
    AppendQuoted(line, Wide(arg0));
    for (const std::string& a : args) {
      line += L' ';
      AppendQuoted(line, Wide(a));
    }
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

// Returns the child's exit status, or 127, as a shell does for a command it cannot find, when the
// start fails. The env entries are set in this process for the child to inherit, and they stay set
// afterwards.
int RunInForeground(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    // Split at the first "=", so "A=b=c" sets A to "b=c"; an entry without one is skipped.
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
    // Needed on this path too, or the control handler would go on swallowing Ctrl-C as if a child
    // had the console.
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
  // On success n is the length without the terminator; a larger value is the size the buffer would
  // have needed.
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

// Gives the day of the last write in local time, to match Today.
std::optional<CalendarDate> FileDate(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  FILETIME local;
  SYSTEMTIME t;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t))
    return std::nullopt;
  return FromSystemTime(t);
}

// Tries the path as a file, then as a directory, which goes only if it is empty.
bool RemoveEntry(const std::string& path) {
  const std::wstring w = Wide(path);
  if (DeleteFileW(w.c_str())) return true;
  return RemoveDirectoryW(w.c_str());
}

// Counts what this user may still use, quotas included; 0 also stands for a failed query.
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

// Writes from the start of the file, wherever the descriptor stood. Pieces of at most 16 MiB keep
// the count within what _write takes and returns: 40 MiB goes as 16, 16 and 8.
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
    // Zero means the file ended early, so a file shorter than size is a failure.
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
  // Allocated and not freed, so that no static destructor can take the set away before
  // RemoveListedFiles walks it at exit.
  static std::set<std::string>* list = new std::set<std::string>;
  return *list;
}

void RemoveListedFiles() {
  for (const std::string& path : ExitList()) DeleteFileW(Wide(path).c_str());
}

}  // namespace

void RemoveAtExit(const std::string& path) {
  // A static initializer runs once, so the exit handler is registered on the first call and not
  // again.
  static const bool installed = [] { return std::atexit(RemoveListedFiles) == 0; }();
  (void)installed;
  ExitList().insert(path);
}

// The list is a set, so one call here undoes several RemoveAtExit calls for the same path; the
// spelling must match exactly.
void ForgetAtExit(const std::string& path) { ExitList().erase(path); }

}  // namespace bindery
