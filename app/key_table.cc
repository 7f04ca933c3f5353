#include "app/key_table.h"

#include <array>

#include "platform/key_decoder.h"

namespace bindery {
namespace {

using C = Command;

// The keys a reader is told of, and nothing else: a key that is not here does
// nothing in the text view. The keypad needs no line of its own, since its
// keys arrive as the keys their caps name (digits, +, -, Enter, the arrows,
// PgDn with Ctrl), whichever form the terminal sends them in.
constexpr auto kTable = std::to_array<KeyBinding>({
    {key::kUp, C::kLineUp},
    {key::kDown, C::kLineDown},
    {key::kPgUp, C::kPageUp},
    {key::kPgDn, C::kPageDown},
    {key::kHome, C::kStartOfBook},
    {key::kEnd, C::kEndOfBook},
    {Ctrl(key::kPgUp), C::kStartOfBook},
    {Ctrl(key::kPgDn), C::kEndOfBook},
    {Char('+'), C::kNextSection},
    {Char('-'), C::kPreviousSection},
    {key::kLeft, C::kColumnLeft},
    {key::kRight, C::kColumnRight},
    {key::kTab, C::kShiftRight8},
    {Shift(key::kTab), C::kShiftLeft8},
    {Ctrl(key::kRight), C::kShiftRight8},
    {Ctrl(key::kLeft), C::kShiftLeft8},
    {Char(' '), C::kToggleAutoScroll},
    {Char('1'), C::kAutoScrollSpeed},
    {Char('2'), C::kAutoScrollSpeed},
    {Char('3'), C::kAutoScrollSpeed},
    {Char('4'), C::kAutoScrollSpeed},
    {Char('5'), C::kAutoScrollSpeed},
    {Char('6'), C::kAutoScrollSpeed},
    {Char('7'), C::kAutoScrollSpeed},
    {Char('8'), C::kAutoScrollSpeed},
    {Char('9'), C::kAutoScrollSpeed},
    {Char('M'), C::kSectionMenu},
    {FunctionKey(10), C::kSectionMenu},
    {key::kEsc, C::kMenuOrQuit},
    {Char('S'), C::kSetBookmark},
    {Ctrl('S'), C::kGoToBookmark},
    {key::kBackspace, C::kGoBack},
    {Char('F'), C::kFind},
    {Char('R'), C::kRepeatFind},
    {key::kEnter, C::kFollowLink},
    {Ctrl('L'), C::kRepeatFind},
    {Char('>'), C::kNextLink},
    {Char('<'), C::kPreviousLink},
    {Char('B'), C::kMark},
    {Char('T'), C::kSendToFile},
    {Char('P'), C::kPrint},
    {Char('X'), C::kProgramMenu},
    {Char('I'), C::kInfoBox},
    {Char('H'), C::kHelp},
    {FunctionKey(1), C::kHelp},
    {Alt('C'), C::kNextColourScheme},
    {Char('Q'), C::kQuit},
    {Ctrl('Z'), C::kStopForShell},
});

std::optional<Command> Lookup(Key k) {
  k = FoldLetterCase(k);
  for (const KeyBinding& b : kTable)
    if (b.key == k) return b.command;
  return std::nullopt;
}

}  // namespace

std::span<const KeyBinding> KeyBindings() { return kTable; }

std::optional<Command> CommandFor(Key k) {
  if (std::optional<Command> c = Lookup(k)) return c;
  if (std::optional<Key> alt = EightBitMetaKey(k)) return Lookup(*alt);
  return std::nullopt;
}

}  // namespace bindery
