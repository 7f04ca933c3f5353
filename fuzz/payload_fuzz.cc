// The payload loader on arbitrary file contents, in every layout: whatever
// the trailer says, it must answer with a book or a one-line error, never
// read outside the bytes it was given, and a book it accepts must decode
// and draw every line within its own bytes.
//
// Input: one mode byte, then the bytes. Mode 0: the bytes are a whole file.
// Modes 1, 2 and 3: the bytes are a classic, a large or a Unicode payload,
// and a sound trailer for them is appended, so that the fuzzer reaches past
// the checksum into the header and the line index. Modes 4 and 5: a Unicode
// payload that WriteUnicodePayload made (a short book, and one long enough
// to carry a preset dictionary) is damaged as the bytes say, and given a
// sound trailer: two bytes of how much to cut from its end, then groups of
// four, a 24-bit offset into it (from its end when the top bit is set) and
// a byte to XOR there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "book/decoder.h"
#include "book/payload.h"
#include "book/unicode_image.h"
#include "tests/test_reader.h"
#include "viewer/render.h"

namespace {

using namespace bindery;

// A Unicode book with every kind of line, sections in levels, and every
// string the header points at.
UnicodeBook SampleBook(int paragraphs) {
  UnicodeBook b;
  b.title = "Pan Tadeusz — 東京";
  b.banner_lines = {"Księga pierwsza", "Gospodarstwo"};
  b.info_lines = {"Adam Mickiewicz", "1834"};
  auto run = [](char kind, std::string cells) { return std::string(1, kind) + cells; };
  for (int p = 0; p < paragraphs; ++p) {
    const uint32_t first = uint32_t(b.lines.size() + 1);
    b.sections.push_back({first, uint8_t(1 + p % 3), "Rozdział " + std::to_string(p + 1)});
    b.lines.push_back("T# Rozdział " + std::to_string(p + 1));
    b.lines.push_back("U\xE2\x94\x80");
    b.lines.push_back(std::string("P\x02") + "- Litwo! Ojczyzno moja! ty jesteś jak \x06zdrowie\x05;");
    b.lines.push_back(std::string("C\x02") + "  Ile cię trzeba \x10" "cenić\x11, ten tylko się dowie,");
    b.lines.push_back(std::string("J\x00", 2) + "東京都の\x1F夜は\x1E 長い\t終わり\x0C");
    std::string cells(1, char(0x1F));
    cells += "\xE2\x96\x88";
    AppendVarint(cells, 12);
    b.lines.push_back(run('R', cells));
    std::string plain = "\xE2\x95\x90";
    AppendVarint(plain, 300);
    b.lines.push_back(run('r', plain));
    b.lines.push_back(std::string("T\x1D") + "-C-[X:prog arg]Strona");
  }
  b.line_count = uint32_t(b.lines.size());
  b.lines.push_back("TBackdrop");
  return b;
}

const std::vector<uint8_t>& SamplePayload(bool long_book) {
  static const std::vector<uint8_t> kShort = [] {
    std::string error;
    return *WriteUnicodePayload(SampleBook(12), error);
  }();
  static const std::vector<uint8_t> kLong = [] {
    std::string error;
    return *WriteUnicodePayload(SampleBook(400), error);
  }();
  return long_book ? kLong : kShort;
}

// Damage as the input says: a cut, then XORs at offsets.
void Damage(std::vector<uint8_t>& payload, const uint8_t* data, size_t size) {
  if (size >= 2 && !payload.empty()) {
    const size_t cut = (size_t(data[0]) | size_t(data[1]) << 8) % payload.size();
    payload.resize(payload.size() - cut);
    data += 2;
    size -= 2;
  }
  for (; size >= 4 && !payload.empty(); data += 4, size -= 4) {
    const size_t raw = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2] & 0x7F) << 16;
    const size_t at = raw % payload.size();
    payload[(data[2] & 0x80) ? payload.size() - 1 - at : at] ^= data[3];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 6;
  std::vector<uint8_t> file;
  if (mode >= 4) {
    file = SamplePayload(mode == 5);
    Damage(file, data + 1, size - 1);
  } else {
    file.assign(data + 1, data + size);
  }
  if (mode != 0) {
    const ImageLayout layout = mode == 1   ? ImageLayout::kClassic
                               : mode == 2 ? ImageLayout::kLarge
                                           : ImageLayout::kUnicode;
    // A classic payload has one size; the fuzzer's bytes fill its start.
    if (layout == ImageLayout::kClassic) file.resize(kPayloadSize, 0);
    const std::vector<uint8_t> trailer = MakeTrailer(file, layout);
    file.insert(file.end(), trailer.begin(), trailer.end());
  }
  LoadResult r = LoadPayload(file, "fuzz");
  const bool ok = r.book.has_value();
  // Taking a signature off never adds bytes, and keeps a book that loaded.
  const std::vector<uint8_t> unsigned_file = WithoutSignature(file);
  if (unsigned_file.size() > file.size()) std::abort();
  if (ok && !LoadPayload(unsigned_file).book) std::abort();
  // Exactly one of a book and an error, and the error is one line.
  if (ok != r.error.empty()) std::abort();
  if (r.error.find('\n') != std::string::npos) std::abort();
  if (!ok) return 0;
  const Book& book = *r.book;
  if (book.layout() == ImageLayout::kClassic && book.Payload().size() != kPayloadSize) std::abort();
  std::string text;
  for (int n = 0; n <= book.StoredLineCount() + 1; ++n) {
    DecodeLine(book, n, n % 2 == 0, text);
    if (!book.IsUnicode() && text.size() > 4 * size_t(kMaxLineLength)) std::abort();
    // However damaged, a decoded line stays within what a line can say.
    if (book.IsUnicode() && text.size() > size_t(1) << 20) std::abort();
    if (book.layout() == ImageLayout::kLarge) {
      const LineBytes line = book.Line(n);
      const uint8_t* first = book.LargeText();
      if (line.begin < first || line.limit < line.begin || line.limit > first + book.LargeTextSize()) std::abort();
    }
  }
  if (!book.IsUnicode()) return 0;
  // A damaged Unicode book draws every line, the backdrop's too, at no
  // offset and shifted, and its strings and sections read within it.
  testing::TestReader reader(std::move(*r.book));
  Reader& view = reader.r();
  const Book& shown = view.book;
  view.draw_past_end = true;
  for (int n = 1; n <= shown.StoredLineCount(); ++n) {
    view.view.h_offset = uint8_t(n % 3 == 0 ? 17 : 0);
    RenderLine(view, n, 2 + n % 23);
  }
  std::string strings = shown.TitleText();
  for (int k = 1; k <= shown.BannerLineCount(); ++k) strings += shown.BannerText(k);
  for (int k = 1; k <= shown.InfoLineCount(); ++k) strings += shown.InfoText(k);
  for (int k = 1; k <= shown.SectionCount(); ++k)
    strings += shown.SectionText(k) + std::to_string(shown.SectionLevel(k) + shown.SectionStart(k));
  DrawBars(view);

  // The same book filled again for a narrow display: its lines walk and
  // draw as well, in order, and every section starts within them.
  const int width = 20 + int(data[size - 1] % 50);
  view.book.SetReflow(std::make_shared<const Reflow>(*shown.Unicode(), shown.Payload().data(), width), 4);
  const Reflow& f = *shown.Shown();
  for (int n = 1; n <= shown.StoredLineCount(); ++n) {
    DecodeLine(shown, n, n % 2 == 0, text);
    if (text.size() > size_t(1) << 20) std::abort();
    RenderLine(view, n, 2 + n % 23);
    if (n > 1 && n <= f.LineCount() && !(f.Start(n - 1) < f.Start(n))) std::abort();
  }
  for (int k = 1; k <= shown.SectionCount(); ++k)
    if (shown.SectionStart(k) < 1 || shown.SectionStart(k) > std::max(shown.LineCount(), 1)) std::abort();
  return 0;
}
