// A back end without a terminal: a display size, a colour or monochrome flag
// and a scripted queue of keys, in which a change of the display's size may
// stand between two keys. Tests drive the reader through it and read the
// console's cell buffer.
#ifndef BINDERY_TESTS_HEADLESS_BACKEND_H_
#define BINDERY_TESTS_HEADLESS_BACKEND_H_

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"

namespace bindery {

// Thrown by ReadKey when the script has no key left: a test's way out of a loop
// that would otherwise wait for ever.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class HeadlessBackend : public ConsoleBackend {
 public:
  explicit HeadlessBackend(int rows = 25, bool colour = true, int columns = kScreenColumns)
      : rows_(rows), columns_(columns), colour_(colour) {}

  void Push(Key k) { script_.push_back(Event{k}); }
  void Push(std::initializer_list<Key> ks) { for (Key k : ks) Push(k); }
  // Types UTF-8 text, a character key for each character.
  void PushText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      char32_t c = 0;
      const size_t n = DecodeUtf8(text, i, c);
      Push(Char(n == 0 ? char32_t(uint8_t(text[i])) : c));
      i += n == 0 ? 1 : n;
    }
  }
  // The display becomes rows x columns when the script reaches this point,
  // as a terminal resized while the reader waits for the next key.
  void PushResize(int rows, int columns = kScreenColumns) { script_.push_back(Event{Key{}, rows, columns}); }
  // What is left of the script, keys and resizes.
  size_t Pending() const { return script_.size(); }
  // Changes the display's height at once.
  void SetRows(int rows) {
    rows_ = rows;
    size_changed_ = true;
  }
  void SetColour(bool colour) { colour_ = colour; }
  long PausedMs() const { return paused_ms_; }
  int Bells() const { return bells_; }
  int Stops() const { return stops_; }

  int Rows() override { return rows_; }
  int Columns() override { return columns_; }
  bool TakeSizeChange() override { return std::exchange(size_changed_, false); }
  bool IsColour() override { return colour_; }
  bool KeyWaiting() override {
    while (!script_.empty() && script_.front().rows > 0) TakeResize();
    return !script_.empty();
  }
  Key ReadKey() override {
    if (size_changed_) return kSizeChangedKey;
    if (script_.empty()) throw ScriptExhausted();
    if (script_.front().rows > 0) {
      TakeResize();
      return kSizeChangedKey;
    }
    Key k = script_.front().key;
    script_.pop_front();
    return k;
  }
  void Pause(int ms) override { paused_ms_ += ms; }
  void Present(const Console&) override {}
  void Bell() override { ++bells_; }
  void StopForShell() override { ++stops_; }

 private:
  struct Event {
    Key key;
    int rows = 0;  // above 0: a resize to rows x columns, not a key
    int columns = kScreenColumns;
  };

  void TakeResize() {
    rows_ = script_.front().rows;
    columns_ = script_.front().columns;
    script_.pop_front();
    size_changed_ = true;
  }

  int rows_;
  int columns_;
  bool colour_;
  bool size_changed_ = false;
  std::deque<Event> script_;
  long paused_ms_ = 0;
  int bells_ = 0;
  int stops_ = 0;
};

}  // namespace bindery

#endif  // BINDERY_TESTS_HEADLESS_BACKEND_H_
