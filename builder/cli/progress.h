// The one-line figure a long bind shows on a terminal: "bindery: binding
// novel.txt: 42% (reading)", drawn over itself on standard error and erased
// when the bind ends, so that the messages after it stand as they always
// did. A bind that ends within half a second shows nothing, and nothing is
// ever drawn where standard error is not a terminal (a log, a pipe).
#ifndef BINDERY_BUILDER_CLI_PROGRESS_H_
#define BINDERY_BUILDER_CLI_PROGRESS_H_

#include <functional>
#include <string>

#include "builder/text/progress.h"

namespace bindery {

class TerminalProgress : public BindProgress {
 public:
  // `what`: "binding novel.txt"; drawn to `fd` when `terminal`; `clock`:
  // seconds from any start (a steady clock unless a test gives its own).
  TerminalProgress(std::string what, int fd, bool terminal, std::function<double()> clock = {});
  // Standard error, when it is a terminal.
  explicit TerminalProgress(std::string what);
  ~TerminalProgress() override { Clear(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Step(std::string_view step, double done) override;
  // Erases the figure if one is drawn; the next step draws it again.
  void Clear();

  // A figure is drawn at most this often, and only after the delay.
  static constexpr double kDelaySeconds = 0.5;
  static constexpr double kEverySeconds = 0.1;
  // The widest figure, so that it never wraps on a screen of 80 columns.
  static constexpr size_t kWidest = 79;

 private:
  void Write(const std::string& bytes);

  std::string what_;
  int fd_;
  bool terminal_;
  std::function<double()> clock_;
  double start_ = 0, drawn_at_ = -1;
  bool shown_ = false;
  std::string last_;
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_CLI_PROGRESS_H_
