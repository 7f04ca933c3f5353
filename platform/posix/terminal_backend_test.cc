#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/pty.h"

namespace bindery {
namespace {

struct LookCase {
  uint8_t attr;
  int colours;
  TerminalLook look;
};

TEST(TerminalLook, AttributesOnSixteenEightAndNoColours) {
  const LookCase cases[] = {
      // 16 colours: CGA order to terminal order, bit 7 a bright background.
      {0x07, 16, {7, 0}},
      {0x1E, 16, {11, 4}},   // yellow on blue
      {0x4F, 16, {15, 1}},   // white on red
      {0x36, 16, {3, 6}},    // brown on cyan
      {0x9F, 16, {15, 12}},  // white on light blue: the bright background stays
      {0xF0, 16, {0, 15}},
      {0x18, 256, {8, 4}},   // dark grey; more colours than 16 change nothing
      // 8 colours: bright foreground as bold, bright background dark.
      {0x1E, 8, {3, 4, true}},
      {0x9F, 8, {7, 4, true}},
      {0x70, 8, {0, 7}},
      // ... unless that hides the text: blue on light blue, grey on white.
      {0x91, 8, {7, 4}},
      {0xF7, 8, {0, 7}},
      // Monochrome: the adapter's reverse, bold and underline.
      {0x07, 0, {-1, -1}},
      {0x0F, 0, {-1, -1, true}},
      {0x70, 0, {-1, -1, false, false, true}},
      {0x01, 0, {-1, -1, false, true}},
      {0x09, 0, {-1, -1, true, true}},
      {0x1F, 0, {-1, -1, true, false, true}},  // a colour bar on a mono display
  };
  for (const LookCase& c : cases) {
    const TerminalLook got = LookOfAttribute(c.attr, c.colours);
    EXPECT_EQ(got, c.look) << "attr " << std::hex << int(c.attr) << std::dec << " colours " << c.colours
                           << ": fg " << got.fg << " bg " << got.bg << " bold " << got.bold
                           << " underline " << got.underline << " reverse " << got.reverse;
  }
}

// On eight colours no pair of distinct attributes may become unreadable text.
TEST(TerminalLook, EightColoursNeverHideText) {
  for (int a = 0; a < 256; ++a) {
    if ((a & 0x0F) == (a >> 4)) continue;  // meant to be invisible
    const TerminalLook l = LookOfAttribute(uint8_t(a), 8);
    EXPECT_TRUE(l.fg != l.bg || l.bold) << a;
    EXPECT_LT(l.fg, 8);
    EXPECT_LT(l.bg, 8);
  }
}

// The back end on a pseudo-terminal: the child process opens it and runs a
// scenario, returning its exit code; the parent plays the user at the other
// end. Exit codes above 0 name the step that went wrong.
class OnPty : public ::testing::Test {
 protected:
  void Start(std::function<int(Console&)> scenario, int rows = 25, bool no_color = false) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      if (no_color)
        setenv("NO_COLOR", "1", 1);
      else
        unsetenv("NO_COLOR");
      std::string error;
      auto backend = OpenTerminal(&error);
      if (!backend) _exit(100);
      Console con(std::move(backend));
      _exit(scenario(con));
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    child_ = PtyChild{master, pid};
  }
  // Reads the child's output until it holds `marker` (at `from` or later);
  // false after 10 s.
  bool ReadUntil(const std::string& marker, size_t from = 0) {
    const double deadline = NowSeconds() + 10;
    while (NowSeconds() < deadline) {
      if (output_.find(marker, from) != std::string::npos) return true;
      if (PtyRead(child_, output_, 50) < 0) break;
    }
    return output_.find(marker, from) != std::string::npos;
  }
  void Type(const std::string& bytes) { ASSERT_TRUE(PtyWrite(child_, bytes)); }
  int Finish() { return FinishChild(child_, 10000); }
  void TearDown() override {
    if (child_.fd >= 0) FinishChild(child_, 0);
  }

  PtyChild child_;
  std::string output_;
};

void WriteRow(Console& con, int row, const std::string& text) {
  for (int c = 1; c <= kScreenColumns; ++c)
    con.At(c, row) = Cell{c <= int(text.size()) ? uint8_t(text[size_t(c - 1)]) : uint8_t(' '), 0x07};
}

TEST_F(OnPty, TypedSequencesArriveAsNamedKeys) {
  Start([](Console& con) {
    WriteRow(con, 1, "ready");
    if (con.ReadKey() != Ctrl(key::kLeft)) return 1;
    if (con.ReadKey() != Ctrl('c')) return 2;  // a key, not a signal
    if (con.ReadKey() != Alt('c')) return 3;
    if (con.ReadKey() != key::kEsc) return 4;   // Esc alone
    return 0;
  });
  ASSERT_TRUE(ReadUntil("ready"));
  Type("\x1b[1;5D\x03\x1b" "c");
  Type("\x1b");
  EXPECT_EQ(Finish(), 0);
}

// The mouse's reports arrive as its keys, and the bytes of one split across
// reads do too; nothing of them is typed.
TEST_F(OnPty, MouseReportsArriveAsMouseKeys) {
  Start([](Console& con) {
    WriteRow(con, 1, "ready");
    if (con.ReadKey() != Wheel(false, 10, 5)) return 1;
    if (con.ReadKey() != MousePress(mouse_button::kLeft, 12, 7)) return 2;
    if (con.ReadKey() != Char('q')) return 3;
    return 0;
  });
  ASSERT_TRUE(ReadUntil("ready"));
  Type("\x1b[<65;10;5M\x1b[<0;12");
  usleep(50 * 1000);
  Type(";7M\x1b[<0;12;7mq");
  EXPECT_EQ(Finish(), 0);
}

// An exit that skips Shutdown still turns the mouse's reports off, so the
// shell's terminal does not get mouse reports typed into it.
TEST_F(OnPty, AnExitWithoutShutdownTurnsTheMouseOff) {
  Start([](Console& con) {
    WriteRow(con, 1, "ready");
    con.ReadKey();
    std::exit(7);
    return 0;
  });
  ASSERT_TRUE(ReadUntil("ready"));
  const size_t before = output_.size();
  Type("x");
  EXPECT_TRUE(ReadUntil("\x1b[?1000l", before)) << output_.substr(before);
  EXPECT_EQ(Finish(), 7);
}

TEST_F(OnPty, PauseEndsEarlyWhenAKeyArrives) {
  Start([](Console& con) {
    WriteRow(con, 1, "pausing");
    con.Pause(60000);  // the parent gives up long before this would end
    if (!con.KeyWaiting()) return 1;
    if (con.ReadKey() != Char('x')) return 2;
    if (con.KeyWaiting()) return 3;
    return 0;
  });
  ASSERT_TRUE(ReadUntil("pausing"));
  Type("x");
  EXPECT_EQ(Finish(), 0);
}

TEST_F(OnPty, SignalsAndHangupEndAWaitAsTermination) {
  struct Case {
    const char* what;
    std::function<void(PtyChild&)> act;
    int signal;
  };
  const Case cases[] = {
      {"SIGTERM", [](PtyChild& c) { kill(c.pid, SIGTERM); }, SIGTERM},
      {"SIGINT", [](PtyChild& c) { kill(c.pid, SIGINT); }, SIGINT},
      {"terminal closed", [](PtyChild& c) { close(c.fd); c.fd = -1; }, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    output_.clear();
    Start([](Console& con) {
      WriteRow(con, 1, "waiting");
      try {
        con.ReadKey();
      } catch (const TerminationRequested& t) {
        return 10 + t.signal;
      }
      return 1;
    });
    ASSERT_TRUE(ReadUntil("waiting"));
    c.act(child_);
    int status = 0;
    ASSERT_EQ(waitpid(child_.pid, &status, 0), child_.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10 + c.signal);
    if (child_.fd >= 0) close(child_.fd);
    child_ = PtyChild{};
  }
}

// A one-line scroll of a full window reaches the terminal as a scroll of the
// region and one new line, not the whole window again.
TEST_F(OnPty, AOneLineScrollIsSentAsAScroll) {
  Start([](Console& con) {
    for (int r = 1; r <= 25; ++r) WriteRow(con, r, "row " + std::to_string(r) + " of the first screen");
    con.ReadKey();
    con.ScrollRows(2, 24, +1);
    WriteRow(con, 24, "the new bottom line");
    con.ReadKey();
    return 0;
  });
  ASSERT_TRUE(ReadUntil("row 25 of the first screen"));
  ASSERT_TRUE(ReadUntil("\x1b[?2026l"));
  const size_t before = output_.size();
  Type("x");
  ASSERT_TRUE(ReadUntil("the new bottom line"));
  ASSERT_TRUE(ReadUntil("\x1b[?2026l"));
  const std::string scroll = output_.substr(before);
  EXPECT_NE(scroll.find("\x1b[2;24r"), std::string::npos) << scroll;
  EXPECT_EQ(scroll.find("of the first screen"), std::string::npos) << scroll;
  EXPECT_LT(scroll.size(), 300u) << scroll;
  Type("q");
  EXPECT_EQ(Finish(), 0);
}

TEST_F(OnPty, NothingChangedSendsNothing) {
  Start([](Console& con) {
    WriteRow(con, 1, "still");
    con.Present();
    for (int i = 0; i < 100; ++i) con.KeyWaiting();  // each one presents
    WriteRow(con, 1, "done");
    con.ReadKey();
    return 0;
  });
  ASSERT_TRUE(ReadUntil("still"));
  ASSERT_TRUE(ReadUntil("done"));
  // The idle polls in between sent nothing: between the two words stand only
  // the end of the first update and the start of the second.
  const size_t still = output_.find("still");
  const size_t done = output_.find("done", still);
  ASSERT_NE(done, std::string::npos);
  EXPECT_LT(done - still, 100u) << output_.substr(still, done - still);
  Type("q");
  EXPECT_EQ(Finish(), 0);
}

// Narrowed below 80 columns and widened again, the terminal gets the whole
// screen anew: the columns the narrow terminal cut off never reached it.
TEST_F(OnPty, AResizeSendsEveryCellAgain) {
  Start([](Console& con) {
    const LayoutScope view(con, [&con] {
      WriteRow(con, 1, std::string(70, '-') + "0123456789");
      WriteRow(con, con.Rows(), "bottom row " + std::to_string(con.Rows()));
    });
    WriteRow(con, 1, std::string(70, '-') + "0123456789");
    WriteRow(con, 25, "bottom row 25");
    if (con.ReadKey() != Char('q')) return 1;
    return 0;
  });
  ASSERT_TRUE(ReadUntil("0123456789"));
  auto resize = [&](int rows, int cols) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(ioctl(child_.fd, TIOCSWINSZ, &ws), 0);
  };
  resize(14, 60);
  ASSERT_TRUE(ReadUntil("The terminal is 60 x 14; the book needs at least 40 x 15"));
  const size_t narrow = output_.size();
  resize(30, 80);
  ASSERT_TRUE(ReadUntil("bottom row 30"));
  ASSERT_TRUE(ReadUntil("\x1b[?2026l"));
  EXPECT_NE(output_.find("0123456789", narrow), std::string::npos) << output_.substr(narrow);
  Type("q");
  EXPECT_EQ(Finish(), 0);
}

// Every mode turned on at the start is turned off again at Shutdown, and the
// terminal is handed over between: the child's view of the terminal is the
// normal screen with a visible cursor.
TEST_F(OnPty, ModesTurnedOnAreTurnedOffAgain) {
  Start([](Console& con) {
    WriteRow(con, 1, "up");
    con.SetCursorShape(0, 0);
    con.Present();
    con.Backend().Suspend();
    if (write(STDOUT_FILENO, "<child>", 7) != 7) return 1;
    con.Backend().Resume();
    WriteRow(con, 1, "back");
    con.ReadKey();
    con.Backend().Shutdown();
    if (write(STDOUT_FILENO, "<gone>", 6) != 6) return 2;
    return 0;
  });
  ASSERT_TRUE(ReadUntil("back"));
  const std::string start = output_.substr(0, output_.find("<child>"));
  const std::string handed = output_.substr(start.size());
  EXPECT_NE(start.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  EXPECT_NE(start.find("\x1b[?1000h\x1b[?1006h"), std::string::npos);  // the mouse, in the SGR form
  EXPECT_NE(start.find("\x1b[?25l"), std::string::npos);    // cursor hidden
  Type("q");
  ASSERT_TRUE(ReadUntil("<gone>"));
  const std::string suspend = start.substr(start.find("up"));
  EXPECT_NE(suspend.find("\x1b[?1006l\x1b[?1000l"), std::string::npos) << suspend;
  const size_t left = suspend.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << suspend;
  EXPECT_NE(suspend.find("\x1b[?25h"), std::string::npos) << suspend;
  // The child starts on the reader's last picture, not on the main screen as
  // it was before the reader.
  EXPECT_NE(suspend.find("up", left), std::string::npos) << suspend;
  const size_t back = handed.find("back");
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(handed.substr(0, back).find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(handed.substr(0, back).find("\x1b[?1000h"), std::string::npos);
  const std::string end = output_.substr(output_.rfind("back"));
  EXPECT_NE(end.find("\x1b[?1000l"), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[?1049l"), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << end;
  EXPECT_EQ(Finish(), 0);
}

// The return prompt below a child's output: in the terminal's own colours
// for the attribute (bright yellow on black here), or as a monochrome
// display shows it under NO_COLOR (bold, no colour at all).
TEST_F(OnPty, TheReturnPromptFollowsTheTerminalsColours) {
  struct Case {
    bool no_color;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {false, {"\x1b[93m", "\x1b[40m"}, {"\x1b[1m"}},
      {true, {"\x1b[1m"}, {"\x1b[93m", "\x1b[33m", "\x1b[40m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no_color ? "NO_COLOR" : "colour");
    output_.clear();
    Start(
        [](Console& con) {
          WriteRow(con, 1, "up");
          con.Present();
          con.Backend().Suspend();
          if (write(STDOUT_FILENO, "<child>", 7) != 7) return 1;
          return con.Backend().PauseWhileSuspended("Press any key", 0x0E) ? 0 : 2;
        },
        25, c.no_color);
    ASSERT_TRUE(ReadUntil("Press any key"));
    Type("y");
    EXPECT_EQ(Finish(), 0);
    const std::string after = output_.substr(output_.find("<child>"));
    const std::string look = after.substr(0, after.find("Press any key"));
    for (const std::string& p : c.present) EXPECT_NE(look.find(p), std::string::npos) << look;
    for (const std::string& a : c.absent) EXPECT_EQ(look.find(a), std::string::npos) << look;
    close(child_.fd);
    child_ = PtyChild{};
  }
}

// A key typed while the child ran, and left unread by it, does not answer the
// prompt; a termination signal ends the wait at once.
TEST_F(OnPty, TheReturnPromptIgnoresKeysTypedBeforeAndWakesForASignal) {
  Start([](Console& con) {
    WriteRow(con, 1, "up");
    con.Present();
    con.Backend().Suspend();
    if (write(STDOUT_FILENO, "<child>", 7) != 7) return 1;
    struct pollfd typed = {STDIN_FILENO, POLLIN, 0};
    if (poll(&typed, 1, 10000) != 1) return 2;
    try {
      con.Backend().PauseWhileSuspended("Press any key", 0x0E);
    } catch (const TerminationRequested& t) {
      return 10 + t.signal;
    }
    return 3;  // the earlier key answered
  });
  ASSERT_TRUE(ReadUntil("<child>"));
  Type("x\r");
  ASSERT_TRUE(ReadUntil("Press any key"));
  kill(child_.pid, SIGTERM);
  EXPECT_EQ(Finish(), 10 + SIGTERM);
}

// A stop asked from outside gives the terminal back and takes it again with
// the same picture. (The scenario's process group has no job-control shell
// above it, so the stop itself passes at once.)
TEST_F(OnPty, AStopFromOutsideGivesTheTerminalBackAndRepaints) {
  Start([](Console& con) {
    WriteRow(con, 1, "the picture");
    WriteRow(con, 2, "waiting");
    if (con.ReadKey() != Char('q')) return 1;
    return 0;
  });
  ASSERT_TRUE(ReadUntil("waiting"));
  const size_t before = output_.size();
  kill(child_.pid, SIGTSTP);
  ASSERT_TRUE(ReadUntil("waiting", before));
  const std::string stop = output_.substr(before);
  const size_t left = stop.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << stop;
  EXPECT_NE(stop.find("\x1b[?25h"), std::string::npos) << stop;
  const size_t back = stop.find("\x1b[?1049h", left);
  ASSERT_NE(back, std::string::npos) << stop;
  // The mouse is the shell's while stopped, and the book's again after.
  EXPECT_NE(stop.substr(0, left).find("\x1b[?1000l"), std::string::npos) << stop;
  EXPECT_NE(stop.find("\x1b[?1000h", left), std::string::npos) << stop;
  EXPECT_NE(stop.find("the picture", back), std::string::npos) << stop;
  EXPECT_NE(stop.find("waiting", back), std::string::npos) << stop;
  Type("q");
  EXPECT_EQ(Finish(), 0);
}

}  // namespace
}  // namespace bindery
