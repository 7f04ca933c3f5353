#include "builder/cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace bindery {

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The start of `s` in at most `bytes` bytes, cut before a character, not
// inside one.
std::string CutAt(std::string s, size_t bytes) {
  if (s.size() <= bytes) return s;
  size_t end = bytes;
  while (end > 0 && (uint8_t(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

}  // namespace

TerminalProgress::TerminalProgress(std::string what, int fd, bool terminal, std::function<double()> clock)
    : what_(std::move(what)), fd_(fd), terminal_(terminal), clock_(clock ? std::move(clock) : SteadySeconds) {
  start_ = clock_();
}

TerminalProgress::TerminalProgress(std::string what) : TerminalProgress(std::move(what), 2, isatty(2) == 1) {}

void TerminalProgress::Step(std::string_view step, double done) {
  if (!terminal_) return;
  const double now = clock_();
  if (now - start_ < kDelaySeconds) return;
  if (shown_ && now - drawn_at_ < kEverySeconds) return;
  const int percent = int(std::clamp(std::floor(done * 100), 0.0, 99.0));
  const std::string tail = ": " + std::to_string(percent) + "% (" + std::string(step) + ")";
  const std::string head = "bindery: " + what_;
  std::string line = CutAt(head, kWidest - std::min(kWidest, tail.size())) + tail;
  line = CutAt(line, kWidest);
  drawn_at_ = now;
  if (shown_ && line == last_) return;
  // Back to the start of the row, the figure, and the rest of the row erased
  // (a shorter figure leaves nothing of a longer one).
  Write("\r" + line + "\x1b[K");
  shown_ = true;
  last_ = line;
}

void TerminalProgress::Clear() {
  if (!shown_) return;
  Write("\r\x1b[K");
  shown_ = false;
  last_.clear();
}

void TerminalProgress::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a figure that cannot be drawn is no reason to stop the bind
    done += size_t(n);
  }
}

}  // namespace bindery
