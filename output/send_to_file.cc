#include "output/send_to_file.h"

#include <string>
#include <vector>

#include "book/decoder.h"
#include "output/output_range.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "screen/keyboard.h"
#include "screen/primitives.h"
#include "viewer/dialogue.h"
#include "viewer/marking.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr size_t kFileNameCapacity = 255;

// One book line as it goes into the file, in UTF-8: the margin, emphasis
// codes as "<" and ">", a form feed as a blank (a text file has no pages),
// the page break left out, the system's line end.
void AppendFileLine(const Book& book, const std::string& text, std::string& out) {
  out.assign(book.LeftMargin(), ' ');
  for (char ch : text) {
    const uint8_t c = uint8_t(ch);
    if (c == kEmphasis1On || c == kEmphasis2On || c == kEmphasis3On)
      out += '<';
    else if (c == kEmphasis1Off || c == kEmphasis2Off || c == kEmphasis3Off)
      out += '>';
    else if (c == kFormFeed)
      out += ' ';
    else if (c != kDecodedPageBreak)
      out += ch;
  }
  out += kTextLineEnd;
}

// The system's reason follows the message where there is one, so that the
// user can tell a full disk from a folder they may not write.
std::string WithReason(std::string message, const std::string& reason) {
  if (!reason.empty()) message += ": " + reason;
  return message;
}

// A name too long to leave room for the reason keeps its end, where the
// file's own name is.
void CannotCreate(Reader& r, std::string name, const std::string& reason = "") {
  const auto message = [&] { return WithReason("Cannot create " + name, reason); };
  if (!reason.empty() && TextColumns(message()) > MessageColumns(r)) {
    while (!name.empty() && TextColumns("..." + message()) > MessageColumns(r)) {
      size_t cut = 1;
      while (cut < name.size() && (uint8_t(name[cut]) & 0xC0) == 0x80) ++cut;  // a whole character
      name.erase(0, cut);
    }
    name = "..." + name;
  }
  ShowMessage(r, message());
  DrawBars(r);
}

}  // namespace

void SendToFile(Reader& r, OutputRange& range, SendState& s) {
  AutoScrollOff(r);
  ChooseOutputRange(r, range);
  if (r.prompt_exit_key == key::kEsc) return;

  // A path of today is longer than the field: the field scrolls to take it.
  std::string name = AskText(r, "Filename to send to: ", s.send_file_name, int(kFileNameCapacity));
  if (name.size() > kFileNameCapacity) name.resize(kFileNameCapacity);
  s.send_file_name = name;
  if (r.prompt_exit_key == key::kEsc) {
    DrawBars(r);
    return;
  }

  // The name is UTF-8, as the system's names are; "~/" is the home
  // directory as in a shell.
  const std::string path = ExpandHome(name, EnvironmentValue("HOME"));

  // The reader's own program file and its ConfigFile are never written, by
  // whatever name they are reached; asking whether to append to them (or to
  // a directory) would only mislead.
  const std::vector<std::string> protected_paths = {r.startup.exe_path, r.startup.config_path,
                                                    r.startup.state_config_path};
  if (name.empty() || NamesDirectory(path) || NamesProtectedFile(path, protected_paths)) {
    CannotCreate(r, name);
    return;
  }

  OutputFile::Mode mode = OutputFile::Mode::kCreateOrEmpty;
  if (OutputFileExists(path)) {
    DrawBars(r);
    const uint8_t answer =
        AskChoice(r, " File already exists, <A>ppend or <O>verwrite ? (or Esc) ", s.append_default, "AO");
    if (answer == kCancelled) return;
    s.append_default = answer;
    if (answer == 'A') mode = OutputFile::Mode::kAppend;
  }

  OutputFile file;
  if (!file.Open(path, mode, protected_paths)) {
    CannotCreate(r, name, file.Error());
    return;
  }

  const std::string banner(FitColumns(" . . . sending text to " + UpperCaseText(name) + " ", r.con().Columns()));
  auto show_banner = [&] { WriteAt(r.screen, 1, r.view.screen_rows, r.colours.prompt, banner); };
  show_banner();
  const LayoutScope layout = KeepLaidOut(r, show_banner);

  // A write failure keeps what reached the file; the file is closed before
  // the message waits for a key, so nothing can undo those lines.
  auto write_error = [&] {
    file.Close();
    ShowMessage(r, WithReason("File write error", file.Error()));
    DrawBars(r);
  };

  if (!file.Write(std::string(kTextLineEnd) + std::string(kTextLineEnd))) {
    write_error();
    return;
  }

  std::string text, line;
  // The file takes the lines at the book's own width, whatever the window's.
  const OutputRange stored = BoundRange(r, range);
  const unsigned first = stored.range_first, last = stored.range_last;
  for (unsigned n = first; n <= last; ++n) {
    {
      const Book::BoundLines bound(r.book);
      const LineKind kind = DecodeLine(r.book, int(n), true, text);
      if (!IsRunLine(kind) && text.starts_with(kScreenOnlyMarker)) continue;
      AppendFileLine(r.book, text, line);
    }
    const bool written = file.Write(line);
    if (KeyWaiting(r.screen)) {
      if (GetKey(r.screen) == key::kEsc) {
        file.Discard();
        DrawBars(r);
        Redraw(r);
        return;
      }
    }
    if (!written) {
      write_error();
      return;
    }
  }

  // The last buffer reaches the disk only now: a full disk often shows here
  // first, and the user must hear of it.
  if (!file.Close()) ShowMessage(r, WithReason("File write error", file.Error()));
  DrawBars(r);
}

}  // namespace bindery
