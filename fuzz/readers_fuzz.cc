// The manuscript readers on arbitrary text, and the bind step behind them: a
// reader either accepts the text or says why not, and an accepted manuscript
// that binds must decode back, line for line, to what the reader laid out.
// Every input is read twice: in code page 437 for the classic layout, and in
// UTF-8 for the Unicode one, whose lines must be valid, composed UTF-8 with
// their leads inside them, and come back from the payload as they were
// stored.
//
// Input: one option byte (bit 0 Markdown, bit 1 keep every line break, bits
// 2-4 the margin, bits 5-7 the wrap width), then the manuscript text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "book/decoder.h"
#include "book/payload.h"
#include "book/unicode_image.h"
#include "builder/image/image_writer.h"
#include "builder/image/unicode_writer.h"
#include "builder/readers/markdown/markdown_reader.h"
#include "builder/readers/plain/plain_text_reader.h"
#include "platform/cp437.h"
#include "unicode/normalize.h"
#include "unicode/utf8.h"

namespace {

using namespace bindery;

// What DecodeLine gives for a laid-out line, codes kept: the glyphs of its
// code page 437 bytes in UTF-8, the page break as kDecodedPageBreak, at most
// 255 characters.
std::string Expected(const ManuscriptLine& line) {
  std::vector<std::string> shown;  // a character each
  if (line.kind == ManuscriptLine::Kind::kText) {
    if (line.page_break) shown.emplace_back(1, char(kDecodedPageBreak));
    for (char c : line.text) {
      if (c == '\t') {
        for (int k = 0; k < 8; ++k) shown.emplace_back(" ");
      } else if (IsColourCode(uint8_t(c)) || uint8_t(c) == kFormFeed) {
        shown.emplace_back(1, c);
      } else {
        shown.push_back(Cp437ToUtf8(std::string(1, c)));
      }
    }
  } else {
    for (const RunCell& cell : line.run)
      for (int k = 0; k < cell.count; ++k) shown.push_back(cell.ch < 32 ? " " : Cp437ToUtf8(std::string(1, char(cell.ch))));
  }
  if (shown.size() > size_t(kMaxLineLength)) shown.resize(size_t(kMaxLineLength));
  std::string s;
  for (const std::string& c : shown) s += c;
  return s;
}

// Reads the text in one encoding; false when the reader refused it (having
// said why, or the run aborts).
bool ReadIn(BookEncoding encoding, uint8_t opt, const ManuscriptOptions& given, std::string_view text,
            Manuscript& manuscript) {
  ManuscriptOptions options = given;
  options.encoding = encoding;
  std::vector<Diagnostic> diagnostics;
  bool ok = (opt & 1) ? ReadMarkdown("fuzz.md", text, options, manuscript, diagnostics)
                      : ReadPlainText("fuzz.txt", text, options, manuscript, diagnostics);
  bool has_error = false;
  for (const Diagnostic& d : diagnostics) {
    if (!d.warning) has_error = true;
    if (d.Format().empty()) std::abort();
  }
  // A refusal always says why, and a success reports no error.
  if (ok == has_error) std::abort();
  return ok;
}

void CheckUnicode(const Manuscript& manuscript) {
  for (const ManuscriptLine& line : manuscript.lines) {
    if (line.kind != ManuscriptLine::Kind::kText) continue;
    if (!IsValidUtf8(line.text) || ToNfc(line.text) != line.text) std::abort();
    if (line.text.find_first_of("\r\n\x1D") != std::string::npos) std::abort();
    if (line.lead > line.text.size()) std::abort();
  }
  ImageResult image;
  std::vector<Diagnostic> diagnostics;
  if (!WriteUnicodeImage(manuscript, "fuzz", image, diagnostics)) return;
  std::string error;
  const std::optional<UnicodeImage> book = UnicodeImage::Parse(image.payload.data(), image.payload.size(), error);
  if (!book || book->LineCount() != manuscript.lines.size()) std::abort();
  for (size_t i = 0; i < manuscript.lines.size(); ++i)
    if (book->Line(image.payload.data(), uint32_t(i + 1)) != StoreUnicodeLine(manuscript.lines[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 20000) return 0;
  const uint8_t opt = data[0];
  ManuscriptOptions options;
  options.title = "Fuzz";
  options.sections_regex = "^#";
  options.keep_lines = (opt & 2) != 0;
  options.left_margin = (opt >> 2) & 7;
  options.width = (opt >> 5) == 0 ? 0 : 10 * (opt >> 5);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Manuscript unicode;
  if (ReadIn(BookEncoding::kUtf8, opt, options, text, unicode)) CheckUnicode(unicode);

  Manuscript manuscript;
  if (!ReadIn(BookEncoding::kCp437, opt, options, text, manuscript)) return 0;

  ImageResult image;
  std::vector<Diagnostic> diagnostics;
  if (!WriteImage(manuscript, "fuzz", image, diagnostics)) return 0;
  if (image.payload.size() != kPayloadSize) std::abort();

  std::vector<uint8_t> file = image.payload;
  std::vector<uint8_t> trailer = MakeTrailer(image.payload);
  file.insert(file.end(), trailer.begin(), trailer.end());
  LoadResult loaded = LoadPayload(file);
  if (!loaded.book) std::abort();
  const Book& book = *loaded.book;
  if (book.LineCount() != manuscript.lines.size()) std::abort();
  std::string decoded;
  for (size_t i = 0; i < manuscript.lines.size(); ++i) {
    DecodeLine(book, int(i + 1), true, decoded);
    if (decoded != Expected(manuscript.lines[i])) std::abort();
  }
  return 0;
}
