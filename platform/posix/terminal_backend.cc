#include "platform/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/fallback_terminfo.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/signals.h"

// ncurses defines these as macros; they clash with our own names.
#undef Rows
#undef lines
#undef columns

namespace bindery {
namespace {

constexpr std::string_view kAlternateScrollOn = "\x1b[?1007h";
constexpr std::string_view kAlternateScrollOff = "\x1b[?1007l";
constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
// Updates of more cells than this are drawn inside the synchronized-output bracket.
constexpr int kSyncCells = 2 * kScreenColumns;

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
  // Installed before ncurses starts, so ncurses leaves SIGWINCH to us.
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
         "; a book needs at least " + std::to_string(kScreenColumns) + " x " +
         std::to_string(kMinTerminalRows);
}

// The glyphs need a UTF-8 locale. A user who chose one has it; one who chose
// none (the C locale, common in service shells) most likely has a UTF-8
// terminal anyway, since that is what terminals speak today.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string without its padding marks ("$<5>"), which only
// tputs understands; what is left can be written raw from a signal handler.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// The terminal's string for a capability, or nullptr when it has none.
const char* CapabilityString(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string Capability(const char* name) {
  const char* s = CapabilityString(name);
  return s != nullptr ? WithoutPadding(s) : std::string();
}

// A capability that takes one number (a colour), filled in.
std::string Capability(const char* name, int value) {
  const char* s = CapabilityString(name);
  if (s == nullptr) return {};
  const char* filled = tiparm(s, value);
  return filled != nullptr ? WithoutPadding(filled) : std::string();
}

// The bytes that show text in `look` on this terminal, from a plain start.
std::string LookBytes(const TerminalLook& look) {
  std::string out = Capability("sgr0");
  if (look.bold) out += Capability("bold");
  if (look.underline) out += Capability("smul");
  if (look.reverse) out += Capability("rev");
  if (look.fg >= 0) out += Capability("setaf", look.fg);
  if (look.bg >= 0) out += Capability("setab", look.bg);
  return out;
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

enum class Entry { kUsable, kUnusable, kMissing };

// What the terminfo database holds for a terminal type. kUnusable is an
// entry ncurses itself refuses (a hardcopy terminal); a generic entry (such
// as "unknown") names no terminal and counts as missing. Asked of setupterm
// rather than learnt from a failed newterm, which leaks a screen in ncurses.
Entry DatabaseEntry(const char* name) {
  int found = 0;
  if (setupterm(name, STDOUT_FILENO, &found) == OK) {
    del_curterm(cur_term);
    return Entry::kUsable;
  }
  return found == 1 ? Entry::kUnusable : Entry::kMissing;
}

// The screen for the user's terminal type, else for the xterm family's
// description: the system's, else the one the runtime carries. *used names
// the description taken. ncurses looks in the directory TERMINFO names before
// the rest of the database, so the built-in entry is staged there for the
// one call that needs it. TERM=dumb is never given the fallback: it says that
// this is no screen, whether or not a database is there to say so.
SCREEN* NewTerminalScreen(std::string* used) {
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env != nullptr ? term_env : "";
  if (!term.empty()) {
    const Entry entry = DatabaseEntry(term.c_str());
    if (entry == Entry::kUsable) {
      *used = term + " (system database)";
      return newterm(term.c_str(), stdout, stdin);
    }
    if (entry == Entry::kUnusable || term == "dumb") return nullptr;
  }
  const std::string in_place =
      term == kFallbackTerminalType ? ""
      : !term.empty()               ? ", in place of " + term
      : term_env != nullptr         ? ", in place of an empty TERM"
                                    : ", in place of an unset TERM";
  if (term != kFallbackTerminalType && DatabaseEntry(kFallbackTerminalType) == Entry::kUsable) {
    *used = std::string(kFallbackTerminalType) + " from the system database" + in_place;
    return newterm(kFallbackTerminalType, stdout, stdin);
  }
  BuiltInTerminfo built_in;
  if (!built_in.Ready()) return nullptr;
  *used = std::string(kFallbackTerminalType) + " built in" + in_place;
  return newterm(kFallbackTerminalType, stdout, stdin);
}

KeySequenceTable TerminalKeys() {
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
    std::string seq = Capability(n.cap);
    if (seq.size() >= 2 && seq[0] == '\x1b') table.emplace_back(std::move(seq), n.key);
  }
  return table;
}

class TerminalBackend : public ConsoleBackend {
 public:
  TerminalBackend(SCREEN* screen, int rows, int cols) : screen_(screen), rows_(rows), cols_(cols) {
    // ncurses may have taken its size from LINES / COLUMNS in the
    // environment; the terminal's own answer is the one that counts.
    if (LINES != rows_ || COLS != cols_) resize_term(rows_, cols_);
    raw();  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys; no flow control
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the key strings of terminfo assume keypad-transmit mode
    // ncurses would otherwise cut a refresh short when input is waiting, and
    // we never hand it a chance to finish (it does not read our keys).
    typeahead(-1);
    idlok(stdscr, TRUE);  // lets the update use the terminal's scrolling
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    curs_set(0);
    set_escdelay(kLoneByteWaitMs);

    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_wanted = no_color == nullptr || no_color[0] == '\0';
    if (colour_wanted && has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 2) {
      colours_ = COLORS >= 16 ? 16 : 8;
    }
    terminal_keys_ = TerminalKeys();
    sync_output_ = TerminalKnowsSyncOutput();

    std::string reset;
    if (sync_output_) reset += kSyncEnd;
    reset += kAlternateScrollOff;
    reset += Capability("sgr0");
    reset += Capability("op");
    reset += Capability("cnorm");
    reset += Capability("rmkx");
    reset += Capability("rmcup");
    ArmTerminalRestore(STDOUT_FILENO, reset);

    WriteAll(STDOUT_FILENO, kAlternateScrollOn);
    ResetShown();
    clearok(curscr, TRUE);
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
    bool changed = false;
    int changed_cells = 0;
    const int rows = std::min(console.Rows(), rows_);
    const int cols = std::min(kScreenColumns, cols_);
    for (int r = 1; r <= rows; ++r) {
      const bool row_valid = row_valid_[size_t(r - 1)];
      // A wide character whose halves do not stand together (one was
      // overwritten, or it reaches past the last column) shows as blanks, so
      // the columns after it stay where the buffer has them.
      auto effective = [&](int c) {
        const Cell& x = console.At(c, r);
        if ((x.width == 2 && (c == cols || console.At(c + 1, r).width != 0)) ||
            (x.width == 0 && (c == 1 || console.At(c - 1, r).width != 2)))
          return Cell{U' ', x.attr};
        return x;
      };
      for (int c = 1; c <= cols; ++c) {
        const Cell cell = effective(c);
        Cell& shown = shown_[size_t(r - 1) * kScreenColumns + size_t(c - 1)];
        if (row_valid && shown == cell) continue;
        shown = cell;
        if (cell.width == 0) {
          // The right half is drawn with its left one.
          shown_[size_t(r - 1) * kScreenColumns + size_t(c - 2)] = effective(c - 1);
          PutCell(r, c - 1, effective(c - 1));
        } else {
          PutCell(r, c, cell);
          if (cell.width == 2) shown_[size_t(r - 1) * kScreenColumns + size_t(c)] = effective(c + 1);
        }
        changed = true;
        ++changed_cells;
      }
      row_valid_[size_t(r - 1)] = true;
    }

    const bool visible = console.CursorVisible() && console.CursorRow() >= 1 &&
                         console.CursorRow() <= rows_ && console.CursorColumn() >= 1 &&
                         console.CursorColumn() <= cols_;
    if (visible != cursor_visible_) {
      curs_set(visible ? 1 : 0);
      cursor_visible_ = visible;
      changed = true;
    }
    if (visible && (console.CursorColumn() != cursor_col_ || console.CursorRow() != cursor_row_)) {
      cursor_col_ = console.CursorColumn();
      cursor_row_ = console.CursorRow();
      changed = true;
    }
    // A hidden cursor may stay wherever the update left it, which saves
    // moving it home after every change.
    leaveok(stdscr, visible ? FALSE : TRUE);
    if (visible) wmove(stdscr, cursor_row_ - 1, cursor_col_ - 1);
    if (changed || scrolled_) Refresh(changed_cells > kSyncCells);
  }

  void NoteScroll(int top, int bottom, int dir) override {
    if (!active_) return;
    TakeResize();
    if (top < 1 || bottom > rows_ || top >= bottom || (dir != 1 && dir != -1)) {
      for (int r = std::max(top, 1); r <= std::min(bottom, rows_); ++r) row_valid_[size_t(r - 1)] = false;
      return;
    }
    // Shift ncurses' picture of the screen the way the cell buffer moved, so
    // that its update finds the lines already in place and sends a scroll of
    // the region rather than the lines again.
    wsetscrreg(stdscr, top - 1, bottom - 1);
    scrollok(stdscr, TRUE);
    wscrl(stdscr, dir);
    scrollok(stdscr, FALSE);
    wsetscrreg(stdscr, 0, rows_ - 1);

    auto row = [&](int r) { return shown_.begin() + (r - 1) * kScreenColumns; };
    if (dir > 0) {
      std::move(row(top + 1), row(bottom + 1), row(top));
      std::move(row_valid_.begin() + top, row_valid_.begin() + bottom, row_valid_.begin() + top - 1);
      row_valid_[size_t(bottom - 1)] = false;
    } else {
      std::move_backward(row(top), row(bottom), row(bottom + 1));
      std::move_backward(row_valid_.begin() + top - 1, row_valid_.begin() + bottom - 1,
                         row_valid_.begin() + bottom);
      row_valid_[size_t(top - 1)] = false;
    }
    scrolled_ = true;
  }

  void Bell() override {
    if (active_) beep();
  }

  void Suspend() override {
    if (!active_ || suspended_) return;
    WriteAll(STDOUT_FILENO, kAlternateScrollOff);
    endwin();
    // Leaving the reader's screen shows the terminal's main screen as it was
    // before the book opened. The child is to start on the picture the reader
    // last showed instead (the cleared screen with its "Executing" line), so
    // that picture is written there, in plain text, with the cursor where the
    // reader left it.
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    for (int r = 1; r <= rows_; ++r) {
      std::string line;
      int last = 0;
      for (int c = 1; c <= std::min(kScreenColumns, cols_); ++c)
        if (shown_[size_t(r - 1) * kScreenColumns + size_t(c - 1)].ch != U' ') last = c;
      if (last == 0) continue;
      for (int c = 1; c <= last; ++c) AppendCellText(line, shown_[size_t(r - 1) * kScreenColumns + size_t(c - 1)]);
      out += "\x1b[" + std::to_string(r) + ";1H" + line;
    }
    out += "\x1b[" + std::to_string(cursor_row_) + ";" + std::to_string(cursor_col_) + "H\x1b[?25h";
    WriteAll(STDOUT_FILENO, out);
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
    const PlainPause end =
        PauseOnPlainTerminal(message, LookBytes(LookOfAttribute(attr, colours_)), Capability("sgr0"));
    if (end == PlainPause::kSignal) ThrowIfTerminationPending();
    return end != PlainPause::kNoTerminal;
  }

  void StopForShell() override {
    // While a child has the terminal, a stop is the child's and ours alike,
    // and nothing needs giving back.
    if (!active_ || suspended_) return;
    WriteAll(STDOUT_FILENO, kAlternateScrollOff);
    curs_set(1);
    endwin();
    StopAsJob();
    TakeTerminalAgain();
  }

  void Shutdown() override {
    if (!active_) return;
    active_ = false;
    WriteAll(STDOUT_FILENO, kAlternateScrollOff);
    if (!suspended_) {
      curs_set(1);
      endwin();
    }
    delscreen(screen_);
    screen_ = nullptr;
    DisarmTerminalRestore();
  }

 private:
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
    reset_prog_mode();
    g_resized = 1;  // the terminal may have changed size meanwhile
    TakeResize();
    WriteAll(STDOUT_FILENO, kAlternateScrollOn);
    keypad(stdscr, TRUE);
    curs_set(cursor_visible_ ? 1 : 0);
    clearok(curscr, TRUE);
    Refresh();
  }

  void ResetShown() {
    shown_.assign(size_t(rows_) * kScreenColumns, Cell{});
    row_valid_.assign(size_t(rows_), false);
  }

  short PairFor(int fg, int bg) {
    const size_t key = size_t(fg * 16 + bg);
    if (pairs_[key] != 0) return pairs_[key];
    if (next_pair_ < COLOR_PAIRS && next_pair_ <= 256) {
      const short p = short(next_pair_++);
      init_pair(p, short(fg), short(bg));
      pairs_[key] = p;
      pair_bg_[size_t(p)] = bg;
      return p;
    }
    // Out of pairs (a terminal with very few): keep at least the background.
    for (int p = 1; p < next_pair_; ++p)
      if (pair_bg_[size_t(p)] == bg) return short(p);
    return 1;
  }

  void PutCell(int row, int col, const Cell& cell) {
    const TerminalLook look = LookOfAttribute(cell.attr, colours_);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.underline) attrs |= A_UNDERLINE;
    if (look.reverse) attrs |= A_REVERSE;
    short pair = 0;
    if (colours_ > 0) pair = PairFor(look.fg, look.bg);
    // A cluster of several code points goes as one character with its
    // marks, as many as ncurses keeps (CCHARW_MAX).
    wchar_t text[CCHARW_MAX + 1] = {};
    if (cell.cluster == 0) {
      text[0] = wchar_t(cell.ch);
    } else {
      const std::u32string& cps = ClusterText(cell.cluster);
      for (size_t i = 0; i < cps.size() && i < size_t(CCHARW_MAX); ++i) text[i] = wchar_t(cps[i]);
    }
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    // The bottom-right cell reports an error (the cursor cannot move past
    // it) but is written all the same.
    (void)mvwadd_wch(stdscr, row - 1, col - 1, &cc);
  }

  // large: the update may take the terminal a visible moment to draw (more
  // than a couple of rows changed, or a full repaint), so it is bracketed to
  // appear at once. A one-line scroll or a changed counter cannot flicker and
  // saves the bracket's bytes.
  void Refresh(bool large = true) {
    const bool bracket = sync_output_ && large;
    if (bracket) WriteAll(STDOUT_FILENO, kSyncBegin);
    // doupdate flushes its own output before returning, so the bracket is
    // written in order around it.
    wnoutrefresh(stdscr);
    doupdate();
    if (bracket) WriteAll(STDOUT_FILENO, kSyncEnd);
    scrolled_ = false;
  }

  // Takes a new terminal size after SIGWINCH and shows the screen again in
  // full: what the terminal kept after a resize is not to be trusted.
  void TakeResize() {
    if (!g_resized || !active_ || suspended_) return;
    g_resized = 0;
    DrainPipe(g_resize_pipe[0]);
    int rows = rows_, cols = cols_;
    if (!TerminalSize(STDOUT_FILENO, &rows, &cols)) return;
    if (rows != rows_ || cols != cols_) {
      resize_term(rows, cols);
      rows_ = rows;
      cols_ = cols;
      // Every row counts as unknown: the cells a narrower terminal cut off
      // never reached it, so the next Present sends the whole buffer.
      ResetShown();
      size_changed_ = true;
    }
    clearok(curscr, TRUE);
    Refresh();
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
      input_.append(buf, size_t(n));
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
    return std::max(0, KeyWaitMs(input_) - EscapeWaited());
  }

  void DecodeBuffered() {
    while (!input_.empty()) {
      const DecodedKey d = DecodeKeyAfter(input_, EscapeWaited(), &terminal_keys_);
      if (d.status == DecodedKey::kIncomplete) {
        if (!escape_since_) escape_since_ = Clock::now();
        return;
      }
      escape_since_.reset();
      input_.erase(0, d.length);
      if (d.status == DecodedKey::kKey) ready_.push_back(d.key);
    }
  }

  SCREEN* screen_;
  int rows_;
  int cols_;
  int colours_ = 0;
  bool active_ = true;
  bool suspended_ = false;
  bool sync_output_ = false;
  bool scrolled_ = false;
  bool size_changed_ = false;  // a new size not yet taken by TakeSizeChange

  std::vector<Cell> shown_;     // what the terminal shows, as far as we have sent it
  std::vector<bool> row_valid_;  // false: the row must be sent whatever shown_ says
  bool cursor_visible_ = false;
  int cursor_col_ = 1, cursor_row_ = 1;

  std::array<short, 256> pairs_{};  // colour pair of (fg * 16 + bg), 0 unallocated
  std::array<int, 257> pair_bg_{};
  int next_pair_ = 1;

  KeySequenceTable terminal_keys_;
  std::string input_;  // bytes read and not yet decoded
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
  if (size_known && (rows < kMinTerminalRows || cols < kScreenColumns)) {
    *error = SizeMessage(rows, cols);
    return nullptr;
  }

  InstallTerminationHandlers();
  InstallResizeHandler();
  ChooseUtf8Locale();
  SaveTerminalModes(STDIN_FILENO);

  std::string used;
  SCREEN* screen = NewTerminalScreen(&used);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    *error = std::string("cannot use the terminal type \"") + (term ? term : "") + "\"";
    return nullptr;
  }
  if (description != nullptr) *description = used;
  set_term(screen);
  // A terminal that cannot place the cursor (TERM=dumb, a printing terminal)
  // would show a full screen as a stream of text.
  if (Capability("cup").empty()) {
    endwin();
    delscreen(screen);
    const char* term = std::getenv("TERM");
    *error = std::string("the terminal type \"") + (term ? term : "") +
             "\" cannot place the cursor; a full-screen terminal is needed";
    return nullptr;
  }
  if (!size_known) {
    rows = LINES;
    cols = COLS;
    if (rows < kMinTerminalRows || cols < kScreenColumns) {
      endwin();
      delscreen(screen);
      *error = SizeMessage(rows, cols);
      return nullptr;
    }
  }
  return std::make_unique<TerminalBackend>(screen, rows, cols);
}

}  // namespace bindery
