#include "viewer/dialogue.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr int kTextFieldWidth = 37;

// The status row blank in the prompt colour, so that a question never stands
// over what of the key hints its text does not cover.
void BlankStatusRow(Reader& r) {
  WriteAt(r.screen, 1, r.view.screen_rows, r.colours.prompt, std::string(size_t(r.con().Columns()), ' '));
}

// A question as the row shows it: whole where it fits, else cut before its
// last two cells (the offered letter and a blank), which always show.
std::string FittedQuestion(Reader& r, const std::string& text) {
  const int columns = r.con().Columns();
  if (TextColumns(text) <= columns || text.size() < 2) return text;
  const std::string tail = text.substr(text.size() - 2);
  return std::string(FitColumns(std::string_view(text).substr(0, text.size() - 2), std::max(columns - 2, 0))) +
         tail;
}

// Shows `text` from column 1 of the status row in the prompt colour, with the
// cursor on its last but one cell (the offered letter), again after a resize,
// and waits for the answer.
uint8_t AskOnStatusRow(Reader& r, const std::string& text, std::string_view letters, uint8_t on_enter,
                       uint8_t on_esc) {
  Console& con = r.con();
  auto ask = [&] {
    BlankStatusRow(r);
    con.SetTextAttr(r.colours.prompt);
    MoveCursor(r.screen, 1, r.view.screen_rows);
    WriteAtCursor(r, FittedQuestion(r, text));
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
  BlankStatusRow(r);
  const LayoutScope blank = KeepLaidOut(r, [&r] { BlankStatusRow(r); });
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
  answer = AskOnStatusRow(r, text, "YN", answer ? 'Y' : 'N', 0) == 'Y';
}

}  // namespace bindery
