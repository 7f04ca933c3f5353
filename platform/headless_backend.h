// A back end without a terminal: a fixed display size, a colour or monochrome
// flag and a scripted queue of keys. Tests drive the reader through it and read
// the console's cell buffer.
#ifndef BINDERY_PLATFORM_HEADLESS_BACKEND_H_
#define BINDERY_PLATFORM_HEADLESS_BACKEND_H_

#include <deque>
#include <initializer_list>
#include <stdexcept>

#include "platform/console.h"

namespace bindery {

// Thrown by ReadKey when the script has no key left: a test's way out of a loop
// that would otherwise wait for ever.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(int rows = 25, bool colour = true) : rows_(rows), colour_(colour) {}

  void Push(Key k) { keys_.push_back(k); }
  void Push(std::initializer_list<Key> ks) { keys_.insert(keys_.end(), ks); }
  void PushText(const char* s) { while (*s) keys_.push_back(Char(uint8_t(*s++))); }
  size_t Pending() const { return keys_.size(); }
  void SetRows(int rows) { rows_ = rows; }
  void SetColour(bool colour) { colour_ = colour; }
  long PausedMs() const { return paused_ms_; }
  int Bells() const { return bells_; }
  int Stops() const { return stops_; }

  int Rows() override { return rows_; }
  bool IsColour() override { return colour_; }
  bool KeyWaiting() override { return !keys_.empty(); }
  Key ReadKey() override {
    if (keys_.empty()) throw ScriptExhausted();
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void Pause(int ms) override { paused_ms_ += ms; }
  void Present(const Console&) override {}
  void Bell() override { ++bells_; }
  void StopForShell() override { ++stops_; }

 private:
  int rows_;
  bool colour_;
  std::deque<Key> keys_;
  long paused_ms_ = 0;
  int bells_ = 0;
  int stops_ = 0;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_HEADLESS_BACKEND_H_
