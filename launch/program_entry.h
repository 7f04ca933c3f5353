// Lines of the book that name a program: "[X", up to two options (-P: no
// pause afterwards, -S: run without swapping the book out), ':', the command,
// ']', then the text the reader sees.
#ifndef BINDERY_LAUNCH_PROGRAM_ENTRY_H_
#define BINDERY_LAUNCH_PROGRAM_ENTRY_H_

#include <string>
#include <string_view>

#include "book/decoder.h"

namespace bindery {

// One entry line taken apart; the strings are in the book's character set.
struct ProgramEntry {
  std::string name;        // the program as the book writes it: used for the lookup
  std::string upper_name;  // the same upper-cased: used in messages
  std::string parameters;  // the rest of the command, leading spaces removed
  bool no_pause = false;   // -P: no pause after the program
  bool no_swap = false;    // -S: the book stays in memory while it runs
  // No ':' or no closing ']': such an entry is never run and is reported as
  // not found, so that the author sees which line is wrong.
  bool malformed = false;
};

// Whether a decoded line (codes kept) of this kind is a program entry.
bool IsProgramEntry(std::string_view text, LineKind kind);

// Takes apart an entry line (decoded, codes kept, starting with "[X"). Never
// fails: a line it cannot read comes back malformed, named by what could be
// read. Options are taken in either case; any other "-" letter is skipped.
ProgramEntry ParseProgramEntry(std::string_view text);

}  // namespace bindery

#endif  // BINDERY_LAUNCH_PROGRAM_ENTRY_H_
