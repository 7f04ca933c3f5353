#include "platform/fallback_terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/terminal_description.h"
#include "tests/test_support.h"

// Last: term.h names every capability as a macro. Only its lists of names
// are used here.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace bindery {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Sets or unsets an environment variable for a test's time.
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

// Every standard capability of the two descriptions is the same.
void ExpectSameDescription(const TerminalDescription& a, const TerminalDescription& b) {
  for (const char* const* cap = boolnames; *cap != nullptr; ++cap) EXPECT_EQ(a.Flag(*cap), b.Flag(*cap)) << *cap;
  for (const char* const* cap = numnames; *cap != nullptr; ++cap) EXPECT_EQ(a.Number(*cap), b.Number(*cap)) << *cap;
  for (const char* const* cap = strnames; *cap != nullptr; ++cap) EXPECT_EQ(a.String(*cap), b.String(*cap)) << *cap;
}

// The entry the runtime carries, read from memory, says what ncurses reads
// from the same bytes in a file; and it is the xterm-256color description
// with what the full look needs.
TEST(BuiltInTerminfo, ReadsFromMemoryAsTheLibraryReadsItFromAFile) {
  const std::optional<TerminalDescription> built_in = TerminalDescription::FromCompiled(BuiltInTerminfoEntry());
  ASSERT_TRUE(built_in.has_value());
  EXPECT_EQ(built_in->Name(), "xterm-256color");
  EXPECT_GE(built_in->Number("colors"), 16);
  EXPECT_EQ(built_in->String("cup"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_TRUE(built_in->Flag("bce"));
  EXPECT_EQ(built_in->Format("cup", 1, 8), "\x1b[2;9H");

  TempDir db;
  std::filesystem::create_directory(db.File("x"));
  WriteFileBytes(db.File("x/xterm-256color"), std::string(BuiltInTerminfoEntry()));
  const ScopedEnv terminfo("TERMINFO", db.path);
  const ScopedEnv dirs("TERMINFO_DIRS", std::nullopt);
  TerminalDescription read;
  ASSERT_EQ(TerminalDescription::FromDatabase("xterm-256color", &read), TerminalDescription::Lookup::kFound);
  ExpectSameDescription(*built_in, read);
}

// The other layout of compiled entries (16-bit numbers, as most of the
// database is written) reads the same way.
TEST(BuiltInTerminfo, ReadsEntriesWithSixteenBitNumbers) {
  std::string bytes;
  for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    bytes = ReadFileBytes(std::string(dir) + "/v/vt100");
    if (!bytes.empty()) break;
  }
  if (bytes.empty()) GTEST_SKIP() << "no vt100 entry on this system";
  ASSERT_EQ(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8, 0432);
  const std::optional<TerminalDescription> parsed = TerminalDescription::FromCompiled(bytes);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Name(), "vt100");
  EXPECT_EQ(parsed->String("cup"), "\x1b[%i%p1%d;%p2%dH");  // its padding left out
  TerminalDescription read;
  ASSERT_EQ(TerminalDescription::FromDatabase("vt100", &read), TerminalDescription::Lookup::kFound);
  ExpectSameDescription(*parsed, read);
}

// Bytes that are no whole entry (cut short, a wrong magic number, offsets
// past the string table) are refused, never read past their end.
TEST(BuiltInTerminfo, RefusesBrokenEntries) {
  const std::string whole(BuiltInTerminfoEntry());
  // The standard part ends with the string table; only what follows it
  // (the user-defined capabilities, which are not read) may be cut.
  auto field = [&](size_t at) { return size_t(uint8_t(whole[at]) | uint8_t(whole[at + 1]) << 8); };
  const size_t number_size = field(0) == 01036 ? 4 : 2;
  size_t standard = 12 + field(2) + field(4);
  standard += standard % 2;
  standard += field(6) * number_size + field(8) * 2 + field(10);
  ASSERT_LE(standard, whole.size());
  for (size_t cut = 0; cut < standard; ++cut)
    EXPECT_FALSE(TerminalDescription::FromCompiled(whole.substr(0, cut)).has_value()) << "cut at " << cut;
  EXPECT_TRUE(TerminalDescription::FromCompiled(whole.substr(0, standard)).has_value());

  std::string wrong_magic = whole;
  wrong_magic[0] = 0x1a;
  EXPECT_FALSE(TerminalDescription::FromCompiled(wrong_magic).has_value());

  // Every string offset pointed past the table.
  std::string far = whole;
  const size_t offsets = standard - field(10) - field(8) * 2;
  for (size_t i = 0; i < field(8); ++i) {
    far[offsets + 2 * i] = char(0xF0);
    far[offsets + 2 * i + 1] = 0x7F;
  }
  EXPECT_FALSE(TerminalDescription::FromCompiled(far).has_value());
}

TEST(BuiltInTerminfo, PaddingIsLeftOut) {
  EXPECT_EQ(WithoutPadding("\x1b[H$<5>\x1b[2J$<2*/>"), "\x1b[H\x1b[2J");
  EXPECT_EQ(WithoutPadding("a$b$<"), "a$b$<");  // no closing mark: kept
}

}  // namespace
}  // namespace bindery
