#include "platform/posix/screen_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/fallback_terminfo.h"
#include "tests/headless_backend.h"
#include "tests/terminal_emulator.h"
#include "unicode/cp437.h"

namespace bindery {
namespace {

using testing::EmulatedCell;
using testing::TerminalEmulator;

std::optional<TerminalDescription> Description(const std::string& name) {
  if (name == "built-in") return TerminalDescription::FromCompiled(BuiltInTerminfoEntry());
  TerminalDescription d;
  if (TerminalDescription::FromDatabase(name, &d) != TerminalDescription::Lookup::kFound) return std::nullopt;
  return d;
}

// A writer, the console it shows and the terminal it writes to.
struct Rig {
  Rig(const TerminalDescription& d, const ScreenWriterOptions& o, int rows = 25)
      : console(std::make_unique<HeadlessBackend>(rows)),
        writer(d, o, rows, kScreenColumns),
        terminal(rows, kScreenColumns, o.charset == TerminalCharset::kUtf8, d.Flag("bce")),
        encoder(o.charset, d.String("acsc")),
        colours(o.colours),
        utf8(o.charset == TerminalCharset::kUtf8),
        hides_cursor(d.Has("civis")) {
    terminal.Feed(d.String("enacs"));  // as the back end makes the line-drawing set ready
  }

  // Sends an update; returns its bytes.
  std::string Update() {
    std::string out;
    writer.Update(console, out);
    terminal.Feed(out);
    return out;
  }

  void Scroll(int top, int bottom, int dir) {
    console.ScrollRows(top, bottom, dir);
    writer.NoteScroll(top, bottom, dir);
  }

  // Every cell of the terminal shows what the console holds: the character
  // (in the terminal's set), and its colours where they show.
  void ExpectShows(const std::string& what) {
    ASSERT_EQ(terminal.Unknown(), "") << what;
    for (int r = 1; r <= console.Rows(); ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) {
        const Cell& want = writer.Picture(r, c);
        const EmulatedCell& got = terminal.At(r, c);
        const std::string where = what + ": row " + std::to_string(r) + " column " + std::to_string(c);
        if (want.width == 0 && !utf8) continue;  // the second byte of its left half, checked there
        if (want.width == 0) {
          // The right half of a wide character: the terminal's too, or, after
          // a cluster it drew narrower, a blank.
          const bool narrower = c > 1 && want.attr == writer.Picture(r, c - 1).attr &&
                                ClusterWidthInDoubt(ClusterText(writer.Picture(r, c - 1).cluster));
          EXPECT_TRUE(got.text.empty() || (narrower && got.text == " ")) << where << ": '" << got.text << "'";
          continue;
        }
        std::string text = CellText(want);
        bool drawing = false;
        if (!utf8) {
          const GlyphBytes& g = encoder.Encode(want);
          text = std::string(1, g.bytes[0]);
          drawing = g.alternate & 1;
          if (want.width == 2) {
            const EmulatedCell& right = terminal.At(r, c + 1);
            EXPECT_EQ(right.text, std::string(1, g.bytes[1])) << where << " (right half)";
          }
        }
        if (ClusterWidthInDoubt(CellText(want) == "" ? std::u32string() : ClusterText(want.cluster))) {
          // A terminal that draws the sequence apart shows its first character here.
          EXPECT_EQ(got.text.substr(0, 3), text.substr(0, 3)) << where;
        } else {
          EXPECT_EQ(got.text, text) << where;
        }
        EXPECT_EQ(got.line_drawing, drawing) << where;
        const TerminalLook look = LookOfAttribute(want.attr, colours);
        const bool blank = want.ch == U' ' && want.cluster == 0;
        if (colours > 0) {
          EXPECT_EQ(got.bg, look.bg) << where;
          if (!blank) {
            EXPECT_EQ(got.fg, look.fg) << where;
            EXPECT_EQ(got.bold, look.bold) << where;
          }
        } else {
          EXPECT_EQ(got.reverse, look.reverse) << where;
          EXPECT_EQ(got.underline, look.underline) << where;
          if (!blank) {
            EXPECT_EQ(got.bold, look.bold) << where;
          }
        }
        if (::testing::Test::HasFailure()) return;
      }
    }
    if (console.CursorVisible()) {
      EXPECT_TRUE(terminal.CursorVisible()) << what;
      EXPECT_EQ(terminal.CursorRow(), console.CursorRow()) << what;
      EXPECT_EQ(terminal.CursorColumn(), console.CursorColumn()) << what;
    } else if (hides_cursor) {
      EXPECT_FALSE(terminal.CursorVisible()) << what;
    }
  }

  Console console;
  ScreenWriter writer;
  TerminalEmulator terminal;
  GlyphEncoder encoder;
  int colours;
  bool utf8;
  bool hides_cursor;  // a VT100 cannot
};

struct TerminalSetup {
  const char* terminal;  // "built-in" or a type of the system's database
  TerminalCharset charset;
  int colours;
  bool doubtful_clusters;  // the emulator draws emoji sequences narrower
};

std::string Name(const TerminalSetup& s) {
  return std::string(s.terminal) + " " + CharsetName(s.charset) + " " + std::to_string(s.colours) + " colours";
}

// Random screens, each followed by an update: what the terminal shows is the
// console's picture every time, whatever the terminal offers to get there
// (colours or none, erasing in the background colour or not, a line-drawing
// set, tabs, relative moves).
TEST(ScreenWriter, TheTerminalShowsThePictureAfterEveryUpdate) {
  const TerminalSetup setups[] = {
      {"built-in", TerminalCharset::kUtf8, 16, true},
      {"built-in", TerminalCharset::kLatin1, 16, false},
      {"built-in", TerminalCharset::kAscii, 0, false},
      {"tmux-256color", TerminalCharset::kUtf8, 16, true},
      {"screen", TerminalCharset::kLatin9, 8, false},
      {"vt100", TerminalCharset::kAscii, 0, false},
      {"vt220", TerminalCharset::kLatin1, 0, false},
  };
  // Pieces of text: words, letters with marks, code page 437's frames and
  // shades, wide characters, emoji sequences.
  std::vector<std::string> pieces = {"The", "quick", "brown", "fox", "  ", "é", "e\xcc\x81", "Ł", "€", "ß",
                                     "═══", "║", "╔", "┘", "─", "░▒▓", "§", "☺", "漢字", "かな", "—", "…", "x"};
  for (uint8_t b : {uint8_t(179), uint8_t(196), uint8_t(201), uint8_t(250)}) {
    std::string s;
    AppendUtf8(s, Cp437ToUnicode(b));
    pieces.push_back(s);
  }
  const std::vector<uint8_t> attrs = {0x07, 0x1F, 0x70, 0x4E, 0x0F, 0x01, 0x9F, 0x30};
  for (const TerminalSetup& s : setups) {
    SCOPED_TRACE(Name(s));
    const std::optional<TerminalDescription> d = Description(s.terminal);
    if (!d) {
      ADD_FAILURE() << "no description for " << s.terminal;
      continue;
    }
    ScreenWriterOptions o;
    o.charset = s.charset;
    o.colours = s.colours;
    Rig rig(*d, o);
    std::vector<std::string> all = pieces;
    if (s.doubtful_clusters) {
      all.push_back("\xe2\x9d\xa4\xef\xb8\x8f");          // ❤️
      all.push_back("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");  // 👍🏽
    }
    std::mt19937 random(1234);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 400; ++step) {
      const int ops = 1 + pick(4);
      for (int k = 0; k < ops; ++k) {
        const int what = pick(10);
        const uint8_t attr = attrs[size_t(pick(int(attrs.size())))];
        if (what < 5) {
          std::string text;
          for (int w = pick(6); w >= 0; --w) text += all[size_t(pick(int(all.size())))] + (pick(3) == 0 ? " " : "");
          PutText(rig.console, 1 + pick(kScreenColumns), 1 + pick(25), attr, text);
        } else if (what < 7) {
          const int top = 1 + pick(24);
          const int bottom = top + 1 + pick(25 - top);
          rig.console.SetTextAttr(attr);
          rig.Scroll(top, bottom, pick(2) ? 1 : -1);
        } else if (what < 8) {
          const int row = 1 + pick(25);
          for (int c = 1; c <= kScreenColumns; ++c) rig.console.At(c, row) = Cell{U' ', attr};
        } else if (what < 9) {
          rig.console.MoveCursor(1 + pick(kScreenColumns), 1 + pick(25));
          rig.console.SetCursorShape(pick(2) ? 6 : 0, pick(2) ? 7 : 0);
        } else {
          // Half a wide character written over.
          rig.console.At(1 + pick(kScreenColumns), 1 + pick(25)) = Cell{U'y', attr};
        }
      }
      rig.Update();
      rig.ExpectShows("step " + std::to_string(step));
      if (::testing::Test::HasFailure()) break;
    }
  }
}

// An emoji sequence in the last two columns, on a terminal that draws its
// characters apart: nothing of it wraps onto the next row.
TEST(ScreenWriter, ADoubtfulClusterAtTheRowsEndStaysOnItsRow) {
  const std::optional<TerminalDescription> d = Description("built-in");
  ASSERT_TRUE(d);
  Rig rig(*d, ScreenWriterOptions{});
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) rig.console.At(c, r) = Cell{U' ', 0x07};
  PutText(rig.console, 1, 15, 0x07, "next row");
  rig.Update();
  PutText(rig.console, kScreenColumns - 1, 14, 0x07, "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");  // 👍🏽
  rig.Update();
  rig.ExpectShows("after the sequence");
  EXPECT_EQ(rig.terminal.At(15, 1).text, "n");
}

// The reading screen: a title row, the text window, the status row with a
// line counter. The first Down sets the scroll region; later ones keep it
// and the attributes, and send the new line with little more than its text.
TEST(ScreenWriter, AOneLineScrollSendsTheNewLineAndTheCounter) {
  const std::optional<TerminalDescription> d = Description("built-in");
  ASSERT_TRUE(d);
  Rig rig(*d, ScreenWriterOptions{});
  rig.console.SetCursorShape(0, 0);
  auto counter = [&](int line) {
    for (int c = 1; c <= kScreenColumns; ++c) rig.console.At(c, 25) = Cell{U' ', 0x70};
    PutText(rig.console, 1, 25, 0x70, " L: " + std::to_string(line) + "   <Q>uit");
  };
  for (int c = 1; c <= kScreenColumns; ++c) rig.console.At(c, 1) = Cell{U' ', 0x70};
  PutText(rig.console, 1, 1, 0x70, "A title");
  for (int r = 2; r <= 24; ++r) PutText(rig.console, 9, r, 0x07, "Line " + std::to_string(r - 1) + " of the book");
  counter(123);
  rig.Update();
  rig.ExpectShows("first screen");

  const std::string text = "a line of prose that reaches most of the way across the window";
  for (int n = 0; n < 3; ++n) {
    rig.Scroll(2, 24, +1);
    PutText(rig.console, 9, 24, 0x07, text);
    counter(124 + n);
    const std::string out = rig.Update();
    rig.ExpectShows("Down " + std::to_string(n));
    EXPECT_NE(out.find(text), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[m"), std::string::npos) << "no attributes reset: " << out;
    EXPECT_EQ(out.find("\x1b(B"), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[?2026h"), std::string::npos) << "too small for the bracket: " << out;
    if (n == 0) {
      EXPECT_NE(out.find("\x1b[2;24r"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find('r'), out.find(text) + text.find('r')) << "the region is kept: " << out;
      // The new line, the counter's digit, and the moves and colours
      // between them: cursor up, the text's colours, the line feed, the
      // counter's place and colours.
      EXPECT_LE(out.size(), text.size() + 1 + 30) << out;
    }
  }
}

// A page turned: the window's rows are erased together, and only their
// text is written; a large update is bracketed in synchronized output.
TEST(ScreenWriter, APageTurnedIsErasedAndWrittenOnce) {
  const std::optional<TerminalDescription> d = Description("built-in");
  ASSERT_TRUE(d);
  ScreenWriterOptions o;
  o.sync_output = true;
  Rig rig(*d, o);
  rig.console.SetCursorShape(0, 0);
  auto page = [&](int first) {
    size_t bytes = 0;
    for (int r = 2; r <= 24; ++r) {
      for (int c = 1; c <= kScreenColumns; ++c) rig.console.At(c, r) = Cell{U' ', 0x07};
      static const char* const kWords[] = {"Marley", "was", "dead:", "to", "begin", "with.", "There", "is", "no",
                                           "doubt", "whatever", "about", "that.", "The", "register", "of"};
      std::string line;
      if ((first + r) % 5 != 0)
        for (int w = 0; w < 8; ++w) line += std::string(kWords[size_t(first + r + w * 3) % 16]) + " ";
      PutText(rig.console, 9, r, 0x07, line);
      bytes += line.size();
    }
    return bytes;
  };
  page(0);
  rig.Update();
  const size_t text = page(100);
  const std::string out = rig.Update();
  rig.ExpectShows("a page on");
  EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u) << out;
  EXPECT_EQ(out.find("\x1b[K"), std::string::npos) << "no row erased on its own: " << out;
  // Per row a line feed, a return and a tab, and the erase with its region.
  EXPECT_LE(out.size(), text + 23 * 3 + 16 + 30) << out;

  std::string nothing;
  EXPECT_EQ(rig.writer.Update(rig.console, nothing), 0);
  EXPECT_EQ(nothing, "");
}

// An emoji sequence terminals draw one column narrower (or wider) than the
// Unicode data says: what follows it stays in the columns the picture gives.
TEST(ScreenWriter, ARowStaysInItsColumnsAfterAClusterOfDoubtfulWidth) {
  const std::optional<TerminalDescription> d = Description("built-in");
  ASSERT_TRUE(d);
  Rig rig(*d, ScreenWriterOptions{});
  PutText(rig.console, 1, 3, 0x07, "0123456789");
  rig.Update();
  PutText(rig.console, 1, 3, 0x07, "a\xe2\x9d\xa4\xef\xb8\x8f" "b 1\xef\xb8\x8f\xe2\x83\xa3 z");  // a❤️b 1️⃣ z
  ASSERT_EQ(rig.console.At(2, 3).width, 2);
  const std::string out = rig.Update();
  rig.ExpectShows("after the emoji");
  EXPECT_EQ(rig.terminal.At(3, 4).text, "b");
  EXPECT_EQ(rig.terminal.At(3, 9).text, "z");
}

}  // namespace
}  // namespace bindery
