#include "platform/keys.h"

#include <array>

#include "platform/cp437.h"

namespace bindery {
namespace {

struct NameLabel {
  KeyName name;
  std::string_view label;
};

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

bool IsLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool IsUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }

struct Prefix {
  std::string_view text;
  uint8_t bit;
};
constexpr std::array<Prefix, 3> kPrefixes = {{{"Ctrl-", mod::kCtrl}, {"Alt-", mod::kAlt}, {"Shift-", mod::kShift}}};

}  // namespace

std::string KeyLabel(Key k) {
  if (k.name == KeyName::kSizeChanged) return "(size changed)";
  if (k.IsChar() && k.ch == 0) return "(no key)";
  uint8_t mods = k.mods;
  std::string base;
  if (k.IsChar()) {
    char32_t c = k.ch;
    // Under Ctrl or Alt a letter is named by its capital, as on the key cap;
    // a capital typed with them says so with Shift.
    if (mods & (mod::kCtrl | mod::kAlt)) {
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
  char32_t c = 0;
  if (label == "Space") {
    c = U' ';
  } else {
    const size_t length = DecodeUtf8(label, 0, c);
    if (length == 0 || length != label.size() || c < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (mods & (mod::kCtrl | mod::kAlt)) {
    // The inverse of the naming above: a capital is the lower-case letter,
    // Shift and a capital the capital.
    if (IsUpper(c)) {
      if (!(mods & mod::kShift)) c = c - U'A' + U'a';
      mods = uint8_t(mods & ~mod::kShift);
    }
  } else if ((mods & mod::kShift) && IsLower(c)) {
    c = c - U'a' + U'A';
    mods = 0;
  }
  return WithMods(Char(c), mods);
}

}  // namespace bindery
