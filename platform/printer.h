// The printer. BINDERY_PRINTER names it: a device or a file, written raw (a
// file is appended to, as paper would keep coming out of a printer). Without
// it the printout goes to the spool command `lp -o raw`, found along PATH and
// run without a shell.
#ifndef BINDERY_PLATFORM_PRINTER_H_
#define BINDERY_PLATFORM_PRINTER_H_

#include <string>
#include <string_view>

namespace bindery {

// True when a printout could start now: the BINDERY_PRINTER device can be
// opened for writing (for a file not there yet: its directory takes new
// files), or, without BINDERY_PRINTER, lp exists along PATH. Has no effect
// on the device or the file system.
bool PrinterReady();

// One printout on its way to the printer. Failures while sending are not
// reported: like paper jams, they are the printer's to show.
class PrinterChannel {
 public:
  static constexpr size_t kBufferSize = 1024;

  PrinterChannel() = default;
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;
  ~PrinterChannel() { Close(); }

  // Opens the device or starts lp. False when neither can be done.
  bool Open();
  void Write(std::string_view bytes);
  // Hands what is buffered to the device (before the reader is asked to
  // change the paper, say).
  void Flush();
  // Flushes and ends the printout; lp then queues the job.
  void Close();

 private:
  int fd_ = -1;
  int child_ = -1;  // the lp process, when printing through it
  std::string buffer_;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_PRINTER_H_
