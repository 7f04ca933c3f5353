#include "app/startup.h"

#include <algorithm>
#include <optional>

#include "app/key_loop.h"
#include "menus/help_viewer.h"
#include "menus/section_menu.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/colours.h"
#include "viewer/config_file.h"
#include "viewer/navigation.h"
#include "viewer/render.h"
#include "viewer/session.h"

namespace bindery {

void PadSectionNames(Reader& r, MenuState& menu) {
  Book& b = r.book;
  // The long list pads each name as it draws it.
  if (!UsesColumnLayouts(b)) {
    menu.section_name_width = 0;
    return;
  }
  const int count = std::min(b.SectionCount(), kMaxSectionNames);
  int width = 0;
  for (int k = 1; k <= count; ++k) {
    std::string name = b.SectionText(k);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    width = std::max(width, TextColumns(name));
    b.SetSectionText(k, std::move(name));
  }
  for (int k = 1; k <= count; ++k) {
    std::string name = b.SectionText(k);
    name.append(size_t(width - TextColumns(name)), ' ');
    b.SetSectionText(k, std::move(name));
  }
  menu.section_name_width = width;
}

void Startup(Session& r, const std::vector<std::string>& args) {
  Console& con = r.con();
  r.startup.saved_attr = con.TextAttr();
  ScreenSetup(r);
  r.search.global_scope = true;
  r.nav.bookmark = PositionRecord{};

  // The entry point has refused an argument that names no scheme, before the
  // terminal was taken.
  r.colours.argument_scheme = args.size() == 1 ? ParseColourArgument(args[0]).value_or(-1) : -1;
  ApplyStartupColours(r);
  r.startup.saved_attr = con.TextAttr();

  r.search.search_text.clear();
  r.search.search_key.clear();
  r.send.send_file_name.clear();
  r.view.h_offset = 0;
  UseTextColour(r);

  if (IsColour(r.screen)) {
    r.colours.hit = 0x30;
    ChoosePromptAttr(r);
  } else {
    r.colours.hit = 0x70;
    r.colours.prompt = 0x0F;
  }

  r.startup.help_path = FindHelpFile(r.startup.exe_path.empty() ? "" : DirectoryOf(r.startup.exe_path));
  r.startup.help_found = !r.startup.help_path.empty();

  FillRect(r.screen, 1, 1, kScreenColumns, r.view.screen_rows, 7, 0, ' ');
  CursorOff(r.screen);

  SetTopLine(r, 1);
  r.menu.selection = 1;
  PadSectionNames(r, r.menu);

  if (r.startup.config_path.empty() && !r.startup.exe_path.empty())
    r.startup.config_path = ConfigFileName(r.startup.exe_path);
  const bool resumed = LoadConfig(r);

  // From here on the reader has a position of its own; nothing below waits
  // before the first screen is up.
  r.startup.first_screen_shown = true;
  // Where the place cannot be kept it is said once, over the first page,
  // so that nobody reads on believing the book will remember where they
  // stopped.
  const std::string problem = ConfigSaveProblem(r);
  const bool menu_first = r.book.SectionCount() > 1 && !resumed;
  if (!menu_first || !problem.empty()) {
    DrawBars(r);
    Redraw(r);
  }
  if (!problem.empty()) ShowMessage(r, "Your place will not be kept: " + problem);
  if (menu_first) SectionMenu(r, r.menu);
}

int MainProcedure(Session& r, const std::vector<std::string>& args) {
  Startup(r, args);
  KeyLoop(r);
  SaveConfig(r, 0);
  RestoreScreen(r);
  return 0;
}

}  // namespace bindery
