#include "platform/fallback_terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace bindery {
namespace {

// The database layout ncurses reads: one directory per first character.
std::string LeafDirectory(const std::string& dir) { return dir + "/" + kFallbackTerminalType[0]; }
std::string EntryPath(const std::string& dir) { return LeafDirectory(dir) + "/" + kFallbackTerminalType; }

// A new directory only this user can enter, under base; "" on failure.
std::string MakePrivateDirectory(const std::string& base) {
  std::string name = base + "/bindery-terminfo-XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  return buf.data();
}

bool WriteEntry(const std::string& dir) {
  if (::mkdir(LeafDirectory(dir).c_str(), 0700) != 0) return false;
  const int fd = ::open(EntryPath(dir).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, BuiltInTerminfoEntry());
  return ::close(fd) == 0 && written;
}

}  // namespace

BuiltInTerminfo::BuiltInTerminfo() {
  // A TMPDIR that cannot be written (gone, read-only) should not cost the
  // user the screen: /tmp is tried as well.
  for (const std::string& base : {TemporaryDirectory(), std::string("/tmp")}) {
    dir_ = MakePrivateDirectory(base);
    if (dir_.empty()) continue;
    if (WriteEntry(dir_)) break;
    Remove();
  }
  if (dir_.empty()) return;
  const char* old = std::getenv("TERMINFO");
  had_terminfo_ = old != nullptr;
  if (had_terminfo_) old_terminfo_ = old;
  ::setenv("TERMINFO", dir_.c_str(), 1);
}

BuiltInTerminfo::~BuiltInTerminfo() {
  if (dir_.empty()) return;
  if (had_terminfo_)
    ::setenv("TERMINFO", old_terminfo_.c_str(), 1);
  else
    ::unsetenv("TERMINFO");
  Remove();
}

void BuiltInTerminfo::Remove() {
  ::unlink(EntryPath(dir_).c_str());
  ::rmdir(LeafDirectory(dir_).c_str());
  ::rmdir(dir_.c_str());
  dir_.clear();
}

}  // namespace bindery
