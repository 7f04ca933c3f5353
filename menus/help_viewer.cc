#include "menus/help_viewer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "screen/windows.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

// The name as it always was, then as Linux users write it.
constexpr const char* kHelpNames[] = {"HELP.DOC", "help.doc"};
constexpr uint8_t kYellow = 14;
// Text stands inside the frame, from column 2 to the last but one.
constexpr int kFirstColumn = 2;
// What one line may hold; the rest of a longer line is read and dropped, so a
// file that is not text at all cannot make us hold it whole in memory.
constexpr size_t kMaxHelpLine = 255;
// How much of the file is looked at to tell UTF-8 from code page 437; a help
// file is a screenful, and this is plenty more.
constexpr size_t kMaxHelpRead = 1 << 20;
// The panel shows at most the screen's height less four lines.
constexpr int kMaxHelpRows = 255 - 4;

std::string HelpFileIn(const std::string& dir) {
  for (const char* name : kHelpNames) {
    const std::string candidate = AbsolutePath(dir + kDirectorySeparator + name, CurrentDirectory());
    if (LookAtFile(candidate).kind == EntryInfo::Kind::kRegular) return candidate;
  }
  return "";
}

// The file's lines as the book's characters, without their line ends (LF, or
// CR LF), each cut to kMaxHelpLine. A file that is valid UTF-8 (most written
// today) is converted; anything else is taken as code page 437 bytes, as help
// files were written for the book's own character set.
std::vector<std::string> ReadHelpLines(const FileForReading& in, size_t max_lines) {
  std::string text(size_t(std::min<uint64_t>(in.size(), kMaxHelpRead)), '\0');
  if (!in.ReadAt(0, text.size(), reinterpret_cast<uint8_t*>(text.data()))) text.clear();
  bool utf8 = IsValidUtf8(text);
  if (!utf8 && text.size() == kMaxHelpRead) {
    // The read may have cut a character in two at its end.
    for (size_t cut = 1; cut < 4 && !utf8 && cut < text.size(); ++cut)
      utf8 = IsValidUtf8(std::string_view(text).substr(0, text.size() - cut));
  }
  std::string_view rest(text);
  if (utf8 && rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::vector<std::string> lines;
  while (!rest.empty() && lines.size() < max_lines) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string shown = utf8 ? std::string(line) : Cp437ToUtf8(line);
    shown = std::string(FitColumns(shown, int(kMaxHelpLine)));
    lines.push_back(std::move(shown));
  }
  return lines;
}

// A tab moves to the next multiple of eight, as an editor showed it, rather
// than showing as the glyph of character 9.
std::string ExpandTabs(std::string_view line) {
  std::string out;
  size_t from = 0;
  int column = 0;
  for (size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', from)) {
    const std::string_view piece = line.substr(from, tab - from);
    out += piece;
    column += TextColumns(piece);
    out.append(size_t(8 - column % 8), ' ');
    column += 8 - column % 8;
    from = tab + 1;
  }
  out += line.substr(from);
  return out;
}

void WriteHelpLine(Reader& r, int row, std::string line, int fg, int bg) {
  line = ExpandTabs(line);
  const size_t colon = line.find(':');
  line = std::string(FitColumns(line, std::max(r.con().Columns() - 2, 0)));
  const size_t label = colon == std::string::npos ? 0 : std::min(colon + 1, line.size());
  const std::string_view head = std::string_view(line).substr(0, label);
  WriteAt(r.screen, kFirstColumn, row, MakeAttr(kYellow, bg), head);
  WriteAt(r.screen, kFirstColumn + TextColumns(head), row, MakeAttr(fg, bg), std::string_view(line).substr(label));
}

}  // namespace

std::string FindHelpFile(const std::string& current_dir, const std::string& path_list, const std::string& book_dir) {
  if (!current_dir.empty()) {
    if (std::string found = HelpFileIn(current_dir); !found.empty()) return found;
  }
  if (!book_dir.empty()) {
    if (std::string found = HelpFileIn(AbsolutePath(book_dir, current_dir)); !found.empty()) return found;
  }
  for (size_t start = 0; start <= path_list.size();) {
    size_t end = path_list.find(kPathListSeparator, start);
    if (end == std::string::npos) end = path_list.size();
    const std::string_view dir = std::string_view(path_list).substr(start, end - start);
    // An empty entry is the current directory, already looked at; a relative
    // one is taken from there, as the shell would.
    if (!dir.empty()) {
      if (std::string found = HelpFileIn(AbsolutePath(std::string(dir), current_dir)); !found.empty()) return found;
    }
    start = end + 1;
  }
  return "";
}

std::string FindInstalledHelpFile(const std::string& data_dirs) {
#ifdef _WIN32
  const std::string list = data_dirs;
#else
  const std::string list = data_dirs.empty() ? "/usr/local/share:/usr/share" : data_dirs;
#endif
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find(kPathListSeparator, start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    if (IsAbsolutePath(dir)) {
      if (std::string found = HelpFileIn(dir + kDirectorySeparator + "bindery"); !found.empty()) return found;
    }
    start = end + 1;
  }
  return "";
}

std::string FindHelpFile(const std::string& book_dir) {
  std::string found = FindHelpFile(CurrentDirectory(), EnvironmentValue("PATH"), book_dir);
  return found.empty() ? FindInstalledHelpFile(EnvironmentValue("XDG_DATA_DIRS")) : found;
}

void HelpViewer(Reader& r) {
  AutoScrollOff(r);
  std::vector<std::string> lines;
  {
    const FileForReading in(r.startup.help_found ? r.startup.help_path : std::string());
    if (!r.startup.help_found || !in.ok()) {
      ShowMessage(r, "Cannot find HELP.DOC");
      return;
    }
    // As many lines as the tallest screen shows, kept so that the panel can
    // be drawn again at another height while it is open.
    lines = ReadHelpLines(in, size_t(kMaxHelpRows));
  }

  const bool colour = IsColour(r.screen);
  const int fg = colour ? 15 : 7;
  const int bg = colour ? 1 : 0;
  auto draw = [&] {
    const int rows = r.view.screen_rows;
    const int columns = r.con().Columns();
    FillRect(r.screen, 1, 1, columns, rows, fg, bg, ' ');
    DrawBox(r.screen, 1, 1, columns, rows, fg, bg, 1);
    WriteCentredClipped(r.screen, 1, columns, 1, kYellow, bg, " Help ");
    // Rows 3 to rows - 2: a blank row inside the frame above and below.
    for (int n = 1; n <= rows - 4 && n <= int(lines.size()); ++n)
      WriteHelpLine(r, n + 2, lines[size_t(n - 1)], fg, bg);
    WriteCentredClipped(r.screen, 1, columns, rows, kYellow, bg, " Press any key ");
  };
  draw();
  {
    const LayoutScope layout = KeepLaidOut(r, draw);
    GetAnyKey(r.screen);
  }
  DrawBars(r);
  Redraw(r);
}

}  // namespace bindery
