// A terminal type as terminfo describes it: the capability strings, numbers
// and flags the terminal back end drives the screen with. It is read from the
// system's database (through the terminfo library, which needs no locale) or
// from a compiled entry held in memory, such as the description the runtime
// carries (fallback_terminfo.h), so that no file is ever written for it.
//
// Strings are kept without their padding marks ("$<5>"): the back end writes
// them as they are, padding being a matter of terminals that predate the ones
// a book meets.
#ifndef BINDERY_PLATFORM_POSIX_TERMINAL_DESCRIPTION_H_
#define BINDERY_PLATFORM_POSIX_TERMINAL_DESCRIPTION_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace bindery {

class TerminalDescription {
 public:
  enum class Lookup {
    kFound,
    kUnusable,  // the database has the type, and it is no screen (a hardcopy terminal)
    kMissing,   // no entry, a generic one (such as "unknown"), or no database at all
  };

  // The database's entry for `name`, found where terminfo programs look
  // (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's directories).
  static Lookup FromDatabase(const std::string& name, TerminalDescription* out);

  // A compiled entry as tic writes it (term(5), with 16-bit or 32-bit
  // numbers); the user-defined capabilities after the standard ones are not
  // read. nullopt when the bytes are no whole entry.
  static std::optional<TerminalDescription> FromCompiled(std::string_view entry);

  // The first of the entry's names, such as "xterm-256color".
  const std::string& Name() const { return name_; }

  // The capability's string, "" when the terminal has none.
  std::string_view String(std::string_view cap) const;
  bool Has(std::string_view cap) const { return !String(cap).empty(); }
  // The capability's number, -1 when the terminal has none.
  int Number(std::string_view cap) const;
  bool Flag(std::string_view cap) const;

  // A string capability with its parameters filled in (cursor positions as
  // terminfo counts them, from 0), "" when the terminal has none.
  std::string Format(std::string_view cap, int p1, int p2 = 0) const;
  // The same for a capability string in hand.
  static std::string FormatString(const std::string& cap, int p1, int p2 = 0);

 private:
  std::string name_;
  std::map<std::string, std::string, std::less<>> strings_;
  std::map<std::string, int, std::less<>> numbers_;
  std::set<std::string, std::less<>> flags_;
};

// A capability string without its padding marks ("$<5>", "$<2*/>").
std::string WithoutPadding(std::string_view s);

}  // namespace bindery

#endif  // BINDERY_PLATFORM_POSIX_TERMINAL_DESCRIPTION_H_
