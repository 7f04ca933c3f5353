// The terminal description a book falls back on when the system it runs on
// does not know the user's terminal, or has no terminfo database at all: the
// xterm family's, which every terminal in use today speaks. The runtime
// carries a compiled copy, taken from the build machine's database at build
// time, so that a book shows its full screen even where no database is.
#ifndef BINDERY_PLATFORM_FALLBACK_TERMINFO_H_
#define BINDERY_PLATFORM_FALLBACK_TERMINFO_H_

#include <string>
#include <string_view>

namespace bindery {

inline constexpr char kFallbackTerminalType[] = "xterm-256color";

// The compiled terminfo entry of kFallbackTerminalType, as tic wrote it.
std::string_view BuiltInTerminfoEntry();

// ncurses reads descriptions only from files. While an object of this class
// lives, TERMINFO names a private directory (mode 0700, made under the
// temporary directory) holding the built-in entry, which ncurses then finds
// before the system's. The destructor puts TERMINFO back exactly as it was
// (unset, empty or a value), so that programs started later see the user's
// environment, and removes the directory. Ready() is false when the
// directory could not be made; the environment is then left alone.
class BuiltInTerminfo {
 public:
  BuiltInTerminfo();
  ~BuiltInTerminfo();
  BuiltInTerminfo(const BuiltInTerminfo&) = delete;
  BuiltInTerminfo& operator=(const BuiltInTerminfo&) = delete;

  bool Ready() const { return !dir_.empty(); }
  // The directory TERMINFO names, "" when not Ready().
  const std::string& Directory() const { return dir_; }

 private:
  void Remove();

  std::string dir_;
  bool had_terminfo_ = false;
  std::string old_terminfo_;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_FALLBACK_TERMINFO_H_
