// The key loop: automatic scrolling between keys, and each key sent to the
// view move or command it stands for. The only place that knows every
// command.
#ifndef BINDERY_APP_KEY_LOOP_H_
#define BINDERY_APP_KEY_LOOP_H_

#include "app/session.h"

namespace bindery {

// Runs until Q. A confirmed Esc quit throws ProgramExit (after saving the
// ConfigFile and restoring the screen); so do the commands that end the run.
void KeyLoop(Session& r);
// One pass of the loop for the key k (also used by tests and fuzzers): the
// command key_table.h gives the key, if any, or for the mouse's keys the
// wheel's scroll or the click, then the counters on the title row. Returns
// false when the key was Q.
bool HandleKey(Session& r, Key k);

}  // namespace bindery

#endif  // BINDERY_APP_KEY_LOOP_H_
