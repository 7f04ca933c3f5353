// The reader's keys: one table from keys to the commands of the text view.
// The key loop looks a key up here and nowhere else, so a key acts only when
// the table names it; the sample book's list of keys and the hints on the
// title and status rows are checked against this table by its tests.
#ifndef BINDERY_APP_KEY_TABLE_H_
#define BINDERY_APP_KEY_TABLE_H_

#include <optional>
#include <span>

#include "platform/keys.h"

namespace bindery {

enum class Command {
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kStartOfBook,
  kEndOfBook,
  kNextSection,
  kPreviousSection,
  kColumnLeft,
  kColumnRight,
  kShiftLeft8,
  kShiftRight8,
  kToggleAutoScroll,
  kAutoScrollSpeed,  // the digit of the key is the speed
  kSectionMenu,      // M and F10: the position is recorded first
  kMenuOrQuit,       // Esc: the section menu, or the quit question without one
  kSetBookmark,
  kGoToBookmark,
  kGoBack,
  kFind,
  kRepeatFind,
  kNextLink,      // the links the screen shows, in turn
  kPreviousLink,
  kFollowLink,    // Enter: the chosen link, or without one the search again
  kMark,
  kSendToFile,
  kPrint,
  kProgramMenu,
  kInfoBox,
  kHelp,
  kNextColourScheme,
  kQuit,
  kStopForShell,
};

struct KeyBinding {
  Key key;  // letters in capitals: either case finds them
  Command command;
};

// Every binding, in the order the sample book lists the keys.
std::span<const KeyBinding> KeyBindings();

// The command a key stands for in the text view, or nothing. Letters count in
// either case, with or without Ctrl and Alt. A character that has no command
// of its own and that an 8-bit meta terminal sends for an Alt key (U+00E3 for
// Alt-C) gives that Alt key's command, so such a terminal's Alt keys work
// while the same character stays text wherever text is typed.
std::optional<Command> CommandFor(Key k);

}  // namespace bindery

#endif  // BINDERY_APP_KEY_TABLE_H_
