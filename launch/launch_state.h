// What running programs keeps for the whole run: the swap file and whether a
// child has the display.
#ifndef BINDERY_LAUNCH_LAUNCH_STATE_H_
#define BINDERY_LAUNCH_LAUNCH_STATE_H_

#include <string>

namespace bindery {

struct LaunchState {
  // The digit of the swap file's name, '1'..'9'. It only grows during a run,
  // so a name another reader's fresh file holds is not tried again.
  char swap_digit = '1';
  std::string swap_file_name;     // full path of the one ChooseSwapFileName picked
  std::string swap_directory;     // where swap files go; "" means the temporary directory
  int exec_result = 0;            // what the last RunProgram returned
  bool swap_file_in_use = false;  // PrepareSwap made the file; ReleaseSwap not yet called
  int swap_fd = -1;               // the open swap file while it is in use
  bool terminal_handed_over = false;  // a child had the display; not yet taken back
};

}  // namespace bindery

#endif  // BINDERY_LAUNCH_LAUNCH_STATE_H_
