#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/fallback_terminfo.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/posix/screen_writer.h"
#include "platform/posix/terminal_charset.h"
#include "platform/posix/terminal_description.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace bindery {
namespace {

// The mouse: its buttons and wheel reported (1000), in the SGR form (1006),
// which has no limit on the cell and says which button was let go. Motion is
// not asked for: the book has no use for it, and a terminal then keeps the
// mouse's drag with Shift held for selecting text. A terminal that knows
// 1000 but not 1006 reports in the X10 form, which the decoder reads too.
// Off again in the reverse order.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";

// CGA colour order (blue before red) to terminal order (red before blue).
constexpr std::array<int, 8> kCgaToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};

using Clock = std::chrono::steady_clock;

// SIGWINCH: noted by a flag and a self-pipe, so that a wait for a key wakes
// and the new size is taken outside the handler.
volatile sig_atomic_t g_resized = 0;
int g_resize_pipe[2] = {-1, -1};

void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  const char byte = 1;
  if (g_resize_pipe[1] >= 0) (void)!write(g_resize_pipe[1], &byte, 1);
  errno = saved_errno;
}

void InstallResizeHandler() {
  if (g_resize_pipe[0] < 0) OpenWakePipe(g_resize_pipe);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

bool TerminalSize(int fd, int* rows, int* cols) {
  struct winsize ws;
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

std::string SizeMessage(int rows, int cols) {
  return "the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
         "; a book needs at least " + std::to_string(kMinScreenColumns) + " x " +
         std::to_string(kMinTerminalRows);
}

// Synchronized output keeps a redraw from being shown half done. Terminals
// that do not know the mode ignore it, but a conservative list keeps odd
// terminals from seeing private modes they might print.
bool TerminalKnowsSyncOutput() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view t(term);
  for (std::string_view family : {"xterm", "tmux", "screen", "foot", "kitty", "alacritty", "wezterm", "contour"})
    if (t.substr(0, family.size()) == family) return true;
  return false;
}

std::string CannotPlaceTheCursor(const std::string& term) {
  return "the terminal type \"" + term + "\" cannot place the cursor; a full-screen terminal is needed";
}

// The description for the user's terminal type, else for the xterm family:
// the system's, else the one the runtime carries, read from memory. *used
// names the description taken. TERM=dumb is never given the fallback: it
// says that this is no screen, whether or not a database is there to say so.
std::optional<TerminalDescription> ChooseDescription(std::string* used, std::string* error) {
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env != nullptr ? term_env : "";
  TerminalDescription d;
  if (!term.empty()) {
    const TerminalDescription::Lookup found = TerminalDescription::FromDatabase(term, &d);
    if (found == TerminalDescription::Lookup::kFound) {
      *used = term + " (system database)";
      return d;
    }
    if (found == TerminalDescription::Lookup::kUnusable || term == "dumb") {
      *error = CannotPlaceTheCursor(term);
      return std::nullopt;
    }
  }
  const std::string in_place =
      term == kFallbackTerminalType ? ""
      : !term.empty()               ? ", in place of " + term
      : term_env != nullptr         ? ", in place of an empty TERM"
                                    : ", in place of an unset TERM";
  if (term != kFallbackTerminalType &&
      TerminalDescription::FromDatabase(kFallbackTerminalType, &d) == TerminalDescription::Lookup::kFound) {
    *used = std::string(kFallbackTerminalType) + " from the system database" + in_place;
    return d;
  }
  std::optional<TerminalDescription> built_in = TerminalDescription::FromCompiled(BuiltInTerminfoEntry());
  if (!built_in) {
    *error = "the terminal description built into the book is damaged";
    return std::nullopt;
  }
  *used = std::string(kFallbackTerminalType) + " built in" + in_place;
  return built_in;
}

KeySequenceTable TerminalKeys(const TerminalDescription& d) {
  struct Named {
    const char* cap;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"kcuu1", key::kUp},          {"kcud1", key::kDown},        {"kcub1", key::kLeft},
      {"kcuf1", key::kRight},       {"khome", key::kHome},        {"kend", key::kEnd},
      {"kich1", key::kIns},         {"kdch1", key::kDel},         {"kpp", key::kPgUp},
      {"knp", key::kPgDn},          {"kcbt", Shift(key::kTab)},   {"kf1", FunctionKey(1)},
      {"kf2", FunctionKey(2)},      {"kf3", FunctionKey(3)},      {"kf4", FunctionKey(4)},
      {"kf5", FunctionKey(5)},      {"kf6", FunctionKey(6)},      {"kf7", FunctionKey(7)},
      {"kf8", FunctionKey(8)},      {"kf9", FunctionKey(9)},      {"kf10", FunctionKey(10)},
      {"kf11", FunctionKey(11)},    {"kf12", FunctionKey(12)},
  };
  KeySequenceTable table;
  for (const Named& n : kNamed) {
    std::string seq(d.String(n.cap));
    if (seq.size() >= 2 && seq[0] == '\x1b') table.emplace_back(std::move(seq), n.key);
  }
  return table;
}

// The colours a description offers: 16, 8, or 0 when it has none (or the
// user asked for none with NO_COLOR).
int ColoursOf(const TerminalDescription& d) {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return 0;
  const bool settable = (d.Has("setaf") && d.Has("setab")) || (d.Has("setf") && d.Has("setb"));
  const int colours = d.Number("colors");
  if (!settable || colours < 8) return 0;
  return colours >= 16 ? 16 : 8;
}

TerminalCharset CharsetFor(const TerminalDescription& d) {
  return ChooseCharset(CodesetOfLocale(CharacterLocaleFromEnvironment().value), TypeSpeaksUtf8(d.Name()));
}

// One line saying which character set the terminal is written in, and why.
std::string CharsetReason(const TerminalDescription& d) {
  const CharacterLocale locale = CharacterLocaleFromEnvironment();
  const LocaleCodeset codeset = CodesetOfLocale(locale.value);
  std::string why = locale.variable.empty() ? "no locale set" : locale.variable + "=" + locale.value;
  if (codeset == LocaleCodeset::kNone && TypeSpeaksUtf8(d.Name())) why += "; " + d.Name() + " terminals speak UTF-8";
  if (codeset == LocaleCodeset::kOther) why += ", a character set the book does not know";
  return std::string("characters in ") + CharsetName(CharsetFor(d)) + " (" + why + ")";
}

// The line discipline while the book has the terminal: every byte as it is
// typed, unechoed, without signals or flow control (Ctrl-C, Ctrl-S, Ctrl-Q
// and Ctrl-Z arrive as keys), and the output as it is written (a line feed
// stays a line feed, a tab a tab).
struct termios ProgramModes(const struct termios& shell) {
  struct termios t = shell;
  t.c_iflag &= tcflag_t(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
  t.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
  t.c_oflag &= tcflag_t(~OPOST);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend(const TerminalDescription& d, int rows, int cols, const struct termios& shell)
      : writer_(d, WriterOptions(d), rows, cols),
        rows_(rows),
        cols_(cols),
        shell_modes_(shell),
        program_modes_(ProgramModes(shell)) {
    colours_ = ColoursOf(d);
    terminal_keys_ = TerminalKeys(d);
    waits_ = KeyWaitsFromEscDelay(std::getenv("ESCDELAY"));
    sync_output_ = TerminalKnowsSyncOutput();
    bell_ = d.Has("bel") ? std::string(d.String("bel")) : std::string("\a");
    cup_ = d.String("cup");
    clear_ = d.String("clear");
    smacs_ = d.String("smacs");
    rmacs_ = d.String("rmacs");
    cnorm_ = d.String("cnorm");
    // Entering: the alternate screen, the keypad's application mode (which
    // the key strings of terminfo assume), the line-drawing set made ready,
    // the mouse's reports.
    enter_ = std::string(d.String("smcup")) + std::string(d.String("smkx")) + std::string(d.String("enacs")) +
             std::string(kMouseOn);
    leave_ = std::string(d.String("cnorm")) + std::string(d.String("rmkx")) + std::string(d.String("rmcup"));
    ArmRestore();
    TakeTerminal();
  }

  ~TerminalBackend() override { Shutdown(); }

  int Rows() override {
    TakeResize();
    return rows_;
  }

  int Columns() override {
    TakeResize();
    return cols_;
  }

  bool TakeSizeChange() override {
    TakeResize();
    return std::exchange(size_changed_, false);
  }

  bool IsColour() override { return colours_ > 0; }

  bool KeyWaiting() override {
    AttendSignals();
    TakeResize();
    ReadAvailable();
    DecodeBuffered();
    return !ready_.empty();
  }

  Key ReadKey() override {
    for (;;) {
      AttendSignals();
      TakeResize();
      if (size_changed_) return kSizeChangedKey;
      DecodeBuffered();
      if (!ready_.empty()) {
        Key k = ready_.front();
        ready_.pop_front();
        return k;
      }
      WaitForInput(EscapeWaitLeft());
    }
  }

  void Pause(int ms) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
      AttendSignals();
      TakeResize();
      if (size_changed_) return;
      DecodeBuffered();
      if (!ready_.empty()) return;
      const auto now = Clock::now();
      if (now >= deadline) return;
      int left = int(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
      const int escape_left = EscapeWaitLeft();
      if (escape_left >= 0) left = std::min(left, escape_left);
      WaitForInput(left);
    }
  }

  void Present(const Console& console) override {
    // While a child has the terminal nothing of the reader's may reach it:
    // an update would also put the terminal back into the reader's modes.
    if (!active_ || suspended_) return;
    TakeResize();
    std::string out;
    writer_.Update(console, out);
    if (!out.empty()) WriteAll(STDOUT_FILENO, out);
  }

  void NoteScroll(int top, int bottom, int dir) override {
    if (!active_ || suspended_) return;
    TakeResize();
    writer_.NoteScroll(top, bottom, dir);
  }

  void Bell() override {
    if (active_ && !suspended_) WriteAll(STDOUT_FILENO, bell_);
  }

  void Suspend() override {
    if (!active_ || suspended_) return;
    GiveBack();
    // Leaving the reader's screen shows the terminal's main screen as it was
    // before the book opened. The child is to start on the picture the reader
    // last showed instead (the cleared screen with its "Executing" line), so
    // that picture is written there, in plain text, with the cursor where the
    // reader left it.
    WriteAll(STDOUT_FILENO, PlainPicture());
    suspended_ = true;
  }

  void Resume() override {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    // Keys typed for the child and left unread by it are not the reader's.
    tcflush(STDIN_FILENO, TCIFLUSH);
    input_.clear();
    ready_.clear();
    escape_since_.reset();
    TakeTerminalAgain();
  }

  // While a child program has the terminal, the return prompt goes straight to
  // it, below whatever the program printed, which a repaint would wipe.
  bool PauseWhileSuspended(std::string_view message, uint8_t attr) override {
    if (!active_ || !suspended_) return false;
    const PlainPause end = PauseOnPlainTerminal(writer_.Encoder().PlainText(message),
                                                writer_.LookBytes(LookOfAttribute(attr, colours_)),
                                                writer_.LookBytes(TerminalLook{}));
    if (end == PlainPause::kSignal) ThrowIfTerminationPending();
    return end != PlainPause::kNoTerminal;
  }

  void StopForShell() override {
    // While a child has the terminal, a stop is the child's and ours alike,
    // and nothing needs giving back.
    if (!active_ || suspended_) return;
    GiveBack();
    StopAsJob();
    TakeTerminalAgain();
  }

  void Shutdown() override {
    if (!active_) return;
    active_ = false;
    if (!suspended_) GiveBack();
    DisarmTerminalRestore();
  }

 private:
  static ScreenWriterOptions WriterOptions(const TerminalDescription& d) {
    ScreenWriterOptions o;
    o.colours = ColoursOf(d);
    o.charset = CharsetFor(d);
    o.sync_output = TerminalKnowsSyncOutput();
    return o;
  }

  // What a crash or an exit that skips Shutdown writes to undo the modes.
  void ArmRestore() {
    std::string reset;
    if (sync_output_) reset += kSyncEnd;
    reset += kMouseOff;
    reset += writer_.ResetBytes();
    reset += leave_;
    ArmTerminalRestore(STDOUT_FILENO, reset);
  }

  // The reader's modes and screen.
  void TakeTerminal() {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &program_modes_);
    WriteAll(STDOUT_FILENO, enter_);
    writer_.Forget();
  }

  // The terminal as it was before the book: the shell's line discipline, the
  // main screen, the cursor shown, every mode the reader turned on off again.
  void GiveBack() {
    std::string out(kMouseOff);
    writer_.Release(out);
    out += leave_;
    WriteAll(STDOUT_FILENO, out);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes_);
  }

  // The last picture in plain text on the main screen, for a child to start on.
  std::string PlainPicture() {
    GlyphEncoder& enc = writer_.Encoder();
    std::string out = writer_.LookBytes(TerminalLook{}) + clear_;
    bool alternate = false;
    for (int r = 1; r <= rows_; ++r) {
      int last = 0;
      for (int c = 1; c <= cols_; ++c)
        if (writer_.Picture(r, c).ch != U' ') last = c;
      if (last == 0) continue;
      out += TerminalDescription::FormatString(cup_, r - 1, 0);
      for (int c = 1; c <= last; ++c) {
        const Cell& cell = writer_.Picture(r, c);
        if (cell.width == 0) continue;
        const GlyphBytes& g = enc.Encode(cell);
        for (size_t i = 0; i < g.bytes.size(); ++i) {
          const bool alt = (g.alternate >> i) & 1;
          if (alt != alternate) out += alt ? smacs_ : rmacs_;
          alternate = alt;
          out += g.bytes[i];
        }
      }
    }
    if (alternate) out += rmacs_;
    out += TerminalDescription::FormatString(cup_, writer_.CursorRow() - 1, writer_.CursorColumn() - 1);
    out += cnorm_;
    return out;
  }

  // Signals noted since the last wait: a termination ends the wait; a stop
  // asked from outside (SIGTSTP) stops as Ctrl-Z does; a continue the reader
  // did not stop for itself (after SIGSTOP) finds the terminal in the shell's
  // modes and takes it again.
  void AttendSignals() {
    ThrowIfTerminationPending();
    if (TakeStopRequest()) StopForShell();
    if (TakeContinued() && active_ && !suspended_) TakeTerminalAgain();
  }

  // Back from a child or a stop: the reader's modes again, and the last
  // picture painted in full, since the terminal shows someone else's.
  void TakeTerminalAgain() {
    TakeContinued();  // this is the answer to it
    TakeTerminal();
    g_resized = 1;  // the terminal may have changed size meanwhile
    TakeResize();
  }

  // Takes a new terminal size after SIGWINCH and shows the screen again in
  // full: what the terminal kept after a resize is not to be trusted.
  void TakeResize() {
    if (!g_resized || !active_ || suspended_) return;
    g_resized = 0;
    DrainPipe(g_resize_pipe[0]);
    int rows = rows_, cols = cols_;
    TerminalSize(STDOUT_FILENO, &rows, &cols);
    if (rows != rows_ || cols != cols_) {
      rows_ = rows;
      cols_ = cols;
      // The cells a narrower terminal cut off never reached it, so the
      // repaint sends the whole picture.
      writer_.Resize(rows, cols);
      ArmRestore();
      size_changed_ = true;
    }
    std::string out;
    writer_.Repaint(out);
    WriteAll(STDOUT_FILENO, out);
  }

  // Reads whatever input is there without waiting.
  void ReadAvailable() {
    for (;;) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
      if (!ReadInput()) return;
    }
  }

  // One read(); false when nothing was read. A terminal that has gone away
  // (end of file, I/O error) ends the reader as a hangup would.
  bool ReadInput() {
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      writer_.Encoder().AppendInput(input_, std::string_view(buf, size_t(n)));
      escape_since_.reset();  // a key under way waits from its latest byte on
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    throw TerminationRequested{SIGHUP};
  }

  // Waits up to timeout_ms (-1: without limit) for input, a resize or a
  // termination signal, and reads the input if there is some.
  void WaitForInput(int timeout_ms) {
    struct pollfd fds[3] = {
        {STDIN_FILENO, POLLIN, 0},
        {TerminationWakeFd(), POLLIN, 0},
        {g_resize_pipe[0], POLLIN, 0},
    };
    const int n = poll(fds, 3, timeout_ms);
    if (n <= 0) return;  // timeout, or a signal: the caller looks again
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
  }

  // Milliseconds since the latest byte of an incomplete sequence arrived.
  int EscapeWaited() const {
    if (!escape_since_) return 0;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *escape_since_).count());
  }

  // Milliseconds left for an incomplete sequence to complete, or -1 when none
  // is waiting.
  int EscapeWaitLeft() const {
    if (!escape_since_) return -1;
    return std::max(0, KeyWaitMs(input_, waits_) - EscapeWaited());
  }

  void DecodeBuffered() {
    while (!input_.empty()) {
      const DecodedKey d = DecodeKeyAfter(input_, EscapeWaited(), &terminal_keys_, waits_);
      if (d.status == DecodedKey::kIncomplete) {
        if (!escape_since_) escape_since_ = Clock::now();
        return;
      }
      escape_since_.reset();
      input_.erase(0, d.length);
      if (d.status == DecodedKey::kKey) ready_.push_back(d.key);
    }
  }

  ScreenWriter writer_;
  int rows_;
  int cols_;
  int colours_ = 0;
  bool active_ = true;
  bool suspended_ = false;
  bool sync_output_ = false;
  bool size_changed_ = false;  // a new size not yet taken by TakeSizeChange
  struct termios shell_modes_;
  struct termios program_modes_;
  std::string enter_, leave_, bell_;
  std::string cup_, clear_, smacs_, rmacs_, cnorm_;  // for the plain picture

  KeySequenceTable terminal_keys_;
  KeyWaits waits_;
  std::string input_;  // bytes read (as UTF-8) and not yet decoded
  std::deque<Key> ready_;
  std::optional<Clock::time_point> escape_since_;  // an incomplete sequence's latest byte came then
};

}  // namespace

TerminalLook LookOfAttribute(uint8_t attr, int colours) {
  TerminalLook look;
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;  // bit 7 is a bright background: blinking is off
  if (colours <= 0) {
    // As a monochrome adapter shows it: any background is reverse video,
    // the intensity bit is bold, foreground 1 on black is underlined.
    look.reverse = (bg & 0x07) != 0;
    look.bold = (fg & 0x08) != 0;
    look.underline = !look.reverse && (fg & 0x07) == 1;
    return look;
  }
  if (colours >= 16) {
    look.fg = kCgaToTerminal[size_t(fg & 7)] + (fg & 8);
    look.bg = kCgaToTerminal[size_t(bg & 7)] + (bg & 8);
    return look;
  }
  // Eight colours: a bright foreground becomes bold; a bright background has
  // no equivalent and is shown dark.
  look.fg = kCgaToTerminal[size_t(fg & 7)];
  look.bg = kCgaToTerminal[size_t(bg & 7)];
  look.bold = (fg & 8) != 0;
  if (look.fg == look.bg && fg != bg && !look.bold) {
    // Losing the bright background made the text invisible: give it the
    // colour that stands out most on that background instead.
    const bool light_bg = (bg & 7) == 2 || (bg & 7) == 3 || (bg & 7) == 6 || (bg & 7) == 7;
    look.fg = light_bg ? 0 : 7;
  }
  return look;
}

std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error, std::string* description) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  int rows = 0, cols = 0;
  const bool size_known = TerminalSize(STDOUT_FILENO, &rows, &cols);
  if (size_known && (rows < kMinTerminalRows || cols < kMinScreenColumns)) {
    *error = SizeMessage(rows, cols);
    return nullptr;
  }

  InstallTerminationHandlers();
  InstallResizeHandler();
  struct termios shell;
  if (tcgetattr(STDIN_FILENO, &shell) != 0) {
    *error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  SaveTerminalModes(STDIN_FILENO);

  std::string used;
  std::optional<TerminalDescription> d = ChooseDescription(&used, error);
  if (!d) return nullptr;
  // A terminal that cannot place the cursor (TERM=dumb, a printing terminal)
  // would show a full screen as a stream of text.
  const char* term = std::getenv("TERM");
  if (!d->Has("cup")) {
    *error = CannotPlaceTheCursor(term != nullptr ? term : "");
    return nullptr;
  }
  if (!size_known) {
    // No size from the terminal itself: the environment's, else the
    // description's.
    const char* lines = std::getenv("LINES");
    const char* columns = std::getenv("COLUMNS");
    rows = lines != nullptr && std::atoi(lines) > 0 ? std::atoi(lines) : d->Number("lines");
    cols = columns != nullptr && std::atoi(columns) > 0 ? std::atoi(columns) : d->Number("cols");
    if (rows < kMinTerminalRows || cols < kMinScreenColumns) {
      *error = SizeMessage(std::max(rows, 0), std::max(cols, 0));
      return nullptr;
    }
  }
  if (description != nullptr) *description = used + "\n" + CharsetReason(*d);
  return std::make_unique<TerminalBackend>(*d, rows, cols, shell);
}

}  // namespace bindery
