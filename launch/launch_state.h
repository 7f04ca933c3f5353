// What running programs keeps between runs.
#ifndef BINDERY_LAUNCH_LAUNCH_STATE_H_
#define BINDERY_LAUNCH_LAUNCH_STATE_H_

#include <cstdint>
#include <string>

namespace bindery {

struct LaunchState {
  char swap_digit = '1';        // SwapDigit: only ever grows during a run
  std::string swap_file_name;   // SwapFileName (full path in the temporary directory)
  std::string swap_directory;   // where swap files go; "" means the temporary directory
  int exec_result = 0;          // ExecResult of the last run
  bool swap_file_in_use = false;  // PrepareSwap made the file; ReleaseSwap not yet called
  int swap_fd = -1;             // the open swap file while it is in use
  bool terminal_handed_over = false;  // a child had the display; not yet taken back
};

}  // namespace bindery

#endif  // BINDERY_LAUNCH_LAUNCH_STATE_H_
