#include "viewer/colours.h"

#include <algorithm>
#include <array>

#include "screen/primitives.h"
#include "screen/typed_number.h"
#include "viewer/render.h"

namespace bindery {

namespace {

constexpr int kLastScheme = 18;

struct SchemeRow {
  uint8_t normal, emphasis1, emphasis2, emphasis3, bar;
};

// Schemes 2 to 18; 0 is built in and 1 is the book's own.
constexpr std::array<SchemeRow, 17> kSchemes = {{
    {0x07, 0x0C, 0x0E, 0x0A, 0x40},  // 2
    {0x07, 0x0E, 0x0F, 0x03, 0x80},  // 3
    {0x07, 0x0F, 0x0E, 0x03, 0x1E},  // 4
    {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},  // 5
    {0x02, 0x03, 0x0E, 0x0F, 0x80},  // 6
    {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},  // 7
    {0x03, 0x0F, 0x0E, 0x04, 0x90},  // 8
    {0x03, 0x0F, 0x02, 0x04, 0x30},  // 9
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90},  // 10
    {0x1F, 0x1E, 0x1A, 0x13, 0x70},  // 11
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30},  // 12
    {0x1E, 0x1F, 0x1B, 0x17, 0x70},  // 13
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90},  // 14
    {0x9F, 0x9E, 0x9A, 0x9B, 0x70},  // 15
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40},  // 16
    {0x8F, 0x8E, 0x8A, 0x8B, 0x70},  // 17
    {0xF0, 0xF1, 0xF4, 0xF2, 0x70},  // 18
}};

}  // namespace

void ApplyScheme(Reader& r, int n) {
  ColourState& c = r.colours;
  const bool colour = IsColour(r.screen);
  c.normal = 0x07;
  c.emphasis1 = 0x0E;
  c.bar = 0x70;
  c.emphasis2 = colour ? 0x0A : c.emphasis1;
  c.emphasis3 = colour ? 0x0F : c.emphasis1;
  if (n <= 0) return;
  const Book& b = r.book;
  c.bar = b.U8(hdr::kCustomBar);
  c.normal = b.U8(hdr::kCustomNormal);
  c.emphasis1 = b.U8(hdr::kCustomEmphasis1);
  c.emphasis2 = b.U8(hdr::kCustomEmphasis2);
  c.emphasis3 = b.U8(hdr::kCustomEmphasis3);
  if (n == 1) return;
  // A number above 18 (only from an edited ConfigFile) ends on the last scheme.
  const SchemeRow& s = kSchemes[size_t(std::min(n, kLastScheme) - 2)];
  c.normal = s.normal;
  c.emphasis1 = s.emphasis1;
  c.emphasis2 = s.emphasis2;
  c.emphasis3 = s.emphasis3;
  c.bar = s.bar;
}

void ChoosePromptAttr(Reader& r) {
  if (!IsColour(r.screen)) {
    r.colours.prompt = 0x0F;
    return;
  }
  const uint8_t n = r.book.SchemeNumber();
  r.colours.prompt = (n == 4 || n == 7) ? 0x0F : 0x1F;
}

void ChooseMarkAttr(Reader& r) {
  // A marked line must stand out from the text around it, in whatever
  // scheme the reader has come to.
  r.colours.mark = 0x70;
  if ((r.colours.mark & 0xF0) == (r.colours.normal & 0xF0)) r.colours.mark = 0x07;
}

void ApplyStartupColours(Reader& r) {
  ApplyScheme(r, IsColour(r.screen) ? r.book.SchemeNumber() : 0);
  if (r.colours.argument_scheme >= 0) ApplyScheme(r, r.colours.argument_scheme);
  ChooseMarkAttr(r);
}

std::optional<int> ParseColourArgument(std::string_view arg) {
  // A longer argument is cut to its first six characters before it is read.
  const std::optional<int> n = ParseWholeNumber(arg.substr(0, 6));
  if (!n || *n < 0 || *n > kLastScheme) return std::nullopt;
  return n;
}

void NextColourScheme(Reader& r) {
  if (!IsColour(r.screen)) return;
  const uint8_t n = r.book.SchemeNumber();
  r.book.SetSchemeNumber(n >= kLastScheme ? 0 : uint8_t(n + 1));
  ApplyScheme(r, r.book.SchemeNumber());
  ChoosePromptAttr(r);
  ChooseMarkAttr(r);
  DrawBars(r);
  Redraw(r);
}

}  // namespace bindery
