#include "platform/terminal_backend.h"

#include <gtest/gtest.h>

namespace bindery {
namespace {

struct LookCase {
  uint8_t attr;
  int colours;
  TerminalLook look;
};

TEST(TerminalLook, AttributesOnSixteenEightAndNoColours) {
  const LookCase cases[] = {
      // 16 colours: CGA order to terminal order, bit 7 a bright background.
      {0x07, 16, {7, 0}},
      {0x1E, 16, {11, 4}},   // yellow on blue
      {0x4F, 16, {15, 1}},   // white on red
      {0x36, 16, {3, 6}},    // brown on cyan
      {0x9F, 16, {15, 12}},  // white on light blue: the bright background stays
      {0xF0, 16, {0, 15}},
      {0x18, 256, {8, 4}},   // dark grey; more colours than 16 change nothing
      // 8 colours: bright foreground as bold, bright background dark.
      {0x1E, 8, {3, 4, true}},
      {0x9F, 8, {7, 4, true}},
      {0x70, 8, {0, 7}},
      // ... unless that hides the text: blue on light blue, grey on white.
      {0x91, 8, {7, 4}},
      {0xF7, 8, {0, 7}},
      // Monochrome: the adapter's reverse, bold and underline.
      {0x07, 0, {-1, -1}},
      {0x0F, 0, {-1, -1, true}},
      {0x70, 0, {-1, -1, false, false, true}},
      {0x01, 0, {-1, -1, false, true}},
      {0x09, 0, {-1, -1, true, true}},
      {0x1F, 0, {-1, -1, true, false, true}},  // a colour bar on a mono display
  };
  for (const LookCase& c : cases) {
    const TerminalLook got = LookOfAttribute(c.attr, c.colours);
    EXPECT_EQ(got, c.look) << "attr " << std::hex << int(c.attr) << std::dec << " colours " << c.colours
                           << ": fg " << got.fg << " bg " << got.bg << " bold " << got.bold
                           << " underline " << got.underline << " reverse " << got.reverse;
  }
}

// On eight colours no pair of distinct attributes may become unreadable text.
TEST(TerminalLook, EightColoursNeverHideText) {
  for (int a = 0; a < 256; ++a) {
    if ((a & 0x0F) == (a >> 4)) continue;  // meant to be invisible
    const TerminalLook l = LookOfAttribute(uint8_t(a), 8);
    EXPECT_TRUE(l.fg != l.bg || l.bold) << a;
    EXPECT_LT(l.fg, 8);
    EXPECT_LT(l.bg, 8);
  }
}

}  // namespace
}  // namespace bindery
