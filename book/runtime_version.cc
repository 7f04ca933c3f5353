/*
 * Searches a program's bytes for the first version note whose check word matches, and cuts a book
 * with a sound trailer down to its runtime before that search. After a failed check the search
 * goes on one byte further, so a damaged note hides no later one.
 */
#include "book/runtime_version.h"

#include <algorithm>
#include <cstring>

#include "book/payload.h"

namespace bindery {

std::optional<std::string> FindRuntimeVersion(const uint8_t* begin, const uint8_t* end) {
  const auto magic = reinterpret_cast<const uint8_t*>(kRuntimeVersionMagic.data());
  for (const uint8_t* at = begin;; ++at) {
    at = std::search(at, end, magic, magic + kRuntimeVersionMagic.size());
    // A failed search leaves `at` at `end`, so 0 bytes remain and this ends the loop.
    if (size_t(end - at) < kRuntimeVersionNoteSize) return std::nullopt;
    const uint8_t* check = at + 16 + kRuntimeVersionBytes;
    const uint32_t stored = uint32_t(check[0]) | uint32_t(check[1]) << 8 | uint32_t(check[2]) << 16 |
                            uint32_t(check[3]) << 24;
    if (Crc32(at, 16 + kRuntimeVersionBytes) == stored) {
      const char* text = reinterpret_cast<const char*>(at + 16);
      return std::string(text, strnlen(text, kRuntimeVersionBytes));
    }
  }
}

std::optional<std::string> BookRuntimeVersion(const std::vector<uint8_t>& book) {
  size_t runtime_end = size_t(TrailerEnd(book));
  if (runtime_end >= kTrailerSize) {
    const TrailerInfo trailer = ReadTrailer(book.data() + runtime_end - kTrailerSize, runtime_end - kTrailerSize);
    if (trailer.problem.empty()) runtime_end -= kTrailerSize + trailer.length;
  }
  return FindRuntimeVersion(book.data(), book.data() + runtime_end);
}

}  // namespace bindery
