/*
 * Turns keys into readable labels such as "Ctrl-Shift-C" or "Click at 10,5", and such labels back
 * into keys. Both directions read the same constant tables, so a spelling changed there changes
 * for writing and parsing alike. KeyLabel puts the modifier prefixes before a base name;
 * ParseKeyLabel strips the prefixes first, then tries named keys, mouse labels and finally a
 * single character. The only state is those tables, so calls may come in any order.
 */
#include "platform/keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace bindery {
namespace {

struct NameLabel {
  KeyName name;
  std::string_view label;
};

// The array size has to equal the number of rows: a larger one would compile and add rows with an
// empty label.
constexpr std::array<NameLabel, 26> kNameLabels = {{
    {KeyName::kEnter, "Enter"}, {KeyName::kEsc, "Esc"},   {KeyName::kTab, "Tab"},
    {KeyName::kBackspace, "Backspace"}, {KeyName::kUp, "Up"}, {KeyName::kDown, "Down"},
    {KeyName::kLeft, "Left"},   {KeyName::kRight, "Right"}, {KeyName::kHome, "Home"},
    {KeyName::kEnd, "End"},     {KeyName::kPgUp, "PgUp"},   {KeyName::kPgDn, "PgDn"},
    {KeyName::kIns, "Ins"},     {KeyName::kDel, "Del"},     {KeyName::kF1, "F1"},
    {KeyName::kF2, "F2"},       {KeyName::kF3, "F3"},       {KeyName::kF4, "F4"},
    {KeyName::kF5, "F5"},       {KeyName::kF6, "F6"},       {KeyName::kF7, "F7"},
    {KeyName::kF8, "F8"},       {KeyName::kF9, "F9"},       {KeyName::kF10, "F10"},
    {KeyName::kF11, "F11"},     {KeyName::kF12, "F12"},
}};

// ASCII letters only, so a letter such as U+00E9 keeps its case and gets no Shift in labels.
bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }

struct Prefix {
  std::string_view text;
  uint8_t bit;
};
constexpr std::array<Prefix, 3> kPrefixes = {{{"Ctrl-", mod::kCtrl}, {"Alt-", mod::kAlt}, {"Shift-", mod::kShift}}};

struct MouseLabel {
  KeyName name;
  uint8_t button;
  std::string_view label;
};
// Button 0 marks a wheel row: KeyLabel then matches by name alone, and ParseKeyLabel builds a
// wheel key instead of a press.
constexpr std::array<MouseLabel, 5> kMouseLabels = {{
    {KeyName::kWheelUp, 0, "WheelUp"},
    {KeyName::kWheelDown, 0, "WheelDown"},
    {KeyName::kMousePress, mouse_button::kLeft, "Click"},
    {KeyName::kMousePress, mouse_button::kMiddle, "MiddleClick"},
    {KeyName::kMousePress, mouse_button::kRight, "RightClick"},
}};
constexpr std::string_view kAt = " at ";

// "COL,ROW" as two numbers of a cell, or nothing.
std::optional<std::pair<uint16_t, uint16_t>> ParseCell(std::string_view text) {
  uint32_t numbers[2] = {0, 0};
  size_t i = 0;
  for (int n = 0; n < 2; ++n) {
    if (n == 1) {
      if (i >= text.size() || text[i] != ',') return std::nullopt;
      ++i;
    }
    const size_t start = i;
    // Five digits at most keep the number within 99999, so it can't overflow before the range
    // check; a sixth digit then fails as a missing comma or as trailing text.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 5)
      numbers[n] = numbers[n] * 10 + uint32_t(text[i++] - '0');
    if (i == start || numbers[n] > 0xFFFF) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return std::pair{uint16_t(numbers[0]), uint16_t(numbers[1])};
}

}  // namespace

std::string KeyLabel(Key k) {
  // The labels in parentheses are for display only: ParseKeyLabel returns nothing for them.
  if (k.name == KeyName::kSizeChanged) return "(size changed)";
  if (k.IsChar() && k.ch == 0) return "(no key)";
  uint8_t mods = k.mods;
  std::string base;
  if (k.IsMouse()) {
    // Stays "Mouse" for a button without a row, a label that doesn't parse back.
    base = "Mouse";
    for (const MouseLabel& m : kMouseLabels)
      if (m.name == k.name && (m.button == 0 || m.button == k.button)) base = m.label;
    base += std::string(kAt) + std::to_string(k.col) + "," + std::to_string(k.row);
  } else if (k.IsChar()) {
    char32_t c = k.ch;
    // Under Ctrl or Alt a letter is named by its capital, as on the key cap;
    // a capital typed with them says so with Shift.
    if (mods & (mod::kCtrl | mod::kAlt)) {
      // Must run before the next line raises lower case, or Ctrl + 'c' would also gain Shift. Ctrl
      // + 'c' gives "Ctrl-C", Ctrl + 'C' gives "Ctrl-Shift-C".
      if (IsUpper(c)) mods |= mod::kShift;
      if (IsLower(c)) c = c - U'a' + U'A';
    }
    if (c == U' ')
      base = "Space";
    else
      AppendUtf8(base, c);
  } else {
    for (const NameLabel& n : kNameLabels)
      if (n.name == k.name) base = n.label;
  }
  std::string out;
  for (const Prefix& p : kPrefixes)
    if (mods & p.bit) out += p.text;
  return out + base;
}

std::optional<Key> ParseKeyLabel(std::string_view label) {
  uint8_t mods = 0;
  // Repeats until a pass strips nothing, so prefixes are accepted in any order: "Shift-Ctrl-Up"
  // needs a second pass for its Ctrl.
  for (bool more = true; more;) {
    more = false;
    for (const Prefix& p : kPrefixes) {
      // "-" alone, or after a prefix, is the minus key.
      if (label.size() > p.text.size() && label.starts_with(p.text)) {
        mods |= p.bit;
        label.remove_prefix(p.text.size());
        more = true;
      }
    }
  }
  for (const NameLabel& n : kNameLabels)
    if (label == n.label) return WithMods(Named(n.name), mods);
  for (const MouseLabel& m : kMouseLabels) {
    if (!label.starts_with(m.label) || !label.substr(m.label.size()).starts_with(kAt)) continue;
    const auto cell = ParseCell(label.substr(m.label.size() + kAt.size()));
    if (!cell) return std::nullopt;
    Key k = m.button == 0 ? Wheel(m.name == KeyName::kWheelUp, cell->first, cell->second)
                          : MousePress(m.button, cell->first, cell->second);
    return WithMods(k, mods);
  }
  char32_t c = 0;
  if (label == "Space") {
    c = U' ';
  } else {
    const size_t length = DecodeUtf8(label, 0, c);
    // The character must fill the whole label, so an unknown name like "Foo" is refused, as are
    // control characters and DEL.
    if (length == 0 || length != label.size() || c < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (mods & (mod::kCtrl | mod::kAlt)) {
    // The inverse of the naming above: a capital is the lower-case letter,
    // Shift and a capital the capital.
    if (IsUpper(c)) {
      if (!(mods & mod::kShift)) c = c - U'A' + U'a';
      // Shift now lives in the capital itself, as in the key KeyLabel was given.
      mods = uint8_t(mods & ~mod::kShift);
    }
  } else if ((mods & mod::kShift) && IsLower(c)) {
    c = c - U'a' + U'A';
    // Only Shift can be set here, and the capital replaces it: "Shift-a" becomes plain 'A'.
    mods = 0;
  }
  return WithMods(Char(c), mods);
}

}  // namespace bindery
