// The payload loader on arbitrary file contents: whatever the trailer says,
// it must answer with a book or a one-line error, and never read outside the
// bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "book/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  bindery::LoadResult r = bindery::LoadPayload(file, "fuzz");
  bool ok = r.book.has_value();
  // Exactly one of a book and an error, and the error is one line.
  if (ok != r.error.empty()) std::abort();
  if (r.error.find('\n') != std::string::npos) std::abort();
  if (ok && r.book->layout() == bindery::ImageLayout::kClassic && r.book->Payload().size() != bindery::kPayloadSize)
    std::abort();
  return 0;
}
