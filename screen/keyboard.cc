#include "screen/keyboard.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "screen/primitives.h"
#include "screen/windows.h"
#include "unicode/grapheme.h"
#include "unicode/utf8.h"
#include "unicode/width.h"

namespace bindery {

namespace {

constexpr size_t kMaxText = 255;

// The text a typed character adds: any character but the controls (which
// would mean something else to every consumer of the text), in UTF-8.
std::optional<std::string> TypedText(Key k) {
  if (!k.IsText() || CodePointWidth(k.ch) < 0) return std::nullopt;
  std::string out;
  AppendUtf8(out, k.ch);
  return out;
}

// Console output: characters at the cursor in the console's text attribute,
// the cursor moving right by the columns they take. Nothing is written past
// the last column; the cursor may stand one column beyond it, just after a field
// that ends on the last column.
void ConsoleWrite(Screen& s, std::string_view text) {
  Console& con = *s.con;
  const int col = PutText(con, con.CursorColumn(), con.CursorRow(), con.TextAttr(), text);
  con.MoveCursor(std::min(col, con.Columns() + 1), con.CursorRow());
}

void ConsoleSpaces(Screen& s, int count) {
  if (count > 0) ConsoleWrite(s, std::string(size_t(count), ' '));
}

// A text as its characters (grapheme clusters), each in UTF-8.
std::vector<std::string> Characters(std::string_view utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t next = NextGraphemeBoundary(utf8, i);
    out.emplace_back(utf8.substr(i, next - i));
    i = next;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& chars, size_t from = 0, size_t count = std::string::npos) {
  std::string out;
  for (size_t i = from; i < chars.size() && i - from < count; ++i) out += chars[i];
  return out;
}

int Columns(const std::vector<std::string>& chars, size_t from, size_t to) {
  int w = 0;
  for (size_t i = from; i < to && i < chars.size(); ++i) w += std::max(GraphemeWidth(chars[i]), 0);
  return w;
}

}  // namespace

Key GetKey(Screen& s) { return s.con->ReadKey(); }

Key GetAnyKey(Screen& s) {
  for (;;) {
    const Key k = GetKey(s);
    if (!k.IsWheel()) return k;
  }
}

bool KeyWaiting(Screen& s) { return s.con->KeyWaiting(); }

std::string UpperCaseText(std::string_view text) {
  std::string out(text.substr(0, kMaxText));
  for (char& c : out) c = char(UpperCase(uint8_t(c)));
  return out;
}

std::string EditLine(Screen& s, int x, int y, int field_width, std::string_view initial, Key& exit_key,
                     int max_length) {
  std::vector<std::string> text = Characters(initial);
  // The most the text may hold; a field narrower than that scrolls sideways.
  // An offered text longer than that is kept whole, as it always was.
  const int limit = std::min(std::max({max_length, field_width, int(text.size())}), int(kMaxText));
  if (int(text.size()) > limit) text.resize(size_t(limit));
  const std::vector<std::string> saved = text;
  bool first_key = true;

  MoveCursor(s, x, y);
  const int start_col = CursorColumn(s);
  int pos = int(text.size()) + 1;  // 1-based place of the cursor in the text, in characters
  int scroll = 0;                  // characters hidden left of the field
  const uint8_t field_attr = s.con->TextAttr();

  // Draws what of the text the field shows, padded to its width, and puts the
  // cursor on its character. A field that may hold more characters than it
  // has cells, or whose characters are wider than it, scrolls sideways; the
  // others show the text as it is, as they always did.
  auto draw = [&] {
    // A field never reaches past the row: on a narrow display it has the
    // columns left after its start, and scrolls.
    const int width = std::max(1, std::min(field_width, s.con->Columns() - start_col + 1));
    const int len = int(text.size());
    const bool scrolls = limit > width || Columns(text, 0, text.size()) > width;
    if (!scrolls) scroll = 0;
    if (scrolls && pos - 1 < scroll) scroll = pos - 1;
    // The cursor's character (or the blank after the text) must fit in the field.
    while (scrolls && scroll < pos - 1 && Columns(text, size_t(scroll), size_t(pos)) + (pos > len ? 1 : 0) > width)
      ++scroll;
    while (scrolls && scroll > 0 && Columns(text, size_t(scroll - 1), size_t(len)) + 1 <= width) --scroll;
    const uint8_t attr = s.con->TextAttr();
    s.con->SetTextAttr(field_attr);
    MoveCursor(s, start_col, y);
    size_t shown = size_t(scroll);
    int used = 0;
    while (shown < text.size() && used + std::max(GraphemeWidth(text[shown]), 0) <= width)
      used += std::max(GraphemeWidth(text[shown++]), 0);
    ConsoleWrite(s, Joined(text, size_t(scroll), shown - size_t(scroll)));
    ConsoleSpaces(s, width - used);
    s.con->SetTextAttr(attr);
    MoveCursor(s, start_col + Columns(text, size_t(scroll), size_t(pos - 1)), y);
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
    // The mouse neither types nor edits, nor does it count as the first key.
    if (k.IsMouse()) continue;
    const std::optional<std::string> typed = TypedText(k);
    const int len = int(text.size());

    // Typing straight away replaces the offered text; editing keys keep it.
    if (first_key && typed) {
      text.clear();
      pos = 1;
    }
    first_key = false;

    if (typed && pos <= limit) {
      if (s.insert_mode) {
        if (int(text.size()) < limit) {
          text.insert(text.begin() + (pos - 1), *typed);
          if (pos < limit) ++pos;
        }
      } else {
        if (pos == int(text.size()) + 1)
          text.push_back(*typed);
        else
          text[size_t(pos - 1)] = *typed;
        if (pos < limit) ++pos;
      }
      // A combining mark joins the character before it, as the reader will
      // see the two.
      const size_t before = text.size();
      text = Characters(Joined(text));
      pos = std::max(1, pos - int(before - text.size()));
    }

    // The editing keys act plain only: Ctrl-Left or Shift-Del is no edit.
    switch (k.mods == 0 ? k.name : KeyName::kChar) {
      case KeyName::kBackspace:
        if (pos > 1) {
          --pos;
          if (pos <= int(text.size())) text.erase(text.begin() + (pos - 1));
        }
        break;
      case KeyName::kEsc: text = saved; break;
      case KeyName::kDel:
        if (pos <= len) text.erase(text.begin() + (pos - 1));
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
    if (k == key::kEsc) MoveCursor(s, std::min(start_col + field_width, s.con->Columns() + 1), y);

    if (k == key::kEnter || k == key::kEsc || k == key::kUp || k == key::kDown) {
      exit_key = k;
      return Joined(text);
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
  text = EditLine(s, x + TextColumns(prompt), y, width, text, exit_key, max_length);
  con.SetTextAttr(caller_attr);
  MoveCursor(s, x, y);
  ConsoleWrite(s, prompt);
  // A text wider than the field shows as much as fits.
  const std::string_view shown = FitColumns(text, std::max(width, 0));
  ConsoleWrite(s, shown);
  ConsoleSpaces(s, width - TextColumns(shown));
}

void KeyboardStartup(Screen& s) { s.mono_text = !IsColour(s); }

}  // namespace bindery
