#include "viewer/session.h"

#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/config_file.h"
#include "viewer/render.h"

namespace bindery {

void ScreenSetup(Reader& r) {
  // The display may have changed size since the buffer was made (a program
  // ran, or the terminal was resized).
  AdoptDisplayHeight(r);
  r.view.screen_rows = uint8_t(r.con().Rows());
  KeyboardStartup(r.screen);
  CursorOff(r.screen);
}

void RestoreScreen(Reader& r) {
  CursorOn(r.screen);
  Console& con = r.con();
  con.SetTextAttr(r.startup.saved_attr);
  const uint8_t a = r.startup.saved_attr;
  FillRect(r.screen, 1, 1, con.Columns(), con.Rows(), a & 0x0F, a >> 4, ' ');
  MoveCursor(r.screen, 1, 1);
  con.Present();
}

void QuitProgram(Reader& r, int menu_quit_flag) {
  SaveConfig(r, menu_quit_flag);
  RestoreScreen(r);
  throw ProgramExit{0};
}

void EndAfterSignal(Reader& r) {
  if (r.startup.first_screen_shown) SaveConfig(r, 0);
  RestoreScreen(r);
}

}  // namespace bindery
