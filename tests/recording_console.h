// For the search and output tests: a headless reader whose back end notes
// what the status row showed each time the reader waited (for a key or a
// timed pause), so a test can see messages that the bars later cover, and
// that can play a termination signal at the n-th keyboard poll.
#ifndef BINDERY_TESTS_RECORDING_CONSOLE_H_
#define BINDERY_TESTS_RECORDING_CONSOLE_H_

#include <string>
#include <vector>

#include "platform/signals.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"

namespace bindery::testing {

class RecordingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  std::vector<std::string> waits;   // status row at each key read
  std::vector<std::string> pauses;  // status row at each timed pause
  std::vector<uint8_t> pause_attrs; // attribute of the message's first character there
  // From now on, the n-th keyboard poll (0-based) finds a SIGTERM pending.
  void TerminateAtPoll(int n) {
    polls_ = 0;
    terminate_at_poll_ = n;
  }

  void Present(const Console& c) override {
    status_.clear();
    const int row = c.Rows();
    first_non_blank_attr_ = 0;
    status_ = CellsAsCp437(c, row);
    for (int col = 1; col <= c.Columns(); ++col) {
      const Cell& cell = c.At(col, row);
      if (first_non_blank_attr_ == 0 && cell.ch != U' ') first_non_blank_attr_ = cell.attr;
    }
    HeadlessBackend::Present(c);
  }
  // False: polls never see the scripted keys, which are then left for the
  // questions asked in between (as if the reader typed only when asked).
  bool polls_find_keys = true;

  bool KeyWaiting() override {
    if (terminate_at_poll_ >= 0 && polls_++ == terminate_at_poll_) throw TerminationRequested{15};
    return polls_find_keys && HeadlessBackend::KeyWaiting();
  }
  Key ReadKey() override {
    waits.push_back(status_);
    return HeadlessBackend::ReadKey();
  }
  void Pause(int ms) override {
    pauses.push_back(status_);
    pause_attrs.push_back(first_non_blank_attr_);
    HeadlessBackend::Pause(ms);
  }
  // True when some wait showed text containing `s` on the status row.
  bool Showed(const std::string& s) const {
    for (const std::string& w : waits)
      if (w.find(s) != std::string::npos) return true;
    return false;
  }

 private:
  std::string status_;
  uint8_t first_non_blank_attr_ = 0;
  int polls_ = 0;
  int terminate_at_poll_ = -1;
};

using RecordingReader = BasicTestReader<RecordingBackend>;

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_RECORDING_CONSOLE_H_
