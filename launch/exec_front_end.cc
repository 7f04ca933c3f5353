#include "launch/exec_front_end.h"

#include <chrono>

#include "launch/swap_exec.h"
#include "platform/cp437.h"

namespace bindery {

std::optional<std::string> ResolveProgram(const std::string& name, const std::string& path_list) {
  if (name.empty()) return std::nullopt;
  // The interpreter's own commands come first, as at its prompt.
  if (!NameHasDirectory(name) && IsShellCommand(name)) return name;
  if (NameHasDirectory(name)) return name;
  if (auto found = SearchExecutable(name, path_list)) return found;
  if (name.find('.') == std::string::npos) {
    for (const std::string& ext : ProgramExtensions())
      if (auto found = SearchExecutable(name + ext, path_list)) return found;
  }
  return SearchDirectories(name, path_list);
}

namespace {

// Days since 1 January 1970. A day past the month's end counts on into the
// next month, so that date arithmetic on the fields stays whole.
int DayNumber(const CalendarDate& d) {
  using namespace std::chrono;
  const year_month_day date{year{d.year}, month{unsigned(d.month)}, day{unsigned(d.day)}};
  return int(sys_days(date).time_since_epoch().count());
}

}  // namespace

bool IsStaleSwapFile(const CalendarDate& file, const CalendarDate& today) {
  return DayNumber(today) - DayNumber(file) > 1;
}

void ChooseSwapFileName(LaunchState& st, const std::string& dir, const CalendarDate& today) {
  for (;;) {
    const std::string name = dir + "/btswap" + st.swap_digit + ".$$$";
    st.swap_file_name = name;
    if (!PathExists(name)) return;
    const std::optional<CalendarDate> date = FileDate(name);
    // A stale file that cannot be removed (another user's, say) counts as
    // taken, so the search moves on instead of trying it for ever.
    if (date && IsStaleSwapFile(*date, today) && RemoveEntry(name)) continue;
    if (st.swap_digit >= '9') return;
    ++st.swap_digit;
  }
}

int RunProgram(Reader& r, LaunchState& st, const ProgramEntry& entry) {
  st.exec_result = exec_code::kNotFound;
  if (entry.malformed) return st.exec_result;
  // The decoded text is UTF-8, as the system's names and the program's
  // arguments are.
  const std::string& name = entry.name;
  const std::optional<std::string> path = ResolveProgram(name, EnvironmentValue("PATH"));
  if (!path) return st.exec_result;

  const std::string dir = st.swap_directory.empty() ? TemporaryDirectory() : st.swap_directory;
  ChooseSwapFileName(st, dir, Today());

  // The parameters and the path go to the program whole, with or without the
  // swap: a cut argument would make the program act on something the book
  // never named.
  const std::vector<std::string> args = SplitArguments(entry.parameters);
  if (!entry.no_swap && PrepareSwap(st, r.book.Payload().size(), st.swap_file_name)) {
    try {
      st.exec_result = ExecWithSwap(r, st, *path, name, args);
    } catch (...) {
      ReleaseSwap(st);
      throw;
    }
    ReleaseSwap(st);
    return st.exec_result;
  }
  st.exec_result = RunChildProgram(*path, name, args, [&] { HandTerminalOver(r, st); }, nullptr);
  return st.exec_result;
}

void HandTerminalOver(Reader& r, LaunchState& st) {
  r.con().Present();
  r.con().Backend().Suspend();
  st.terminal_handed_over = true;
}

void TakeTerminalBack(Reader& r, LaunchState& st) {
  if (!st.terminal_handed_over) return;
  st.terminal_handed_over = false;
  r.con().Backend().Resume();
}

}  // namespace bindery
