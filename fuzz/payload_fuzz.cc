// The payload loader on arbitrary file contents, in both layouts: whatever
// the trailer says, it must answer with a book or a one-line error, never
// read outside the bytes it was given, and a book it accepts must decode
// every line within its own bytes.
//
// Input: one mode byte, then the bytes. Mode 0: the bytes are a whole file.
// Modes 1 and 2: the bytes are a classic or a large payload, and a sound
// trailer for them is appended, so that the fuzzer reaches past the checksum
// into the header and the line index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/decoder.h"
#include "book/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bindery;
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  std::vector<uint8_t> file(data + 1, data + size);
  if (mode != 0) {
    const ImageLayout layout = mode == 1 ? ImageLayout::kClassic : ImageLayout::kLarge;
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
    DecodeLine(book, n, false, text);
    if (text.size() > size_t(kMaxLineLength)) std::abort();
    if (book.layout() == ImageLayout::kLarge) {
      const LineBytes line = book.Line(n);
      const uint8_t* first = book.LargeText();
      if (line.begin < first || line.limit < line.begin || line.limit > first + book.LargeTextSize()) std::abort();
    }
  }
  return 0;
}
