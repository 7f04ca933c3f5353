/*
 * Pins the written form of keys with one table run through both KeyLabel and ParseKeyLabel, then
 * checks input that only the parser sees: a second spelling of a capital, and texts it must
 * refuse.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/key_print.h"

namespace bindery {
namespace {

// Labels as people write keys, both ways: what KeyLabel writes, ParseKeyLabel
// reads back as the same key.
TEST(KeyLabels, NameKeysBothWays) {
  struct Case {
    Key key;
    const char* label;
  };
  // A capital carries no Shift bit, so Alt('C') holds only kAlt, yet its label says "Alt-Shift-C"
  // and must parse back without kShift. In "Ctrl--" the second hyphen is the key itself.
  const std::vector<Case> cases = {
      {Char('q'), "q"},
      {Char('Q'), "Q"},
      {Char(' '), "Space"},
      {Char('+'), "+"},
      {Char('-'), "-"},
      {Char(U'\u00e9'), "\u00e9"},
      {key::kEnter, "Enter"},
      {key::kEsc, "Esc"},
      {key::kBackspace, "Backspace"},
      {Shift(key::kTab), "Shift-Tab"},
      {Ctrl(key::kPgDn), "Ctrl-PgDn"},
      {FunctionKey(10), "F10"},
      {Ctrl(Alt(Shift(FunctionKey(12)))), "Ctrl-Alt-Shift-F12"},
      {Ctrl('s'), "Ctrl-S"},
      {Ctrl('S'), "Ctrl-Shift-S"},
      {Alt('c'), "Alt-C"},
      {Alt('C'), "Alt-Shift-C"},
      {Ctrl('-'), "Ctrl--"},
      {Alt(']'), "Alt-]"},
      {WithMods(Char('1'), mod::kShift), "Shift-1"},
      {Wheel(true, 3, 4), "WheelUp at 3,4"},
      {Wheel(false, 80, 25), "WheelDown at 80,25"},
      {MousePress(mouse_button::kLeft, 12, 1), "Click at 12,1"},
      {Ctrl(MousePress(mouse_button::kRight, 1, 2)), "Ctrl-RightClick at 1,2"},
      {MousePress(mouse_button::kMiddle, 999, 60), "MiddleClick at 999,60"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyLabel(c.key), c.label);
    // An empty optional equals no key, so a refused label fails here too.
    EXPECT_EQ(ParseKeyLabel(c.label), c.key) << c.label;
  }
  // Shift with a letter alone is the capital.
  EXPECT_EQ(ParseKeyLabel("Shift-q"), Char('Q'));
  // Column 70000 exceeds the 65535 that Key::col holds; a bare cast would wrap it to 4464.
  for (const char* nothing : {"", "Ctrl-", "F13", "Up Down", "qq", "\x01", "Hyper-Q", "Click", "Click at 1",
                              "Click at 1,2,3", "WheelUp at ,2", "Click at 70000,1"})
    EXPECT_EQ(ParseKeyLabel(nothing), std::nullopt) << nothing;
}

}  // namespace
}  // namespace bindery
