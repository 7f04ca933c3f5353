#include "launch/swap_exec.h"

#include <new>

#include "book/payload.h"
#include "launch/exec_front_end.h"
#include "platform/files.h"
#include "platform/process.h"
#include "viewer/session.h"

namespace bindery {

namespace {

// Nothing of the reader can run without its book: give the screen back and end.
[[noreturn]] void CannotBringBack(Reader& r, LaunchState& st, int code) {
  ReleaseSwap(st);
  TakeTerminalBack(r, st);
  RestoreScreen(r);
  throw ProgramExit{code};
}

}  // namespace

bool PrepareSwap(LaunchState& st, size_t image_size, const std::string& name) {
  if (st.swap_file_in_use || image_size == 0 || name.empty()) return false;
  if (FreeSpace(DirectoryOf(name)) <= image_size) return false;
  const int fd = CreatePrivateFile(name);
  if (fd < 0) return false;
  RemoveAtExit(name);
  st.swap_fd = fd;
  st.swap_file_name = name;
  st.swap_file_in_use = true;
  return true;
}

int ExecWithSwap(Reader& r, LaunchState& st, const std::string& path, const std::string& arg0,
                 const std::vector<std::string>& args) {
  if (!st.swap_file_in_use) return exec_code::kSwapFailed;
  std::vector<uint8_t>& image = r.book.MutablePayload();
  const size_t size = image.size();
  const uint32_t crc = Crc32(image.data(), size);
  if (!WriteAllAt(st.swap_fd, image.data(), size)) return exec_code::kSwapFailed;

  // The book is the reader's one large allocation; giving it back leaves the
  // child the memory it would have held.
  std::vector<uint8_t>().swap(image);

  const int result = RunChildProgram(path, arg0, args, [&] { HandTerminalOver(r, st); }, nullptr);

  try {
    image.resize(size);
  } catch (const std::bad_alloc&) {
    CannotBringBack(r, st, kExitNoMemoryBack);
  }
  if (!ReadAllAt(st.swap_fd, image.data(), size) || Crc32(image.data(), size) != crc)
    CannotBringBack(r, st, kExitSwapUnreadable);
  return result;
}

void ReleaseSwap(LaunchState& st) {
  if (!st.swap_file_in_use) return;
  CloseFile(st.swap_fd);
  st.swap_fd = -1;
  RemoveEntry(st.swap_file_name);
  ForgetAtExit(st.swap_file_name);
  st.swap_file_in_use = false;
}

}  // namespace bindery
