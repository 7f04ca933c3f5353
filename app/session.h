// One run of the reader as the key loop works on it: the reader's context and,
// beside it, the state each command keeps for the whole run. Each command
// folder owns its state's type, and nothing below app/ can name another's;
// the key loop hands every command its own. A session is the context itself
// to the view's functions, which take the Reader it is.
#ifndef BINDERY_APP_SESSION_H_
#define BINDERY_APP_SESSION_H_

#include "launch/launch_state.h"
#include "menus/selection_list.h"
#include "output/output_range.h"
#include "output/print.h"
#include "output/send_to_file.h"
#include "search/find.h"
#include "viewer/reader.h"

namespace bindery {

struct Session : Reader {
  using Reader::Reader;

  SearchState search;
  OutputRange range;  // shared by T and P: each sets it before writing
  SendState send;
  PrintState print;
  MenuState menu;
  LaunchState launch;
};

}  // namespace bindery

#endif  // BINDERY_APP_SESSION_H_
