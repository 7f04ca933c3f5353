// Running a program with the book swapped out: the book image is written to a
// private swap file and released while the child runs, then read back and
// checked. When it cannot be brought back the reader cannot go on: it ends
// with exit code 255 (no memory for it) or 254 (the file is gone, short or
// damaged).
#ifndef BINDERY_LAUNCH_SWAP_EXEC_H_
#define BINDERY_LAUNCH_SWAP_EXEC_H_

#include <cstddef>
#include <string>
#include <vector>

#include "launch/launch_state.h"
#include "viewer/reader.h"

namespace bindery {

inline constexpr int kExitNoMemoryBack = 255;
inline constexpr int kExitSwapUnreadable = 254;

// Creates the swap file `name` (mode 0600, never an existing file) when its
// file system has more than image_size bytes free, and has it removed at exit
// should the reader end before ReleaseSwap. True when it is ready; false, with
// nothing made, when a swap file is in use already.
bool PrepareSwap(LaunchState& st, size_t image_size, const std::string& name);
// Writes the book out, releases it, runs the program and reads the book back
// (checked against a CRC taken before). Needs a swap file from PrepareSwap.
// Returns 1 when there is none or writing out failed (nothing run, the book
// intact), else the child's start code. Throws ProgramExit{255 or 254} when
// the book cannot be brought back, the swap file removed first.
int ExecWithSwap(Reader& r, LaunchState& st, const std::string& path, const std::string& arg0,
                 const std::vector<std::string>& args);
// Closes and removes the swap file; nothing when none is in use.
void ReleaseSwap(LaunchState& st);

}  // namespace bindery

#endif  // BINDERY_LAUNCH_SWAP_EXEC_H_
