#include "screen/keyboard.h"

#include "screen/primitives.h"
#include "screen/windows.h"

namespace bindery {

namespace {

constexpr size_t kMaxText = 255;

// Every character the book's character set has beyond the control range:
// accented letters, '~', box characters. 127 is the delete key's byte.
bool Typeable(uint8_t key, bool extended) { return !extended && key >= 32 && key != 127; }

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

uint8_t GetKey(Screen& s) {
  const Key k = s.con->ReadKey();
  s.extended_key = k.extended;
  return k.code;
}

bool KeyWaiting(Screen& s) { return s.con->KeyWaiting(); }

std::string UpperCaseText(std::string_view text) {
  std::string out(text.substr(0, kMaxText));
  UpperCaseInPlace(out);
  return out;
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = char(keyboard_detail::kUpper[uint8_t(c)]);
}

std::string EditLine(Screen& s, int x, int y, int width, std::string_view initial, uint8_t& exit_key) {
  std::string text(initial.substr(0, kMaxText));
  const std::string saved = text;
  bool first_key = true;

  MoveCursor(s, x, y);
  const int start_col = CursorColumn(s);
  ConsoleWrite(s, text);
  CursorOn(s);
  int pos = int(text.size()) + 1;

  // After a resize the field is drawn again with what was typed, the cursor
  // in the same column; a field on the last row follows the last row.
  const bool on_last_row = y == s.con->Rows();
  const uint8_t field_attr = s.con->TextAttr();
  const LayoutScope layout(*s.con, [&] {
    const int col = CursorColumn(s);
    if (on_last_row) y = s.con->Rows();
    const uint8_t attr = s.con->TextAttr();
    s.con->SetTextAttr(field_attr);
    MoveCursor(s, x, y);
    ConsoleWrite(s, text);
    ConsoleSpaces(s, width - int(text.size()));
    s.con->SetTextAttr(attr);
    MoveCursor(s, col, y);
  });

  // Removes the character under the cursor and redraws the text, the cursor
  // staying where it was.
  auto delete_at_pos = [&] {
    const int col = CursorColumn(s);
    if (pos <= int(text.size())) text.erase(size_t(pos - 1), 1);
    MoveCursor(s, x, y);
    ConsoleWrite(s, text);
    ConsoleWrite(s, " ");
    MoveCursor(s, col, y);
  };

  for (;;) {
    const uint8_t key = GetKey(s);
    const bool ext = s.extended_key;
    const bool typeable = Typeable(key, ext);

    // Typing straight away replaces the offered text; editing keys keep it.
    if (first_key && typeable) {
      text.clear();
      pos = 1;
      MoveCursor(s, start_col, y);
      ConsoleSpaces(s, width);
      MoveCursor(s, start_col, y);
    }
    first_key = false;

    if (typeable && pos <= width) {
      const char c = char(key);
      if (s.insert_mode) {
        if (int(text.size()) < width) {
          const int col = CursorColumn(s);
          text.insert(size_t(pos - 1), 1, c);
          MoveCursor(s, start_col, y);
          ConsoleWrite(s, text);
          if (pos == width) {
            MoveCursor(s, col, y);
          } else {
            ++pos;
            MoveCursor(s, col + 1, y);
          }
        }
      } else {
        if (pos == int(text.size()) + 1)
          text.push_back(c);
        else
          text[size_t(pos - 1)] = c;
        ConsoleWrite(s, std::string_view(&c, 1));
        if (pos == width)
          MoveCursor(s, CursorColumn(s) - 1, y);
        else
          ++pos;
      }
    }

    if (!ext) {
      if (key == ch::kBackspace && pos > 1) {
        --pos;
        delete_at_pos();
        MoveCursor(s, CursorColumn(s) - 1, y);
      } else if (key == ch::kEsc) {
        text = saved;
        MoveCursor(s, x, y);
        ConsoleWrite(s, text);
        ConsoleSpaces(s, width - int(text.size()));
      }
    } else {
      const int len = int(text.size());
      switch (key) {
        case scan::kDel: delete_at_pos(); break;
        case scan::kIns: s.insert_mode = !s.insert_mode; break;
        case scan::kLeft:
          if (pos != 1) {
            MoveCursor(s, CursorColumn(s) - 1, y);
            --pos;
          }
          break;
        case scan::kRight:
          if (pos < width && pos < len + 1) {
            MoveCursor(s, CursorColumn(s) + 1, y);
            ++pos;
          }
          break;
        case scan::kHome:
          MoveCursor(s, start_col, y);
          pos = 1;
          break;
        case scan::kEnd:
          if (len < width) {
            MoveCursor(s, start_col + len, y);
            pos = len + 1;
          } else {
            MoveCursor(s, start_col + len - 1, y);
            pos = len;
          }
          break;
        default: break;
      }
    }

    if ((!ext && (key == ch::kEnter || key == ch::kEsc)) || (ext && (key == scan::kUp || key == scan::kDown))) {
      exit_key = key;
      return text;
    }
  }
}

void PromptLine(Screen& s, int x, int y, int width, std::string_view prompt, std::string& text,
                uint8_t& exit_key) {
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
  text = EditLine(s, x + int(prompt.size()), y, width, text, exit_key);
  const bool extended = s.extended_key;
  con.SetTextAttr(caller_attr);
  MoveCursor(s, x, y);
  ConsoleWrite(s, prompt);
  ConsoleWrite(s, text);
  ConsoleSpaces(s, width - int(text.size()));
  s.extended_key = extended;
}

void KeyboardStartup(Screen& s) { s.mono_text = !IsColour(s); }

}  // namespace bindery
