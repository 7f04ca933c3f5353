#include "screen/keyboard.h"

#include <algorithm>
#include <optional>

#include "platform/cp437.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace bindery {

namespace {

constexpr size_t kMaxText = 255;

// The byte a typed character takes in the text: every character the book's
// character set has beyond the control range (accented letters, '~', box
// characters). The glyphs that set shows for control bytes (the smiley for
// 1, the house for 127) would put control bytes into the text: they are not
// taken, nor is a character the set lacks.
std::optional<uint8_t> TypedByte(Key k) {
  if (!k.IsText()) return std::nullopt;
  if (k.ch >= 0x20 && k.ch < 0x7F) return uint8_t(k.ch);
  const std::optional<uint8_t> b = UnicodeToCp437(k.ch);
  if (b && *b >= 0x80) return b;
  return std::nullopt;
}

// Console output: characters at the cursor in the console's text attribute,
// the cursor moving right. Nothing is written past column 80; the cursor may
// stand one column beyond it, just after a field that ends on the last column.
void ConsoleWrite(Screen& s, std::string_view text) {
  Console& con = *s.con;
  int col = con.CursorColumn();
  const int row = con.CursorRow();
  for (char c : text) {
    if (con.InRange(col, row)) con.At(col, row) = Cell{uint8_t(c), con.TextAttr()};
    if (col <= kScreenColumns) ++col;
  }
  con.MoveCursor(col, row);
}

void ConsoleSpaces(Screen& s, int count) {
  if (count > 0) ConsoleWrite(s, std::string(size_t(count), ' '));
}

}  // namespace

Key GetKey(Screen& s) { return s.con->ReadKey(); }

bool KeyWaiting(Screen& s) { return s.con->KeyWaiting(); }

std::string UpperCaseText(std::string_view text) {
  std::string out(text.substr(0, kMaxText));
  UpperCaseInPlace(out);
  return out;
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = char(keyboard_detail::kUpper[uint8_t(c)]);
}

std::string EditLine(Screen& s, int x, int y, int width, std::string_view initial, Key& exit_key,
                     int max_length) {
  // The most the text may hold; a field narrower than that scrolls sideways.
  // An offered text longer than that is kept whole, as it always was.
  const int limit = std::min(std::max({max_length, width, int(initial.size())}), int(kMaxText));
  const bool scrolls = limit > width;
  std::string text(initial.substr(0, size_t(limit)));
  const std::string saved = text;
  bool first_key = true;

  MoveCursor(s, x, y);
  const int start_col = CursorColumn(s);
  int pos = int(text.size()) + 1;  // 1-based place of the cursor in the text
  int scroll = 0;                  // characters hidden left of the field
  const uint8_t field_attr = s.con->TextAttr();

  // Draws what of the text the field shows, padded to its width, and puts the
  // cursor on its character. A field that does not scroll shows the text as
  // it is, as it always did.
  auto draw = [&] {
    if (scrolls) {
      if (pos - 1 < scroll) scroll = pos - 1;
      if (pos - 1 - scroll > width - 1) scroll = pos - width;
      scroll = std::clamp(scroll, 0, std::max(0, int(text.size()) + 1 - width));
      if (pos - 1 < scroll) scroll = pos - 1;
    }
    const uint8_t attr = s.con->TextAttr();
    s.con->SetTextAttr(field_attr);
    MoveCursor(s, start_col, y);
    const std::string_view shown =
        scrolls ? std::string_view(text).substr(size_t(scroll), size_t(width)) : std::string_view(text);
    ConsoleWrite(s, shown);
    ConsoleSpaces(s, width - int(shown.size()));
    s.con->SetTextAttr(attr);
    MoveCursor(s, start_col + pos - 1 - scroll, y);
  };
  draw();
  CursorOn(s);

  // After a resize the field is drawn again with what was typed, the cursor
  // in the same place; a field on the last row follows the last row.
  const bool on_last_row = y == s.con->Rows();
  const LayoutScope layout(*s.con, [&] {
    if (on_last_row) y = s.con->Rows();
    draw();
  });

  for (;;) {
    const Key k = GetKey(s);
    const std::optional<uint8_t> typed = TypedByte(k);
    const bool typeable = typed.has_value();
    const int len = int(text.size());

    // Typing straight away replaces the offered text; editing keys keep it.
    if (first_key && typeable) {
      text.clear();
      pos = 1;
    }
    first_key = false;

    if (typeable && pos <= limit) {
      const char c = char(*typed);
      if (s.insert_mode) {
        if (int(text.size()) < limit) {
          text.insert(size_t(pos - 1), 1, c);
          if (pos < limit) ++pos;
        }
      } else {
        if (pos == int(text.size()) + 1)
          text.push_back(c);
        else
          text[size_t(pos - 1)] = c;
        if (pos < limit) ++pos;
      }
    }

    // The editing keys act plain only: Ctrl-Left or Shift-Del is no edit.
    switch (k.mods == 0 ? k.name : KeyName::kChar) {
      case KeyName::kBackspace:
        if (pos > 1) {
          --pos;
          if (pos <= int(text.size())) text.erase(size_t(pos - 1), 1);
        }
        break;
      case KeyName::kEsc: text = saved; break;
      case KeyName::kDel:
        if (pos <= len) text.erase(size_t(pos - 1), 1);
        break;
      case KeyName::kIns: s.insert_mode = !s.insert_mode; break;
      case KeyName::kLeft:
        if (pos != 1) --pos;
        break;
      case KeyName::kRight:
        if (pos < limit && pos < len + 1) ++pos;
        break;
      case KeyName::kHome: pos = 1; break;
      case KeyName::kEnd: pos = len < limit ? len + 1 : len; break;
      default: break;
    }
    draw();
    // Esc leaves the cursor after the field, where writing the restored text
    // and its padding left it.
    if (k == key::kEsc) MoveCursor(s, start_col + width, y);

    if (k == key::kEnter || k == key::kEsc || k == key::kUp || k == key::kDown) {
      exit_key = k;
      return text;
    }
  }
}

void PromptLine(Screen& s, int x, int y, int width, std::string_view prompt, std::string& text,
                Key& exit_key, int max_length) {
  Console& con = *s.con;
  MoveCursor(s, x, y);
  const uint8_t caller_attr = con.TextAttr();
  const uint8_t prompt_attr = uint8_t((caller_attr & 0x70) | 0x0F);
  con.SetTextAttr(prompt_attr);
  ConsoleWrite(s, prompt);
  con.SetTextAttr(s.mono_text ? 0x70 : 0x1F);
  ConsoleSpaces(s, width);
  // The field draws itself after a resize; the prompt goes before it.
  const bool on_last_row = y == con.Rows();
  const LayoutScope layout(con, [&] {
    if (on_last_row) y = con.Rows();
    con.SetTextAttr(prompt_attr);
    MoveCursor(s, x, y);
    ConsoleWrite(s, prompt);
  });
  text = EditLine(s, x + int(prompt.size()), y, width, text, exit_key, max_length);
  con.SetTextAttr(caller_attr);
  MoveCursor(s, x, y);
  ConsoleWrite(s, prompt);
  // A text longer than the field shows as much as fits.
  const std::string_view shown = std::string_view(text).substr(0, size_t(std::max(width, 0)));
  ConsoleWrite(s, shown);
  ConsoleSpaces(s, width - int(shown.size()));
}

void KeyboardStartup(Screen& s) { s.mono_text = !IsColour(s); }

}  // namespace bindery
