// bindery-keytest: shows what the terminal back end makes of the keyboard and
// the screen, for trying a terminal out and for the end-to-end tests.
//
//   bindery-keytest [--log FILE]     echo keys until q
//   bindery-keytest --glyphs         all 256 glyphs in a few attributes; any key ends
//   bindery-keytest --terminal       takes the terminal, gives it back, and prints
//                                    the terminal description it was driven by
//
// --terminal prints one line such as "xterm-kitty (system database)",
// "xterm-256color from the system database, in place of xterm-kitty" or
// "xterm-256color built in, in place of xterm-kitty".
//
// Each key is shown (and appended to FILE) as one line, its label as
// keys.h writes it: "Up", "Enter", "Ctrl-PgDn", "Alt-C", "h", "é". The list scrolls one line at a time as the reader
// scrolls its text. "!" hands the terminal to a child shell that records
// `stty -a` in FILE.stty and gives it back. A termination signal ends the
// program the orderly way and is logged as "signal N".
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/console.h"
#include "unicode/cp437.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"

namespace {

using bindery::Cell;
using bindery::Console;
using bindery::Key;
using bindery::kScreenColumns;

// Runs `stty -a` with its output in `path`, as a child program the terminal
// has been handed to.
void RecordTerminalModes(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    execlp("stty", "stty", "-a", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
}

void Write(Console& con, int col, int row, uint8_t attr, const std::string& text) {
  PutText(con, col, row, attr, text);
}

void Fill(Console& con, int row, uint8_t attr) {
  for (int c = 1; c <= con.Columns(); ++c) con.At(c, row) = Cell{' ', attr};
}

// A 16 x 16 table of every byte, in four attributes side by side in pairs of
// columns, plus a strip of all 256 attributes.
void DrawGlyphs(Console& con) {
  for (int r = 1; r <= con.Rows(); ++r) Fill(con, r, 0x07);
  Write(con, 1, 1, 0x1F, " All 256 glyphs: light grey on black, yellow on blue, black on cyan, white on red ");
  const uint8_t attrs[4] = {0x07, 0x1E, 0x30, 0x4F};
  for (int b = 0; b < 256; ++b) {
    const int row = 3 + b / 16;
    for (int a = 0; a < 4; ++a) {
      const int col = 1 + a * 20 + (b % 16);
      con.At(col, row) = Cell{bindery::Cp437ToUnicode(uint8_t(b)), attrs[a]};
    }
  }
  // Attribute strip: row 20 + bg/4 ... each attribute as one cell holding 'A'.
  for (int attr = 0; attr < 256; ++attr) {
    const int row = 20 + attr / 64;
    const int col = 1 + attr % 64;
    con.At(col, row) = Cell{'A', uint8_t(attr)};
  }
  Write(con, 1, 24, 0x70, " Press any key ");
}

int Run(int argc, char** argv) {
  std::string log_path;
  bool glyphs = false;
  bool terminal = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--log" && i + 1 < argc) {
      log_path = argv[++i];
    } else if (arg == "--glyphs") {
      glyphs = true;
    } else if (arg == "--terminal") {
      terminal = true;
    } else {
      std::cerr << "usage: bindery-keytest [--log FILE] [--glyphs | --terminal]\n";
      return 2;
    }
  }

  std::string error;
  std::string description;
  auto backend = bindery::OpenTerminal(&error, &description);
  if (!backend) {
    std::cerr << "bindery-keytest: " << error << "\n";
    return 1;
  }
  if (terminal) {
    // Printed once the terminal is given back, or the line would be lost on
    // the screen the back end takes.
    backend->Shutdown();
    std::cout << description << std::endl;
    return 0;
  }
  Console con(std::move(backend));
  con.PassStopKey();  // Ctrl-Z is one of the keys it shows
  con.SetCursorShape(0, 0);  // hidden, as the reader keeps it
  std::ofstream log;
  if (!log_path.empty()) log.open(log_path, std::ios::app);
  auto note = [&](const std::string& line) {
    if (log.is_open()) log << line << std::endl;
  };

  try {
    if (glyphs) {
      DrawGlyphs(con);
      con.ReadKey();
      con.Backend().Shutdown();
      return 0;
    }
    const int first = 2;
    int next_row = first;
    for (;;) {
      const int rows = con.Backend().Rows();
      if (rows != con.Rows()) {
        con.SetRows(rows);
        next_row = first;
      }
      Fill(con, 1, 0x1F);
      Write(con, 1, 1, 0x1F, " bindery-keytest: press keys; q ends, ! runs a shell ");
      Fill(con, con.Rows(), 0x70);
      Write(con, 1, con.Rows(), 0x70, " rows " + std::to_string(con.Rows()));
      const Key k = con.ReadKey();
      const std::string text = bindery::KeyLabel(k);
      note(text);
      if (next_row > con.Rows() - 1) {
        con.SetTextAttr(0x07);
        con.ScrollRows(first, con.Rows() - 1, +1);
        next_row = con.Rows() - 1;
      }
      Fill(con, next_row, 0x07);
      Write(con, 2, next_row, 0x0F, bindery::Utf8ToCp437Shown(text));
      ++next_row;
      if (k == bindery::Char('q')) break;
      if (k == bindery::Char('!')) {
        con.Backend().Suspend();
        if (!log_path.empty()) RecordTerminalModes(log_path + ".stty");
        con.Backend().Resume();
        note("resumed");
      }
    }
  } catch (const bindery::TerminationRequested& t) {
    con.Backend().Shutdown();
    note("signal " + std::to_string(t.signal));
    return 0;
  }
  con.Backend().Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
