/*
 * Checks how Windows console records and screen cells are translated, by running tables of inputs
 * through the translators and comparing the results. Key and mouse records go through map objects
 * that remember something between calls, so those tests care whether a map is fresh or shared.
 * Cells, monochrome attributes and cursor shapes go through plain functions, where the order of
 * the cases does not matter. No console is opened: the records are built by hand from numbers.
 */
#include "platform/console_input_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/key_print.h"

namespace bindery {
namespace {

using namespace console_state;

// One record and the key it must give. An empty want means the record gives no key at all, which
// is how modifiers alone and most releases are expected to end.
struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::optional<Key> want;
};

// Builds a key-down record: key code, scan code, the character typed (0 for none) and the modifier
// and lock bits. Releases have to be spelt out as ConsoleKeyEvent with false first.
ConsoleKeyEvent Down(uint16_t key, uint16_t scan, char16_t c, uint32_t state = 0) {
  return ConsoleKeyEvent{true, key, scan, c, state};
}

TEST(ConsoleInputMap, RecordsBecomeKeys) {
  const Key F1 = FunctionKey(1);
  // Several cases differ in one field. Ctrl-M and Enter both carry character 0x0D, so the key code
  // must tell them apart. Ctrl-S and Ctrl-Shift-S both carry 0x13, so the Shift bit decides
  // between 's' and 'S'. Right Alt together with left Ctrl is AltGr and yields the typed
  // character, while right Alt by itself stays Alt. Ctrl-] is found from its control character:
  // 0x1D + 0x40 = 0x5D, which is ']'.
  const std::vector<KeyCase> cases = {
      {"a letter", Down('A', 0x1E, u'a'), Char('a')},
      {"a shifted letter", Down('A', 0x1E, u'A', kShift), Char('A')},
      {"a shifted sign", Down('1', 0x02, u'!', kShift), Char('!')},
      {"Enter", Down(vk::kReturn, 0x1C, u'\r'), key::kEnter},
      {"keypad Enter", Down(vk::kReturn, 0x1C, u'\r', kEnhanced), key::kEnter},
      {"Esc", Down(vk::kEscape, 0x01, 0x1B), key::kEsc},
      {"Backspace", Down(vk::kBack, 0x0E, 0x08), key::kBackspace},
      {"Tab", Down(vk::kTab, 0x0F, u'\t'), key::kTab},
      {"Shift-Tab", Down(vk::kTab, 0x0F, u'\t', kShift), Shift(key::kTab)},
      {"Ctrl-Tab", Down(vk::kTab, 0x0F, u'\t', kLeftCtrl), Ctrl(key::kTab)},
      {"Ctrl-C", Down('C', 0x2E, 0x03, kLeftCtrl), Ctrl('c')},
      {"Ctrl-S", Down('S', 0x1F, 0x13, kRightCtrl), Ctrl('s')},
      {"Ctrl-M is no Enter", Down('M', 0x32, 0x0D, kLeftCtrl), Ctrl('m')},
      {"Ctrl-Shift-S", Down('S', 0x1F, 0x13, kLeftCtrl | kShift), Ctrl('S')},
      {"Ctrl-1 types nothing", Down('1', 0x02, 0, kLeftCtrl), Ctrl('1')},
      {"Ctrl-] on its sign", Down(0xDD, 0x1B, 0x1D, kLeftCtrl), Ctrl(']')},
      {"a letter beyond ASCII", Down(0xDE, 0x28, u'\u00e4'), Char(U'\u00e4')},
      {"the pound sign", Down('3', 0x04, u'\u00a3', kShift), Char(U'\u00a3')},
      {"the euro sign by AltGr", Down('E', 0x12, u'\u20ac', kRightAlt | kLeftCtrl), Char(U'\u20ac')},
      {"Up", Down(vk::kUp, 0x48, 0, kEnhanced), key::kUp},
      {"Down on the keypad, NumLock off", Down(vk::kDown, 0x50, 0), key::kDown},
      {"Shift-Up", Down(vk::kUp, 0x48, 0, kEnhanced | kShift), Shift(key::kUp)},
      {"PgDn", Down(vk::kNext, 0x51, 0, kEnhanced), key::kPgDn},
      {"Ctrl-PgUp", Down(vk::kPrior, 0x49, 0, kEnhanced | kLeftCtrl), Ctrl(key::kPgUp)},
      {"Ctrl-PgDn", Down(vk::kNext, 0x51, 0, kEnhanced | kRightCtrl), Ctrl(key::kPgDn)},
      {"Ctrl-PgDn on the keypad", Down(vk::kNext, 0x51, 0, kLeftCtrl), Ctrl(key::kPgDn)},
      {"Ctrl-Left", Down(vk::kLeft, 0x4B, 0, kEnhanced | kRightCtrl), Ctrl(key::kLeft)},
      {"Ctrl-Home", Down(vk::kHome, 0x47, 0, kEnhanced | kLeftCtrl), Ctrl(key::kHome)},
      {"Alt-End", Down(vk::kEnd, 0x4F, 0, kEnhanced | kLeftAlt), Alt(key::kEnd)},
      {"Del", Down(vk::kDelete, 0x53, 0, kEnhanced), key::kDel},
      {"Ins", Down(vk::kInsert, 0x52, 0, kEnhanced), key::kIns},
      {"F1", Down(vk::kF1, 0x3B, 0), F1},
      {"F10", Down(vk::kF1 + 9, 0x44, 0), FunctionKey(10)},
      {"Shift-F1", Down(vk::kF1, 0x3B, 0, kShift), Shift(F1)},
      {"Ctrl-F7", Down(vk::kF1 + 6, 0x41, 0, kLeftCtrl), Ctrl(FunctionKey(7))},
      {"Alt-F1", Down(vk::kF1, 0x3B, 0, kLeftAlt), Alt(F1)},
      {"Ctrl-Alt-F10", Down(vk::kF1 + 9, 0x44, 0, kLeftAlt | kLeftCtrl), Ctrl(Alt(FunctionKey(10)))},
      {"F11", Down(vk::kF1 + 10, 0x57, 0), FunctionKey(11)},
      {"Shift-F12", Down(vk::kF12, 0x58, 0, kShift), Shift(FunctionKey(12))},
      {"Alt-C", Down('C', 0x2E, u'c', kLeftAlt), Alt('c')},
      {"Alt-Shift-C", Down('C', 0x2E, u'C', kLeftAlt | kShift), Alt('C')},
      {"Alt-X", Down('X', 0x2D, u'x', kRightAlt), Alt('x')},
      {"Alt-C typing nothing", Down('C', 0x2E, 0, kLeftAlt), Alt('c')},
      {"Alt-1", Down('1', 0x02, u'1', kLeftAlt), Alt('1')},
      {"Alt-=", Down(0xBB, 0x0D, u'=', kLeftAlt), Alt('=')},
      {"Alt-Backspace", Down(vk::kBack, 0x0E, 0x08, kLeftAlt), Alt(key::kBackspace)},
      {"Alt-Enter", Down(vk::kReturn, 0x1C, u'\r', kLeftAlt), Alt(key::kEnter)},
      {"AltGr types its character", Down('Q', 0x10, u'@', kRightAlt | kLeftCtrl), Char('@')},
      {"the keypad with NumLock types digits", Down(0x64, 0x4B, u'4', kNumLock), Char('4')},
      {"the keypad's plus", Down(0x6B, 0x4E, u'+', kNumLock), Char('+')},
      {"Shift alone", Down(vk::kShift, 0x2A, 0, kShift), std::nullopt},
      {"Ctrl alone", Down(vk::kControl, 0x1D, 0, kLeftCtrl), std::nullopt},
      {"Alt alone", Down(vk::kMenu, 0x38, 0, kLeftAlt), std::nullopt},
      {"CapsLock", Down(vk::kCapital, 0x3A, 0, kCapsLock), std::nullopt},
      {"a key that types nothing", Down(0xE7, 0, 0), std::nullopt},
      {"a key let go", ConsoleKeyEvent{false, 'A', 0x1E, u'a', 0}, std::nullopt},
      {"Alt let go after a keypad character", ConsoleKeyEvent{false, vk::kMenu, 0x38, u'\u00fc', 0},
       Char(U'\u00fc')},
      {"Alt let go alone", ConsoleKeyEvent{false, vk::kMenu, 0x38, 0, 0}, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    // A new map for each case, because a map can hold half of a surrogate pair over to the next
    // record; no case may depend on the one before it.
    ConsoleKeyMap map;
    EXPECT_EQ(map.Take(c.event), c.want) << c.what;
  }
}

// A character beyond the Basic Multilingual Plane comes as two records, one
// for each half of its surrogate pair; a half alone is no key.
TEST(ConsoleInputMap, SurrogatePairsMakeOneCharacter) {
  // One map takes the whole sequence, since what it remembers between records is the thing tested.
  ConsoleKeyMap map;
  EXPECT_EQ(map.Take(Down(0, 0, char16_t(0xD83D))), std::nullopt);
  // The two halves join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(map.Take(Down(0, 0, char16_t(0xDE00))), Char(U'\U0001F600'));
  // The pair used up the stored first half, so a second low half finds nothing to join.
  EXPECT_EQ(map.Take(Down(0, 0, char16_t(0xDE00))), std::nullopt);
  EXPECT_EQ(map.Take(Down(0, 0, char16_t(0xD83D))), std::nullopt);
  // An ordinary character after a lone first half comes through and discards that half; the low
  // half that follows therefore gives nothing.
  EXPECT_EQ(map.Take(Down('A', 0x1E, u'a')), Char('a'));
  EXPECT_EQ(map.Take(Down(0, 0, char16_t(0xDE00))), std::nullopt);
}

TEST(ConsoleInputMap, AttributesGoOverAsTheyAreAndGlyphsAsUnicode) {
  struct CellCase {
    Cell cell;
    ConsoleCell want;
  };
  // The third value of a cell is its width: 2 adds the leading-half flag to the attribute, 0 the
  // trailing-half flag. A character that needs two UTF-16 units becomes U+FFFD but keeps its
  // leading flag, so it still fills two columns.
  const std::vector<CellCase> cases = {
      {{U'A', 0x07}, {u'A', 0x07}},
      {{U' ', 0x1F}, {u' ', 0x1F}},              // bright white on blue
      {{U'\u2502', 0x70}, {u'\u2502', 0x70}},    // the box line, black on grey
      {{U'\u2588', 0x4E}, {u'\u2588', 0x4E}},    // full block, yellow on red
      {{U'x', 0xF0}, {u'x', 0xF0}},              // bit 7: a bright background, not a blink
      {{U'\u0142', 0x8C}, {u'\u0142', 0x8C}},    // l with stroke, bright red on dark grey
      {{U'\u65e5', 0x07, 2}, {u'\u65e5', 0x07 | kConsoleLeadingHalf}},  // a wide character's halves
      {{U' ', 0x07, 0}, {u' ', 0x07 | kConsoleTrailingHalf}},
      {{U'\U0001F600', 0x07, 2}, {u'\uFFFD', 0x07 | kConsoleLeadingHalf}},  // beyond one UTF-16 unit
  };
  for (const CellCase& c : cases) {
    const ConsoleCell got = ConsoleCellOf(c.cell);
    // Compared as integers so that a failure prints character codes, whatever the glyph.
    EXPECT_EQ(uint32_t(got.glyph), uint32_t(c.want.glyph)) << uint32_t(c.cell.ch);
    EXPECT_EQ(got.attributes, c.want.attributes) << uint32_t(c.cell.ch);
  }
}

// The console's mouse records in turn, each with the keys it gives: the
// wheel a notch at a time on the mouse's cell, a button going down a press
// there (1-based), nothing for moves, drags and releases.
TEST(ConsoleInputMap, TheMouseBecomesTheMouseKeys) {
  // The wheel's distance is a signed 16-bit number in the upper half of the button field: 120
  // becomes 0x00780000 and -120 becomes 0xFF880000. The default cell 9, 4 counts from zero and is
  // expected back as 10, 5.
  auto wheel = [](uint32_t flags, int distance, int16_t x = 9, int16_t y = 4, uint32_t state = 0) {
    return ConsoleMouseEvent{flags, uint32_t(uint16_t(int16_t(distance))) << 16, x, y, state};
  };
  // The held bits are the full set of buttons down at that moment, not the one that changed, so a
  // press shows up only by comparison with the record before.
  auto buttons = [](uint32_t held, int16_t x, int16_t y, uint32_t flags = 0, uint32_t state = 0) {
    return ConsoleMouseEvent{flags, held, x, y, state};
  };
  // The result is a list because one record can give several keys: -240 gives two wheel notches
  // and one sideways notch gives three arrow keys.
  struct Step {
    const char* what;
    ConsoleMouseEvent event;
    std::vector<Key> want;
  };
  // The order matters, as each button step builds on the buttons held before it. With left held,
  // left and right together give a press of right alone. The wheel record near the end has no
  // button bits although left is still down; it must not clear the remembered buttons, or the last
  // step would count as a new press.
  const Step steps[] = {
      {"a notch away", wheel(kConsoleMouseWheeled, 120), {Wheel(true, 10, 5)}},
      {"a notch towards", wheel(kConsoleMouseWheeled, -120), {Wheel(false, 10, 5)}},
      {"two notches at once", wheel(kConsoleMouseWheeled, -240, 0, 0), {Wheel(false, 1, 1), Wheel(false, 1, 1)}},
      {"a touchpad's small step", wheel(kConsoleMouseWheeled, 30), {Wheel(true, 10, 5)}},
      {"with Ctrl", wheel(kConsoleMouseWheeled, 120, 9, 4, console_state::kLeftCtrl), {Ctrl(Wheel(true, 10, 5))}},
      {"no distance", wheel(kConsoleMouseWheeled, 0), {}},
      {"sideways", wheel(kConsoleMouseHWheeled, 120), {key::kRight, key::kRight, key::kRight}},
      {"sideways back", wheel(kConsoleMouseHWheeled, -120), {key::kLeft, key::kLeft, key::kLeft}},
      {"a move", buttons(0, 3, 3, kConsoleMouseMoved), {}},
      {"left down", buttons(kConsoleLeftButton, 11, 6), {MousePress(mouse_button::kLeft, 12, 7)}},
      {"a drag", buttons(kConsoleLeftButton, 13, 6, kConsoleMouseMoved), {}},
      {"right down with left held", buttons(kConsoleLeftButton | kConsoleRightButton, 13, 6),
       {MousePress(mouse_button::kRight, 14, 7)}},
      {"both up", buttons(0, 13, 6), {}},
      {"left again, a double click", buttons(kConsoleLeftButton, 13, 6, kConsoleMouseDoubleClick),
       {MousePress(mouse_button::kLeft, 14, 7)}},
      {"left up", buttons(0, 13, 6), {}},
      {"middle with Shift", buttons(kConsoleMiddleButton, 0, 24, 0, console_state::kShift),
       {Shift(MousePress(mouse_button::kMiddle, 1, 25))}},
      {"middle up", buttons(0, 0, 24), {}},
      {"the wheel while a button is held", buttons(kConsoleLeftButton, 1, 1), {MousePress(mouse_button::kLeft, 2, 2)}},
      {"the wheel turned meanwhile", wheel(kConsoleMouseWheeled, 120, 1, 1), {Wheel(true, 2, 2)}},
      {"the same button still held is no press", buttons(kConsoleLeftButton, 1, 1), {}},
  };
  ConsoleMouseMap map;
  for (const Step& s : steps) EXPECT_EQ(map.Take(s.event), s.want) << s.what;
}

// Any colour in the background's three bits gives reverse video, 0x70, and the foreground's
// brightness is then lost: 0x1E becomes 0x70. On a black background the bright bit survives, so
// 0x0E becomes 0x0F and 0x02 becomes 0x07. Bit 7 is dropped and is no background by itself: 0x80
// becomes 0x07.
TEST(ConsoleInputMap, WithoutColourAttributesAreAMonochromeDisplays) {
  struct Case {
    uint8_t attr, want;
  };
  const Case cases[] = {
      {0x07, 0x07}, {0x1E, 0x70}, {0x0E, 0x0F}, {0x0C, 0x0F}, {0x02, 0x07},
      {0x30, 0x70}, {0x70, 0x70}, {0xF0, 0x70}, {0x80, 0x07}, {0x8F, 0x0F},
  };
  // The cast makes the label a number; a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(MonochromeAttribute(c.attr), c.want) << int(c.attr);
}

TEST(ConsoleInputMap, CursorShapesBecomeTheConsolesSizes) {
  // First and last scan line of the cursor, and the percentage of the cell it must fill.
  struct ShapeCase {
    uint8_t start, end;
    int want;
  };
  const std::vector<ShapeCase> cases = {
      {0, 0, 0},      // hidden
      {6, 7, 25},     // the underline
      {0, 7, 100},    // a block
      {4, 7, 50},     // half
      {12, 13, 14},   // the underline of a 14-line cell
      {0, 13, 100},   // a block there
      {7, 7, 12},     // one line
      {6, 2, 25},     // wraps: to the bottom line
  };
  for (const ShapeCase& c : cases)
    EXPECT_EQ(ConsoleCursorPercent(c.start, c.end), c.want) << int(c.start) << "-" << int(c.end);
}

}  // namespace
}  // namespace bindery
