// Key sequences fed to the reader on a small book through the headless back
// end: every command but running programs (X is never pressed), with the
// printer sent to BINDERY_PRINTER (printing is left out when it is unset) and
// files written only inside a scratch directory (no key types a '/').
//
// Input: one set-up byte (bits 0-1 OutputLevel, bit 2 monochrome, bits 3-4
// the screen height, bit 5 a book without sections, bit 6 a Unicode book of
// 120 sections in three levels, whose menu is the long list), then keys: a byte is
// the key a terminal sends it for (a control byte Enter, Tab, Backspace, Esc
// or Ctrl with a letter; a byte from 0x80 the code page 437 character); 0x00
// then b is named key 1 + b % 26 of keys.h (Enter .. F12) with the modifier
// bits (b / 26) % 8; 0x00 0xFF then b resizes the terminal to 4 + b % 57
// rows before the next key is read; 0x00 0xFE then k, c and r is the mouse
// on cell (1 + c % 100, 1 + r % 64): the wheel up for k % 3 == 0, down for
// 1, else a press of button 1 + (k / 3) % 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_loop.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "tests/headless_backend.h"
#include "tests/test_reader.h"
#include "viewer/colours.h"
#include "viewer/navigation.h"
#include "viewer/reader.h"
#include "viewer/render.h"

namespace {

using namespace bindery;

// The scratch directory every file is written to, removed when the fuzzer exits.
const testing::TempDir& Scratch() {
  static const testing::TempDir dir;
  return dir;
}
bool g_printing_allowed = false;

struct Event {
  bool resize = false;
  int rows = 0;
  Key key;
};

Book MakeBook(bool with_sections, int output_level) {
  testing::RawBook raw;
  raw.title = "Fuzz Book";
  raw.dictionary.assign(kDictionaryEntries, "");
  for (size_t k = 0; k < kDictionaryEntries; ++k) raw.dictionary[k] = std::string(1 + k % 6, char('a' + k % 26));
  const std::string bold = "\x06", plain = "\x05";
  for (int n = 1; n <= 90; ++n) {
    switch (n % 9) {
      case 0: raw.lines.push_back(""); break;
      case 1: raw.lines.push_back("Line " + std::to_string(n) + " with " + bold + "bold" + plain + " words"); break;
      case 2: raw.lines.push_back(std::string("\x00=\x2a", 3)); break;
      case 3: raw.lines.push_back(std::string("\x1b\x1f*\x05\x70 \x00\x00" "2", 9)); break;
      case 4: raw.lines.push_back("-C-screen only " + std::to_string(n)); break;
      case 5: raw.lines.push_back("[Xprog -P arg]run the program on line " + std::to_string(n)); break;
      case 6: raw.lines.push_back("\ttab\t" + std::string(1, char(0xC4)) + "\x7e" + std::string(120, 'w')); break;
      case 7: raw.lines.push_back(std::string("\x01\xc4\xc4\xb3 verbatim", 13)); break;
      default: raw.lines.push_back("find me here " + std::string(1, char(0x0C)) + " page " + std::to_string(n)); break;
    }
  }
  if (with_sections) {
    raw.sections = {{"Opening", 1}, {"Middle", 30}, {"Close", 70}};
    raw.banner_lines = {"Fuzz", "Banner"};
    for (int k = 0; k < 25; ++k) raw.backdrop.push_back(std::string(size_t(k * 3 % 80), char(0xB0)));
  }
  raw.info_lines = {"Info one", "Info two"};
  raw.output_level = output_level;
  raw.mark_limit = 7;
  return raw.Build();
}

Book MakeUnicodeBook(int output_level) {
  testing::RawBook raw;
  raw.layout = ImageLayout::kUnicode;
  raw.title = "Księga — 東京";
  for (int n = 1; n <= 250; ++n) {
    switch (n % 4) {
      case 0: raw.lines.push_back(""); break;
      case 1: raw.lines.push_back("Wiersz " + std::to_string(n) + " \x06żółw\x05 東京の夜 café"); break;
      case 2: raw.lines.push_back("\t語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語語 end"); break;
      default: raw.lines.push_back("find me here, Jagiełło " + std::to_string(n)); break;
    }
  }
  for (int k = 1; k <= 120; ++k) {
    raw.sections.push_back({(k % 3 == 2 ? "第" : "Rozdział ") + std::to_string(k) + std::string(size_t(k % 7) * 9, 'x'), 2 * k});
    raw.section_levels.push_back(1 + k % 3);
  }
  raw.banner_lines = {"Zażółć gęślą jaźń"};
  raw.info_lines = {"Info: " + std::string(80, 'i'), "情報"};
  raw.output_level = output_level;
  raw.mark_limit = 7;
  return raw.Build();
}

std::vector<Event> ParseEvents(const uint8_t* data, size_t size) {
  std::vector<Event> events;
  for (size_t i = 0; i < size; ++i) {
    Event e;
    if (data[i] == 0x00 && i + 1 < size) {
      const uint8_t b = data[++i];
      if (b == 0xFF) {
        if (i + 1 >= size) break;
        e.resize = true;
        e.rows = 4 + data[++i] % 57;
      } else if (b == 0xFE) {
        if (i + 3 >= size) break;
        const uint8_t k = data[++i];
        const int col = 1 + data[++i] % 100, row = 1 + data[++i] % 64;
        e.key = k % 3 == 2 ? MousePress(uint8_t(1 + (k / 3) % 3), col, row) : Wheel(k % 3 == 0, col, row);
      } else {
        e.key = WithMods(Named(KeyName(1 + b % 26)), uint8_t((b / 26) % 8));
      }
    } else {
      uint8_t c = data[i];
      if (c == 'X' || c == 'x' || c == '/') continue;
      if ((c == 'P' || c == 'p') && !g_printing_allowed) continue;
      if (c >= 0x80)
        e.key = Char(Cp437ToUnicode(c));
      else
        e.key = DecodeKey(std::string_view(reinterpret_cast<const char*>(&c), 1), false).key;
    }
    events.push_back(e);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::current_path(Scratch().path);
  g_printing_allowed = std::getenv("BINDERY_PRINTER") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static const Book kBooks[2][4] = {
      {MakeBook(true, 0), MakeBook(true, 1), MakeBook(true, 2), MakeBook(true, 3)},
      {MakeBook(false, 0), MakeBook(false, 1), MakeBook(false, 2), MakeBook(false, 3)}};
  static const int kRows[4] = {25, 43, 50, 24};
  static const Book kUnicodeBooks[4] = {MakeUnicodeBook(0), MakeUnicodeBook(1), MakeUnicodeBook(2),
                                        MakeUnicodeBook(3)};
  const uint8_t setup = data[0];
  const Book& book = (setup & 0x40) ? kUnicodeBooks[setup & 3] : kBooks[(setup >> 5) & 1][setup & 3];
  testing::TestReader tr(book, kRows[(setup >> 3) & 3], (setup & 4) == 0);
  Session& r = tr.r();
  r.startup.exe_path = Scratch().File("book");
  r.startup.config_path = Scratch().File("book.CFG");

  // Keys and resizes are all queued: a command reads the keys it needs from
  // the queue, as from a fast typist, and a resize reaches whatever view waits
  // for the next key.
  for (const Event& e : ParseEvents(data + 1, size - 1)) {
    if (e.resize)
      tr.backend->PushResize(e.rows);
    else
      tr.backend->Push(e.key);
  }
  try {
    ApplyStartupColours(r);
    DrawBars(r);
    Redraw(r);
    KeyLoop(r);
  } catch (const ScriptExhausted&) {
    // A command was still waiting for a key: the run ends there.
  } catch (const ProgramExit&) {
    // A confirmed quit.
  }
  return 0;
}
