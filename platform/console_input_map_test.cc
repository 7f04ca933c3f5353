/*
 * Pins down, with tables of worked cases, how console key records become PC key codes, how a
 * character and attribute byte become a console cell, and how cursor scan lines become a
 * percentage. Each test walks its table, calls one mapping function per row and compares the
 * result with the wanted value, labelling a failure with the row's own data. The mappings take
 * plain values, so no console is needed to run them.
 */
#include "platform/console_input_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bindery {
namespace {

using namespace console_state;

// One record and the key it must give. An empty want means the record must yield no key, as for a
// lone modifier.
struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::optional<Key> want;
};

// Builds a key press; a release has to be written out as a ConsoleKeyEvent with down false, as the
// last rows of the table do. The values are positional and must follow the order of the struct's
// fields.
ConsoleKeyEvent Down(uint16_t key, uint16_t scan, char16_t c, uint32_t state = 0) {
  return ConsoleKeyEvent{true, key, scan, c, state};
}

// Some rows depend on the order of the checks in KeyFromConsoleEvent. F10 with Alt and Ctrl gives
// 0x68 + 9 = 0x71 because Alt is tested first. Shift-Tab and Ctrl-Tab both carry a tab character,
// so they would come out as plain Tab if the character were looked at earlier. Alt-0 shows the
// digit row's arithmetic: scan code 0x0B gives 0x78 + 9 = 0x81.
TEST(ConsoleInputMap, KeysBecomeTheCodesOfThePcKeyboard) {
  const std::vector<KeyCase> cases = {
      {"a letter", Down('A', 0x1E, u'a'), Char('a')},
      {"a shifted letter", Down('A', 0x1E, u'A', kShift), Char('A')},
      {"Enter", Down(vk::kReturn, 0x1C, u'\r'), Char(ch::kEnter)},
      {"Esc", Down(vk::kEscape, 0x01, 0x1B), Char(ch::kEsc)},
      {"Backspace", Down(vk::kBack, 0x0E, 0x08), Char(ch::kBackspace)},
      {"Tab", Down(vk::kTab, 0x0F, u'\t'), Char(ch::kTab)},
      {"Shift-Tab", Down(vk::kTab, 0x0F, u'\t', kShift), Ext(scan::kShiftTab)},
      {"Ctrl-Tab", Down(vk::kTab, 0x0F, u'\t', kLeftCtrl), Ext(0x94)},
      {"Ctrl-C", Down('C', 0x2E, 0x03, kLeftCtrl), Char(ch::kCtrlC)},
      {"Ctrl-S", Down('S', 0x1F, 0x13, kRightCtrl), Char(ch::kCtrlS)},
      {"a code page 437 letter", Down(0xDE, 0x28, u'\u00e4'), Char(0x84)},
      {"the pound sign", Down('3', 0x04, u'\u00a3', kShift), Char(0x9C)},
      {"a character outside the set", Down('E', 0x12, u'\u20ac', kRightAlt | kLeftCtrl), std::nullopt},
      {"half of a surrogate pair", Down(0, 0, char16_t(0xD83D)), std::nullopt},
      {"Up", Down(vk::kUp, 0x48, 0, kEnhanced), Ext(scan::kUp)},
      {"Down on the keypad, NumLock off", Down(vk::kDown, 0x50, 0), Ext(scan::kDown)},
      {"Shift-Up keeps the plain code", Down(vk::kUp, 0x48, 0, kEnhanced | kShift), Ext(scan::kUp)},
      {"PgDn", Down(vk::kNext, 0x51, 0, kEnhanced), Ext(scan::kPgDn)},
      {"Ctrl-PgUp", Down(vk::kPrior, 0x49, 0, kEnhanced | kLeftCtrl), Ext(scan::kCtrlPgUp)},
      {"Ctrl-Left", Down(vk::kLeft, 0x4B, 0, kEnhanced | kRightCtrl), Ext(scan::kCtrlLeft)},
      {"Ctrl-Home", Down(vk::kHome, 0x47, 0, kEnhanced | kLeftCtrl), Ext(0x77)},
      {"Alt-End", Down(vk::kEnd, 0x4F, 0, kEnhanced | kLeftAlt), Ext(0x9F)},
      {"Del", Down(vk::kDelete, 0x53, 0, kEnhanced), Ext(scan::kDel)},
      {"Ins", Down(vk::kInsert, 0x52, 0, kEnhanced), Ext(scan::kIns)},
      {"F1", Down(vk::kF1, 0x3B, 0), Ext(scan::kF1)},
      {"F10", Down(vk::kF1 + 9, 0x44, 0), Ext(scan::kF10)},
      {"Shift-F1", Down(vk::kF1, 0x3B, 0, kShift), Ext(scan::kShiftF1)},
      {"Ctrl-F7", Down(vk::kF1 + 6, 0x41, 0, kLeftCtrl), Ext(scan::kCtrlF7)},
      {"Alt-F1", Down(vk::kF1, 0x3B, 0, kLeftAlt), Ext(scan::kAltF1)},
      {"Alt wins over Ctrl", Down(vk::kF1 + 9, 0x44, 0, kLeftAlt | kLeftCtrl), Ext(0x71)},
      {"F11", Down(vk::kF1 + 10, 0x57, 0), Ext(0x85)},
      {"Shift-F12", Down(vk::kF12, 0x58, 0, kShift), Ext(0x88)},
      {"Alt-C", Down('C', 0x2E, u'c', kLeftAlt), Ext(scan::kAltC)},
      {"Alt-X", Down('X', 0x2D, u'x', kRightAlt), Ext(0x2D)},
      {"Alt-1", Down('1', 0x02, u'1', kLeftAlt), Ext(0x78)},
      {"Alt-0", Down('0', 0x0B, u'0', kLeftAlt), Ext(0x81)},
      {"Alt-=", Down(0xBB, 0x0D, u'=', kLeftAlt), Ext(0x83)},
      {"Alt-Backspace", Down(vk::kBack, 0x0E, 0x08, kLeftAlt), Ext(0x0E)},
      {"Alt-Enter", Down(vk::kReturn, 0x1C, u'\r', kLeftAlt), Ext(0x1C)},
      {"AltGr types its character", Down('Q', 0x10, u'@', kRightAlt | kLeftCtrl), Char('@')},
      {"the keypad with NumLock types digits", Down(0x64, 0x4B, u'4', kNumLock), Char('4')},
      {"Shift alone", Down(vk::kShift, 0x2A, 0, kShift), std::nullopt},
      {"Ctrl alone", Down(vk::kControl, 0x1D, 0, kLeftCtrl), std::nullopt},
      {"Alt alone", Down(vk::kMenu, 0x38, 0, kLeftAlt), std::nullopt},
      {"CapsLock", Down(vk::kCapital, 0x3A, 0, kCapsLock), std::nullopt},
      {"a key let go", ConsoleKeyEvent{false, 'A', 0x1E, u'a', 0}, std::nullopt},
      {"Alt let go after a keypad character", ConsoleKeyEvent{false, vk::kMenu, 0x38, u'\u00fc', 0}, Char(0x81)},
      {"Alt let go alone", ConsoleKeyEvent{false, vk::kMenu, 0x38, 0, 0}, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    const std::optional<Key> got = KeyFromConsoleEvent(c.event);
    // ASSERT rather than EXPECT: it leaves the test when one side has a key and the other has
    // none, so want is never dereferenced while empty below. The rows after it are then not run.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(int(got->code), int(c.want->code)) << c.what;
      // The code alone does not identify a key: 0x84 is a letter as a character but Ctrl-PgUp as
      // an extended code.
      EXPECT_EQ(got->extended, c.want->extended) << c.what;
    }
  }
}

// The attribute must arrive with all eight bits unchanged, bit 7 included. Bytes below 0x20 become
// glyphs here, whereas KeyFromConsoleEvent keeps such characters as control keys.
TEST(ConsoleInputMap, AttributesGoOverAsTheyAreAndGlyphsAsUnicode) {
  struct CellCase {
    uint8_t ch, attr;
    ConsoleCell want;
  };
  const std::vector<CellCase> cases = {
      {'A', 0x07, {u'A', 0x07}},
      {' ', 0x1F, {u' ', 0x1F}},          // bright white on blue
      {0xB3, 0x70, {u'\u2502', 0x70}},    // the box line, black on grey
      {0xDB, 0x4E, {u'\u2588', 0x4E}},    // full block, yellow on red
      {0x01, 0x0A, {u'\u263a', 0x0A}},    // the control range shows its glyphs
      {0x00, 0x07, {u' ', 0x07}},         // NUL shows as a space
      {'x', 0xF0, {u'x', 0xF0}},          // bit 7: a bright background, not a blink
      {0xE1, 0x8C, {u'\u00df', 0x8C}},    // sharp s, bright red on dark grey
  };
  for (const CellCase& c : cases) {
    const ConsoleCell got = ConsoleCellOf(c.ch, c.attr);
    // The casts make a mismatch print as numbers, readable even for control bytes.
    EXPECT_EQ(uint32_t(got.glyph), uint32_t(c.want.glyph)) << int(c.ch);
    EXPECT_EQ(got.attributes, c.want.attributes) << int(c.ch);
  }
}

// The percentage is lines filled * 100 / cell height, rounded down: 6-7 is 2 of 8 lines, 25; 12-13
// is 2 of 14, 14; 7-7 is 12.5, cut to 12. An end before the start runs to the bottom line, so 6-2
// counts as 6-7. Without its special case 0-0 would count as one line and give 12 instead of
// hiding the cursor.
TEST(ConsoleInputMap, CursorShapesBecomeTheConsolesSizes) {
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
