// A text file an output command writes for the user: opened by the name the
// user typed, written through a small buffer with every failure noticed, and
// undone when the command is cancelled or the program is ended while it runs.
//
// Some files are never written, whatever name leads to them (another name, a
// symbolic or hard link): the caller lists them as `protected_paths` (the
// reader's own executable and its ConfigFile).
#ifndef BINDERY_PLATFORM_OUTPUT_FILE_H_
#define BINDERY_PLATFORM_OUTPUT_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

// How a text file's lines end on this system: LF, or CR LF on Windows, where
// the editors expect it.
#ifdef _WIN32
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

// True when `name` leads to one of `protected_paths`: the same file, or the
// same place once every link is followed (also when nothing is there yet).
bool NamesProtectedFile(const std::string& name, const std::vector<std::string>& protected_paths);

// True when something exists under `name` (a link is followed).
bool OutputFileExists(const std::string& name);
// True when `name` leads to a directory, which no text can be sent to.
bool NamesDirectory(const std::string& name);

class OutputFile {
 public:
  enum class Mode { kCreateOrEmpty, kAppend };
  static constexpr size_t kBufferSize = 1024;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Still open at destruction (an exception unwinding through the command):
  // the file is put back the way Discard does.
  ~OutputFile();

  // Opens `name` for writing. False (nothing changed on disk) when the name
  // is empty, leads to a protected file, or cannot be opened for writing.
  bool Open(const std::string& name, Mode mode, const std::vector<std::string>& protected_paths);
  // Buffered; false once any write has failed (later writes are dropped).
  bool Write(std::string_view bytes);
  // Flushes and closes; false when the flush or the close failed. What was
  // written before a failure stays in the file.
  bool Close();
  // Cancels: a file this command created or emptied is removed; a file it
  // appended to is cut back to the size it had. Then closes.
  void Discard();

  bool is_open() const { return fd_ >= 0; }
  bool failed() const { return failed_; }
  // Why the last Open, Write or Close failed, in the system's words
  // ("Permission denied", "No space left on device"); "" when no reason is
  // known (a protected file, an empty name).
  const std::string& Error() const { return error_; }

 private:
  bool Flush();

  int fd_ = -1;
  Mode mode_ = Mode::kCreateOrEmpty;
  bool regular_ = false;      // only a regular file is removed or cut back
  bool failed_ = false;
  int64_t earlier_size_ = 0;  // size before appending
  uint64_t dev_ = 0, ino_ = 0;
  std::string resolved_;      // where the name led, links followed
  std::string buffer_;
  std::string error_;
};

}  // namespace bindery

#endif  // BINDERY_PLATFORM_OUTPUT_FILE_H_
