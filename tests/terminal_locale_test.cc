// The sample book on a pseudo-terminal under locales that name no UTF-8, or
// none at all: it starts without loading any locale data, writes nothing but
// bytes of the character set it chose, and shows its frames, shades and
// signs in that set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/pty.h"
#include "tests/terminal_emulator.h"
#include "tests/test_support.h"
#include "unicode/utf8.h"

namespace bindery {
namespace {

using testing::EmulatedCell;
using testing::TerminalEmulator;

enum class Bytes { kUtf8, kLatin1, kAscii };

struct LocaleCase {
  const char* what;
  std::vector<std::string> env;
  Bytes bytes;
};

// What a run of the book wrote, up to `marker` (or 5 s).
bool ReadUntil(PtyChild& child, std::string& out, const std::string& marker, size_t from = 0) {
  const double deadline = NowSeconds() + 5;
  while (out.find(marker, from) == std::string::npos && NowSeconds() < deadline)
    if (PtyRead(child, out, 50) < 0) break;
  return out.find(marker, from) != std::string::npos;
}

std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7f) {
      out += char(b);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    }
  }
  return out;
}

TEST(TerminalLocale, TheBookWritesOnlyTheCharacterSetItChose) {
  const std::string manual = std::string(BINDERY_BINARY_DIR) + "/manual";
  ASSERT_TRUE(std::filesystem::exists(manual)) << manual;
  // The variables the test does not set are empty, which counts as unset.
  const std::vector<std::string> none = {"LC_ALL=", "LC_CTYPE=", "LANG="};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> env = none;
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  };
  const LocaleCase cases[] = {
      {"LANG=de_DE.ISO-8859-1", with({"LANG=de_DE.ISO-8859-1", "TERM=xterm-256color"}), Bytes::kLatin1},
      {"LC_CTYPE=fr_FR.ISO-8859-15 over LANG", with({"LC_CTYPE=fr_FR.ISO-8859-15", "LANG=fr_FR.UTF-8", "TERM=xterm-256color"}),
       Bytes::kLatin1},
      {"LC_ALL=C", with({"LC_ALL=C", "TERM=xterm-256color"}), Bytes::kUtf8},
      {"LANG= (nothing set)", with({"TERM=xterm-256color"}), Bytes::kUtf8},
      {"LC_ALL=C on a VT100", with({"LC_ALL=C", "TERM=vt100"}), Bytes::kAscii},
      {"a set the book does not know", with({"LANG=ja_JP.eucJP", "TERM=xterm-256color"}), Bytes::kAscii},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string book = dir.File("manual");
    std::filesystem::copy_file(manual, book);
    std::optional<PtyChild> child = SpawnInPty({book}, 25, 80, c.env);
    ASSERT_TRUE(child.has_value());
    std::string out;
    ASSERT_TRUE(ReadUntil(*child, out, "Select with arrow keys")) << Show(out);
    const size_t menu_end = out.size();
    ASSERT_TRUE(PtyWrite(*child, "\r"));  // the first section
    ASSERT_TRUE(ReadUntil(*child, out, "<Q>uit", menu_end)) << Show(out.substr(menu_end));
    PtyRead(*child, out, 200);
    ASSERT_TRUE(PtyWrite(*child, "Q"));
    EXPECT_EQ(FinishChild(*child, 5000), 0);

    // Only the set's bytes: UTF-8, or Latin-1's letters and signs (no C1
    // byte, which would be a control), or ASCII.
    for (size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (c.bytes == Bytes::kAscii) {
        ASSERT_LT(b, 0x80) << "at " << i << ": " << Show(out.substr(i, 20));
      }
      if (c.bytes == Bytes::kLatin1 && b >= 0x80) {
        ASSERT_GE(b, 0xA0) << "at " << i;
      }
    }
    if (c.bytes == Bytes::kUtf8) {
      EXPECT_TRUE(IsValidUtf8(out));
    }

    // The menu as the terminal shows it: its frame, in the set's line
    // drawing where it is not UTF-8.
    TerminalEmulator menu(25, 80, c.bytes == Bytes::kUtf8, true);
    menu.Feed(out.substr(0, menu_end));
    const bool utf8 = c.bytes == Bytes::kUtf8;
    auto expect_frame = [&](int row, int col, const char* unicode, const char* letter) {
      const EmulatedCell& cell = menu.At(row, col);
      EXPECT_EQ(cell.text, utf8 ? unicode : letter) << "row " << row << " column " << col;
      EXPECT_EQ(cell.line_drawing, !utf8) << "row " << row << " column " << col;
    };
    expect_frame(25, 1, "└", "m");
    expect_frame(25, 2, "─", "q");
    expect_frame(25, 80, "┘", "j");
    expect_frame(10, 1, "│", "x");
    expect_frame(1, 1, "░", "a");  // the banner's shades: the set's one shade
    std::string hint;
    for (int col = 5; col <= 26; ++col) hint += menu.At(25, col).text;
    EXPECT_EQ(hint, "Select with arrow keys");

    // The title row of the first section: "§-Welcome" in the set (Latin-1
    // has the section sign, ASCII no stand-in for it).
    TerminalEmulator page(25, 80, utf8, true);
    page.Feed(out);
    std::string title;
    for (int col = 1; col <= 80; ++col) title += page.At(1, col).text;
    const std::string sign = c.bytes == Bytes::kUtf8 ? "§" : c.bytes == Bytes::kLatin1 ? "\xa7" : "?";
    EXPECT_NE(title.find(sign + "-Welcome"), std::string::npos) << Show(title);
  }
}

}  // namespace
}  // namespace bindery
