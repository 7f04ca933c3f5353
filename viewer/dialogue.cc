#include "viewer/dialogue.h"

#include "screen/keyboard.h"
#include "screen/windows.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr int kTextFieldWidth = 37;

// Shows `text` from column 1 of the status row in the prompt colour, with the
// cursor on its last but one cell (the offered letter), again after a resize,
// and waits for the answer.
uint8_t AskOnStatusRow(Reader& r, const std::string& text, std::string_view letters, uint8_t on_enter,
                       uint8_t on_esc) {
  Console& con = r.con();
  auto ask = [&] {
    con.SetTextAttr(r.colours.prompt);
    MoveCursor(r.screen, 1, r.view.screen_rows);
    WriteAtCursor(r, text);
    // The key hints the question covers would otherwise read on after it
    // ("search? G nd, <F>ind"): the rest of the row is the bar's, empty.
    for (int c = con.CursorColumn(); c <= kScreenColumns; ++c) con.At(c, r.view.screen_rows) = Cell{U' ', r.colours.bar};
    MoveCursor(r.screen, con.CursorColumn() - 2, r.view.screen_rows);
  };
  ask();
  CursorOn(r.screen);
  const LayoutScope layout = KeepLaidOut(r, ask);
  const uint8_t answer = ReadAnswer(r, letters, on_enter, on_esc);
  CursorOff(r.screen);
  UseTextColour(r);
  DrawBars(r);
  return answer;
}

}  // namespace

uint8_t ReadAnswer(Reader& r, std::string_view letters, uint8_t on_enter, uint8_t on_esc) {
  for (;;) {
    const Key k = FoldLetterCase(GetKey(r.screen));
    if (k == key::kEnter && on_enter != 0) return on_enter;
    if (k == key::kEsc && on_esc != 0) return on_esc;
    if (k.IsText() && k.ch >= U'A' && k.ch <= U'Z' && letters.find(char(k.ch)) != std::string_view::npos)
      return uint8_t(k.ch);
  }
}

std::string AskText(Reader& r, std::string_view prompt, std::string_view initial, int max_length) {
  r.con().SetTextAttr(r.colours.prompt);
  std::string text(initial);
  Key exit_key;
  PromptLine(r.screen, 1, r.view.screen_rows, kTextFieldWidth, " " + std::string(prompt), text, exit_key,
             max_length);
  r.prompt_exit_key = exit_key;
  CursorOff(r.screen);
  MoveCursor(r.screen, 1, 1);
  UseTextColour(r);
  DrawBars(r);
  if (exit_key == key::kEsc) return std::string(initial);
  return text;
}

uint8_t AskChoice(Reader& r, std::string_view question, uint8_t offered, std::string_view accepted) {
  std::string text(question);
  text += char(offered);
  text += ' ';
  return AskOnStatusRow(r, text, accepted, offered, kCancelled);
}

void AskYesNo(Reader& r, std::string_view question, bool& answer) {
  std::string text = " " + std::string(question) + " ? (Y/N) ";
  text += answer ? "Y " : "N ";
  // The final 0 makes ReadAnswer wait on through Esc; Enter yields the letter of the present
  // answer, which so stays as it was.
  answer = AskOnStatusRow(r, text, "YN", answer ? 'Y' : 'N', 0) == 'Y';
}

}  // namespace bindery
