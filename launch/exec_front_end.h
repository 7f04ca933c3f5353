// RunProgram: from the program an entry names to a finished child. Finds the
// program, picks the swap file name, and runs it with the book swapped out
// (or left in memory for -S, or when no swap file can be had).
#ifndef BINDERY_LAUNCH_EXEC_FRONT_END_H_
#define BINDERY_LAUNCH_EXEC_FRONT_END_H_

#include <optional>
#include <string>

#include "launch/launch_state.h"
#include "launch/program_entry.h"
#include "platform/process.h"
#include "viewer/reader.h"

namespace bindery {

// A name with a '/' is used as written, and so is a command the system's
// interpreter carries itself (IsShellCommand: cmd's DATE or DIR on
// Windows). A bare name is looked for along the directory list (PATH) only, never in the current directory: first as
// written, then, for a name without a '.', with ".com" and then ".exe", each
// through all directories before the next. Files that cannot be executed are
// passed over; when nothing else is found, the first such file of the name as
// written is returned, so that starting it says why it cannot run. Nothing
// for an empty name, or a bare name that no directory holds.
std::optional<std::string> ResolveProgram(const std::string& name, const std::string& path_list);

// A leftover swap file is stale when it was last written before yesterday:
// another reader's file of today or yesterday may belong to a program still
// running. Whole dates are compared, across months and years; a file dated
// after today (a clock set back) is not stale.
bool IsStaleSwapFile(const CalendarDate& file, const CalendarDate& today);

// Sets st.swap_file_name to dir/btswapN.$$$ from st.swap_digit on: a free
// name, a stale file's name once that file is removed, or the next digit for a
// fresh file. Digit 9 is taken without testing; creating the file then fails
// if it is someone else's, and the program runs without swapping.
void ChooseSwapFileName(LaunchState& st, const std::string& dir, const CalendarDate& today);

// Runs the entry's program and returns (and keeps in st.exec_result) what
// came of it: 0 ran, 1 the book could not be swapped out, 2 not found, else
// the start error.
// When a child was started the display is left handed over, so that a pause
// can still show what the child wrote; TakeTerminalBack ends that. The swap
// file is gone on return, and when a throw passes through (ProgramExit from
// ExecWithSwap included).
int RunProgram(Reader& r, LaunchState& st, const ProgramEntry& entry);

// Shows the reader's screen as it is and gives the display to a child.
void HandTerminalOver(Reader& r, LaunchState& st);
// Takes the display back after a child; nothing when it was not handed over.
void TakeTerminalBack(Reader& r, LaunchState& st);

}  // namespace bindery

#endif  // BINDERY_LAUNCH_EXEC_FRONT_END_H_
