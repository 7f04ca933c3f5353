// The Win32 console back end: the book's cells go to a screen buffer of its
// own with WriteConsoleOutputW, and keys come from ReadConsoleInputW.
//
// The book draws on a screen buffer made for it and shown in place of the
// one the user had, as a terminal's alternate screen: handing the console to
// a child program or giving it back at the end shows the user's buffer again,
// with what was on it, its size and its window, untouched.
//
// What the console gives is mapped in console_input_map.cc (key records to
// keys, attribute bytes and glyphs to cells); this file holds the calls.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console_input_map.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"
#include "platform/win32/wake.h"

namespace bindery {
namespace {

class Win32ConsoleBackend;
Win32ConsoleBackend* active_backend = nullptr;  // for an exit that skips Shutdown
void GiveBackAtExit();

class Win32ConsoleBackend : public ConsoleBackend {
 public:
  Win32ConsoleBackend(HANDLE in, HANDLE user_out, HANDLE book_out, DWORD in_mode, DWORD out_mode)
      : in_(in), user_out_(user_out), out_(book_out), user_in_mode_(in_mode), user_out_mode_(out_mode) {
    static const bool registered = [] { return std::atexit(GiveBackAtExit) == 0; }();
    (void)registered;
    active_backend = this;
    TakeConsole();
  }
  ~Win32ConsoleBackend() override { Shutdown(); }

  int Rows() override { return WindowSize().Y; }
  int Columns() override { return WindowSize().X; }
  bool TakeSizeChange() override {
    NoteSize();
    const bool changed = size_changed_;
    size_changed_ = false;
    return changed;
  }
  // NO_COLOR set (to anything but nothing) asks for a display without colour.
  bool IsColour() override { return colour_; }

  bool KeyWaiting() override {
    ThrowIfTerminationPending();
    TakeAvailableInput();
    return !keys_.empty();
  }

  Key ReadKey() override {
    for (;;) {
      ThrowIfTerminationPending();
      TakeAvailableInput();
      if (size_changed_) return kSizeChangedKey;
      if (!keys_.empty()) {
        const Key k = keys_.front();
        keys_.pop_front();
        return k;
      }
      Wait(INFINITE);
    }
  }

  void Pause(int ms) override {
    const ULONGLONG end = GetTickCount64() + ULONGLONG(ms > 0 ? ms : 0);
    for (;;) {
      ThrowIfTerminationPending();
      TakeAvailableInput();
      if (!keys_.empty() || size_changed_) return;
      const ULONGLONG now = GetTickCount64();
      if (now >= end) return;
      Wait(DWORD(end - now));
    }
  }

  void Present(const Console& console) override {
    if (!active_ || suspended_) return;
    const COORD size = WindowSize();
    const int rows = std::min<int>(size.Y, console.Rows());
    const int columns = std::min<int>(size.X, console.Columns());
    if (shown_rows_ != size.Y || shown_columns_ != size.X) {
      // A new size: everything is sent again, and what lies outside the
      // book's buffer (one the book has not laid out for the new size yet)
      // is cleared.
      shown_.assign(size_t(size.X) * size.Y, CHAR_INFO{});
      for (CHAR_INFO& c : shown_) c.Char.UnicodeChar = 0xFFFF;  // matches no cell
      shown_rows_ = size.Y;
      shown_columns_ = size.X;
      ClearOutside(rows, columns, size);
    }
    std::vector<CHAR_INFO> line(static_cast<size_t>(columns));
    for (int row = 1; row <= rows; ++row) {
      int first = -1, last = -1;
      for (int col = 1; col <= columns; ++col) {
        const Cell& cell = console.At(col, row);
        ConsoleCell c = ConsoleCellOf(cell);
        if (cell.width == 0 && col > 1) c.glyph = ConsoleCellOf(console.At(col - 1, row)).glyph;
        if (!colour_) c.attributes = uint16_t((c.attributes & 0xFF00) | MonochromeAttribute(uint8_t(c.attributes)));
        CHAR_INFO& was = shown_[size_t(row - 1) * size.X + size_t(col - 1)];
        line[size_t(col - 1)].Char.UnicodeChar = wchar_t(c.glyph);
        line[size_t(col - 1)].Attributes = c.attributes;
        if (was.Char.UnicodeChar != wchar_t(c.glyph) || was.Attributes != c.attributes) {
          if (first < 0) first = col - 1;
          last = col - 1;
          was = line[size_t(col - 1)];
        }
      }
      if (first < 0) continue;
      SMALL_RECT region{SHORT(first), SHORT(row - 1), SHORT(last), SHORT(row - 1)};
      WriteConsoleOutputW(out_, line.data() + first, COORD{SHORT(last - first + 1), 1}, COORD{0, 0}, &region);
    }
    const int percent = ConsoleCursorPercent(console.CursorStart(), console.CursorEnd());
    CONSOLE_CURSOR_INFO cursor{DWORD(percent > 0 ? percent : 25), percent > 0};
    if (console.CursorVisible()) {
      const COORD at{SHORT(std::clamp(console.CursorColumn(), 1, int(size.X)) - 1),
                     SHORT(std::clamp(console.CursorRow(), 1, int(size.Y)) - 1)};
      SetConsoleCursorPosition(out_, at);
    }
    SetConsoleCursorInfo(out_, &cursor);
  }

  void Bell() override { MessageBeep(MB_OK); }

  void Suspend() override {
    if (!active_ || suspended_) return;
    suspended_ = true;
    GiveConsole();
  }

  void Resume() override {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    // What was typed at the child was the child's.
    FlushConsoleInputBuffer(in_);
    keys_.clear();
    TakeConsole();
  }

  bool PauseWhileSuspended(std::string_view message, uint8_t attr) override {
    if (!active_ || !suspended_) return false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(user_out_, &info)) return false;
    // Below what the child left: a new line at the bottom, scrolling the
    // child's output up as a terminal would.
    DWORD wrote = 0;
    if (info.dwCursorPosition.X != 0) WriteConsoleW(user_out_, L"\r\n", 2, &wrote, nullptr);
    WriteConsoleW(user_out_, L"\r\n", 2, &wrote, nullptr);
    GetConsoleScreenBufferInfo(user_out_, &info);
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int columns = width;
    std::vector<CHAR_INFO> row(static_cast<size_t>(columns));
    const int start = std::max(0, (columns - int(message.size())) / 2);
    for (int i = 0; i < columns; ++i) {
      const int at = i - start;
      // The messages shown here are the reader's own, in ASCII.
      const bool in = at >= 0 && at < int(message.size());
      const ConsoleCell c = ConsoleCellOf(Cell{in ? char32_t(uint8_t(message[size_t(at)])) : U' ', in ? attr : uint8_t(0x07)});
      row[size_t(i)].Char.UnicodeChar = wchar_t(c.glyph);
      row[size_t(i)].Attributes = colour_ ? c.attributes : MonochromeAttribute(uint8_t(c.attributes));
    }
    const SHORT y = info.dwCursorPosition.Y;
    SMALL_RECT region{info.srWindow.Left, y, SHORT(info.srWindow.Left + columns - 1), y};
    WriteConsoleOutputW(user_out_, row.data(), COORD{SHORT(columns), 1}, COORD{0, 0}, &region);
    // Keys typed before the message showed are no answer.
    FlushConsoleInputBuffer(in_);
    SetConsoleMode(in_, BookInputMode());
    keys_.clear();
    for (;;) {
      ThrowIfTerminationPending();
      TakeAvailableInput();
      // A turn of the wheel is no answer: the reader may be scrolling back
      // through the program's output.
      if (std::any_of(keys_.begin(), keys_.end(), [](Key k) { return !k.IsWheel(); })) break;
      keys_.clear();
      Wait(INFINITE);
    }
    keys_.clear();
    SetConsoleMode(in_, user_in_mode_);
    return true;
  }

  void Shutdown() override {
    if (!active_) return;
    active_ = false;
    if (!suspended_) GiveConsole();
    CloseHandle(out_);
    if (active_backend == this) active_backend = nullptr;
  }

  // For the exit handler: the user's buffer and modes back, nothing else.
  void GiveBackNow() {
    if (active_ && !suspended_) GiveConsole();
  }

 private:
  // Keys arrive raw (Ctrl-C is a key, not a signal); window size changes are
  // reported; so is the mouse, for its wheel and its clicks. The console
  // sends no mouse record at all while quick edit selects with the mouse, so
  // that is off while the book has the console: Shift and the mouse still
  // select in Windows Terminal, and the window menu's Edit > Mark in the
  // classic console. The user's modes come back whenever the console is
  // handed over; a console that did not report its quick edit setting (no
  // extended flags) keeps quick edit on, as it could not be given back, and
  // the mouse stays the console's there.
  DWORD BookInputMode() const {
    constexpr DWORD kKeys = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    return user_in_mode_ & ENABLE_EXTENDED_FLAGS ? kKeys | ENABLE_MOUSE_INPUT : kKeys | ENABLE_QUICK_EDIT_MODE;
  }

  void TakeConsole() {
    SetConsoleMode(in_, BookInputMode());
    SetConsoleActiveScreenBuffer(out_);
    FitBufferToWindow();
    shown_rows_ = shown_columns_ = -1;  // the next Present sends everything
    NoteSize();
  }

  void GiveConsole() {
    SetConsoleActiveScreenBuffer(user_out_);
    SetConsoleMode(in_, user_in_mode_);
    SetConsoleMode(user_out_, user_out_mode_);
  }

  // The book's buffer is as large as the window and no larger, so that the
  // console shows no scroll bars and rows count from the window's top.
  void FitBufferToWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const COORD window{SHORT(info.srWindow.Right - info.srWindow.Left + 1),
                       SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
    if (info.srWindow.Left != 0 || info.srWindow.Top != 0) {
      SMALL_RECT at{0, 0, SHORT(window.X - 1), SHORT(window.Y - 1)};
      SetConsoleWindowInfo(out_, TRUE, &at);
    }
    if (info.dwSize.X != window.X || info.dwSize.Y != window.Y) SetConsoleScreenBufferSize(out_, window);
  }

  COORD WindowSize() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out_, &info)) return COORD{kScreenColumns, 25};
    return COORD{SHORT(info.srWindow.Right - info.srWindow.Left + 1),
                 SHORT(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }

  void NoteSize() {
    const COORD now = WindowSize();
    if (now.X != size_.X || now.Y != size_.Y) {
      if (size_.X != 0) size_changed_ = true;
      size_ = now;
      FitBufferToWindow();
      shown_rows_ = shown_columns_ = -1;
    }
  }

  void ClearOutside(int rows, int columns, COORD size) {
    DWORD wrote = 0;
    for (int row = 0; row < size.Y; ++row) {
      const int from = row < rows ? columns : 0;
      if (from >= size.X) continue;
      const COORD at{SHORT(from), SHORT(row)};
      FillConsoleOutputCharacterW(out_, L' ', DWORD(size.X - from), at, &wrote);
      FillConsoleOutputAttribute(out_, 0x07, DWORD(size.X - from), at, &wrote);
    }
  }

  // Waits for input or a termination, at most ms milliseconds.
  void Wait(DWORD ms) {
    HANDLE handles[2] = {in_, TerminationWakeEvent()};
    WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE, ms);
  }

  // Everything the console holds now, without waiting.
  void TakeAvailableInput() {
    for (;;) {
      DWORD count = 0;
      if (!GetNumberOfConsoleInputEvents(in_, &count) || count == 0) break;
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!ReadConsoleInputW(in_, records, 64, &got) || got == 0) break;
      for (DWORD i = 0; i < got; ++i) Take(records[i]);
    }
    NoteSize();
  }

  void Take(const INPUT_RECORD& r) {
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      NoteSize();
      return;
    }
    if (r.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
      const ConsoleMouseEvent e{m.dwEventFlags, m.dwButtonState, m.dwMousePosition.X, m.dwMousePosition.Y,
                                m.dwControlKeyState};
      for (const Key k : mouse_map_.Take(e)) keys_.push_back(k);
      return;
    }
    if (r.EventType != KEY_EVENT) return;
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    const ConsoleKeyEvent e{bool(k.bKeyDown), k.wVirtualKeyCode, k.wVirtualScanCode, char16_t(k.uChar.UnicodeChar),
                            k.dwControlKeyState};
    const std::optional<Key> key = key_map_.Take(e);
    if (!key) return;
    const int repeat = k.bKeyDown && k.wRepeatCount > 1 ? k.wRepeatCount : 1;
    for (int i = 0; i < repeat; ++i) keys_.push_back(*key);
  }

  HANDLE in_, user_out_, out_;
  DWORD user_in_mode_, user_out_mode_;
  bool active_ = true;
  bool suspended_ = false;
  const bool colour_ = [] {
    const char* no_color = std::getenv("NO_COLOR");
    return no_color == nullptr || no_color[0] == '\0';
  }();
  bool size_changed_ = false;
  COORD size_{0, 0};
  ConsoleKeyMap key_map_;
  ConsoleMouseMap mouse_map_;
  std::deque<Key> keys_;
  std::vector<CHAR_INFO> shown_;
  int shown_rows_ = -1, shown_columns_ = -1;
};

void GiveBackAtExit() {
  if (active_backend) active_backend->GiveBackNow();
}

}  // namespace

std::unique_ptr<ConsoleBackend> OpenTerminal(std::string* error, std::string* description) {
  auto fail = [&](const std::string& m) -> std::unique_ptr<ConsoleBackend> {
    if (error) *error = m;
    return nullptr;
  };
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0, out_mode = 0;
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &in_mode))
    return fail("the book needs a console to read from (standard input is not one)");
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &out_mode))
    return fail("the book needs a console to show on (standard output is not one)");
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return fail("cannot read the console's size");
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows < kMinTerminalRows || columns < kMinScreenColumns)
    return fail("the console is " + std::to_string(columns) + " x " + std::to_string(rows) + "; the book needs at least " +
                std::to_string(kMinScreenColumns) + " x " + std::to_string(kMinTerminalRows));
  HANDLE book = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (book == INVALID_HANDLE_VALUE) return fail("cannot make a screen buffer on the console");
  // The book's buffer starts with the window's size.
  SetConsoleScreenBufferSize(book, COORD{SHORT(columns), SHORT(rows)});
  if (description) *description = "the Win32 console";
  InstallTerminationHandlers();
  return std::make_unique<Win32ConsoleBackend>(in, out, book, in_mode, out_mode);
}

TerminalLook LookOfAttribute(uint8_t attr, int colours) {
  // The console shows attributes itself; this is the terminal's mapping,
  // given for callers that ask what a terminal would show.
  TerminalLook look;
  if (colours == 0) return look;
  static constexpr int kPcToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  look.fg = kPcToTerminal[attr & 7] + (attr & 8 ? 8 : 0);
  look.bg = kPcToTerminal[(attr >> 4) & 7] + (attr & 0x80 ? 8 : 0);
  return look;
}

}  // namespace bindery
