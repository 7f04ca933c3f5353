#include "platform/fallback_terminfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/test_support.h"

namespace bindery {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

int Short(std::string_view bytes, size_t at) {
  return int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
}

// The embedded bytes are a whole compiled entry that ncurses can read: the
// header's section sizes add up within the data, every string offset lands
// inside the string table, and it is the xterm-256color entry with enough
// colours for the full look.
TEST(BuiltInTerminfo, EntryIsACompiledXterm256colorDescription) {
  const std::string_view e = BuiltInTerminfoEntry();
  ASSERT_GE(e.size(), 12u);
  const int magic = Short(e, 0);
  ASSERT_TRUE(magic == 0432 || magic == 01036) << "magic " << std::oct << magic;
  const size_t number_size = magic == 01036 ? 4 : 2;
  const size_t names = size_t(Short(e, 2)), booleans = size_t(Short(e, 4)), numbers = size_t(Short(e, 6)),
               strings = size_t(Short(e, 8)), table = size_t(Short(e, 10));

  const std::string_view name_field = e.substr(12, names);
  EXPECT_EQ(name_field.substr(0, 15), "xterm-256color|");
  EXPECT_EQ(name_field.back(), '\0');

  size_t at = 12 + names + booleans;
  at += at % 2;  // numbers start on an even byte
  const size_t numbers_at = at;
  at += numbers * number_size;
  const size_t offsets_at = at;
  at += strings * 2;
  ASSERT_LE(at + table, e.size());
  for (size_t i = 0; i < strings; ++i) {
    const int offset = Short(e, offsets_at + 2 * i);
    EXPECT_TRUE(offset == -1 || offset == -2 || (offset >= 0 && size_t(offset) < table)) << "string " << i;
  }

  ASSERT_GT(numbers, 13u);
  const size_t colours_at = numbers_at + 13 * number_size;  // max_colors
  const long colours = number_size == 4 ? long(uint16_t(Short(e, colours_at))) | long(Short(e, colours_at + 2)) << 16
                                        : long(Short(e, colours_at));
  EXPECT_GE(colours, 16);
}

// Sets or unsets an environment variable for a test's time, so that the
// tests after it in the same process see the environment they started with.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

struct EnvCase {
  const char* what;
  std::optional<std::string> terminfo;  // the user's TERMINFO, nullopt: unset
};

// While staged, TERMINFO names a private directory under TMPDIR holding the
// entry where ncurses looks for it; afterwards TERMINFO is exactly what the
// user had and nothing is left in TMPDIR.
TEST(BuiltInTerminfo, StagesTheEntryAndPutsTheEnvironmentBack) {
  const EnvCase cases[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"set", "/home/someone/.terminfo-of-their-own"},
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const ScopedEnv tmpdir("TMPDIR", tmp.path);
    const ScopedEnv terminfo("TERMINFO", c.terminfo);
    {
      BuiltInTerminfo staged;
      ASSERT_TRUE(staged.Ready());
      const std::string dir = staged.Directory();
      EXPECT_EQ(dir.rfind(tmp.path + "/", 0), 0u) << dir;
      ASSERT_NE(std::getenv("TERMINFO"), nullptr);
      EXPECT_EQ(std::string(std::getenv("TERMINFO")), dir);
      struct stat st;
      ASSERT_EQ(::stat(dir.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(ReadFileBytes(dir + "/x/xterm-256color"), std::string(BuiltInTerminfoEntry()));
    }
    const char* after = std::getenv("TERMINFO");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.terminfo);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
  }
}

// A TMPDIR that cannot be written costs the user nothing: /tmp serves.
TEST(BuiltInTerminfo, FallsBackToTmpWhenTmpdirIsUnusable) {
  const ScopedEnv tmpdir("TMPDIR", "/nonexistent-bindery-tmpdir");
  const ScopedEnv terminfo("TERMINFO", std::nullopt);
  std::string dir;
  {
    BuiltInTerminfo staged;
    ASSERT_TRUE(staged.Ready());
    dir = staged.Directory();
    EXPECT_EQ(dir.rfind("/tmp/bindery-terminfo-", 0), 0u) << dir;
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(std::getenv("TERMINFO"), nullptr);
}

}  // namespace
}  // namespace bindery
