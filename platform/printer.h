// The printer. BINDERY_PRINTER names it: a device or a file, written raw (a
// file is appended to, as paper would keep coming out of a printer). Without
// it the printout goes to the spool command `lp -o raw`, found along PATH and
// run without a shell.
#ifndef BINDERY_PLATFORM_PRINTER_H_
#define BINDERY_PLATFORM_PRINTER_H_

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace bindery {

// True when a printout could start now: the BINDERY_PRINTER device can be
// opened for writing (for a file not there yet: its directory takes new
// files), or, without BINDERY_PRINTER, lp exists along PATH. Has no effect
// on the device or the file system.
bool PrinterReady();

// One printout on its way to the printer. It never blocks the reader for
// good: while the device takes no more bytes (a printer out of paper, a FIFO
// nobody reads), the channel calls `keep_waiting` about ten times a second,
// and at once when a terminating signal arrives; that callback looks at the
// keyboard (Esc), may throw to end the program, and returns false to give
// the printout up. A write that fails (a full disk, a printer gone) ends the
// printout too, and Error() says why.
class PrinterChannel {
 public:
  static constexpr size_t kBufferSize = 1024;

  PrinterChannel() = default;
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;
  // Left while a printout is under way (an exception on its way out): what
  // the device takes at once is sent, and nothing waits, so nothing can
  // throw here.
  ~PrinterChannel() {
    keep_waiting_ = [] { return false; };
    Close();
  }

  // Opens the device or starts lp. False when neither can be done.
  bool Open();
  void SetWaiting(std::function<bool()> keep_waiting) { keep_waiting_ = std::move(keep_waiting); }
  // False once the printout has failed or been given up: nothing more is sent.
  bool Write(std::string_view bytes);
  // Hands what is buffered to the device (before the reader is asked to
  // change the paper, say).
  bool Flush();
  // Flushes and ends the printout; lp then queues the job. False when the
  // printout did not reach the device whole.
  bool Close();

  bool Failed() const { return !error_.empty(); }
  bool GivenUp() const { return given_up_; }
  // Why the printout failed: the system's words ("No space left on device").
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  int child_ = -1;  // the lp process, when printing through it
  std::string buffer_;
  std::function<bool()> keep_waiting_;
  std::string error_;
  bool given_up_ = false;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_PRINTER_H_
