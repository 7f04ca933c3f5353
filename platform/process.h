// Running other programs and the private files that hold the book while one
// runs: the PATH search, fork and exec with exec failures reported as the
// classic load-and-execute error codes, and small file helpers for the swap
// file in the temporary directory.
#ifndef BINDERY_PLATFORM_PROCESS_H_
#define BINDERY_PLATFORM_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

// Load-and-execute error codes, as the launcher reports them.
namespace exec_code {
inline constexpr int kRan = 0;
inline constexpr int kSwapFailed = 1;
inline constexpr int kNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNoMemory = 8;
inline constexpr int kBadFormat = 11;
}  // namespace exec_code

// The code for an errno value from a failed exec (ENOENT 2, ENOTDIR 3,
// EACCES 5, ENOMEM / E2BIG 8, ENOEXEC 11; anything else 5).
int ExecCodeFromErrno(int err);

// The value of an environment variable, "" when unset.
std::string EnvironmentValue(const char* name);

// True when something (file, directory, link to either) exists under path.
bool PathExists(const std::string& path);
// True when path names an existing entry that is not a directory.
bool IsFileEntry(const std::string& path);

// Looks for name in each directory of a ':'-separated list, in order, and
// returns "dir/name" for the first directory holding a file of that name
// (anything but a directory). Empty and relative entries are skipped: they
// would make the current directory part of the search.
std::optional<std::string> SearchDirectories(const std::string& name, const std::string& dir_list);
// The same for a program: the first such file this user may execute. Files
// that cannot be executed are passed over, as exec and shells do.
std::optional<std::string> SearchExecutable(const std::string& name, const std::string& dir_list);

// What separates the directories of PATH: ':', or ';' on Windows, whose
// directory names hold a drive's colon.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// True when a program's name says where it is, so that it is used as written
// and never searched for: it holds a '/' (on Windows also a '\\' or a
// drive, "C:").
bool NameHasDirectory(const std::string& name);

// The extensions tried, in order, for a program named without one: ".com",
// then ".exe"; on Windows those PATHEXT lists, in its order (".bat" and
// ".cmd" among them by default).
std::vector<std::string> ProgramExtensions();

// True for a command that the system's command interpreter carries itself
// and no file holds: on Windows cmd's own (DATE, DIR, ECHO, TYPE, ...),
// which RunChildProgram then runs through cmd, as at its prompt. Never
// elsewhere: there every command a book names is a program file.
bool IsShellCommand(const std::string& name);

// Splits a command tail into arguments at spaces and tabs. Double quotes
// group blanks into one argument and are removed ("two words" is one
// argument, "" an empty one); nothing else of a shell is there: no
// variables, no globbing, no pipes, no redirection.
std::vector<std::string> SplitArguments(const std::string& tail);

// Runs the program at path (used as given: no search) with argv[0] = arg0 and
// the arguments, in the reader's environment, and waits for it. On Windows
// a path that is a shell command (IsShellCommand), or a file other than a
// ".exe" or ".com" (a batch file, a script), runs through `cmd /c`. hand_over is
// called just before the child starts and take_back once it has ended; both
// are skipped when the program plainly cannot be started (missing, a
// directory, not executable). Returns 0 when the program ran (its own exit
// status is not looked at), else the load-and-execute error code. While the
// child runs, the terminal's signals are its own (signals.h): Ctrl-C and
// Ctrl-\ typed at it do not end the reader, and Ctrl-Z stops both. A
// termination signal sent to the reader meanwhile stays pending until the
// child has ended.
int RunChildProgram(const std::string& path, const std::string& arg0, const std::vector<std::string>& args,
                    const std::function<void()>& hand_over, const std::function<void()>& take_back);

// Runs the program at path (used as given) with the arguments, and with the
// NAME=value entries of `env` added to this environment, in the foreground of
// the terminal, and waits for it. Returns its exit status, 128 + the signal
// that ended it, or 127 when it could not be started (the reason on
// stderr). While it runs, Ctrl-C and Ctrl-\ are the child's alone and a
// termination signal sent to this process is passed on to it; when the child
// stops as a shell job, this process stops too, so that the shell sees the
// job stopped, and both go on when it is continued.
int RunInForeground(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env);

// How a pause on the plain terminal ended.
enum class PlainPause {
  kNoTerminal,  // nothing written: there is no controlling terminal
  kKey,         // a key was pressed
  kSignal,      // a termination signal is pending (signals.h)
};

// For a display handed over to a child: writes message centred in the first
// 80 columns of the terminal's bottom row, below whatever the child left
// there, between the bytes `look` (which select its colours) and `normal`
// (which end them), and waits for one key (Ctrl-C included). Keys typed
// before the message appeared are not an answer: they are discarded. A
// termination signal ends the wait at once. A SIGTSTP from outside (Ctrl-Z
// itself is a key here) gives the terminal back and stops; once continued,
// the message is shown again.
PlainPause PauseOnPlainTerminal(std::string_view message, std::string_view look, std::string_view normal);

// The temporary directory: TMPDIR when set (and absolute), else /tmp.
std::string TemporaryDirectory();

struct CalendarDate {
  int day = 1;    // 1..31
  int month = 1;  // 1..12
  int year = 1970;
};
CalendarDate Today();
// The local date of a file's last modification (not following a final link).
std::optional<CalendarDate> FileDate(const std::string& path);
// Removes the directory entry (a link itself, never what it points to).
bool RemoveEntry(const std::string& path);
// Bytes free for an unprivileged user on the file system holding dir; 0 when
// it cannot be told.
uint64_t FreeSpace(const std::string& dir);

// A new file only this user can read (mode 0600). Fails (-1) when anything
// of that name already exists, so a planted file or link is never reused.
int CreatePrivateFile(const std::string& path);
bool WriteAllAt(int fd, const uint8_t* data, size_t size);
bool ReadAllAt(int fd, uint8_t* data, size_t size);
void CloseFile(int fd);

// A file removed when the program ends, should nobody remove it earlier.
void RemoveAtExit(const std::string& path);
void ForgetAtExit(const std::string& path);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_PROCESS_H_
