// The payload appended to the reader runtime: the book image, the dictionary
// and a 16-byte trailer ("BINDBOOK", the payload length and its CRC-32, both
// little-endian).
#ifndef BINDERY_BOOK_PAYLOAD_H_
#define BINDERY_BOOK_PAYLOAD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"
#include "book/crc32.h"

namespace bindery {

inline constexpr size_t kTrailerSize = 16;
inline constexpr std::string_view kTrailerMagic = "BINDBOOK";

// The trailer for a payload.
std::vector<uint8_t> MakeTrailer(const std::vector<uint8_t>& payload);
// What is wrong with the kTrailerSize bytes at `trailer`, found behind
// `bytes_before` bytes of file, or "" when they announce a payload of the
// right size that the file has room for. The checksum is not looked at.
std::string CheckTrailer(const uint8_t* trailer, uint64_t bytes_before);

struct LoadResult {
  std::optional<Book> book;
  std::string error;  // one line naming the problem when book is empty
};

// Reads the payload from the end of the bytes of a file, or of the file at
// path (only its tail is read). The error starts with `name` / the path, so
// it can be printed as it is; it is "" only when the book loaded.
LoadResult LoadPayload(const std::vector<uint8_t>& file_bytes, const std::string& name = "");
LoadResult LoadPayloadFromFile(const std::string& path);

}  // namespace bindery

#endif  // BINDERY_BOOK_PAYLOAD_H_
