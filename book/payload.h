// The payload appended to the reader runtime: the book image, the dictionary
// and a 16-byte trailer: an 8-byte tag that names the layout ("BINDBOOK"
// classic, "BINDLONG" large, "BINDUTF8" Unicode), the payload length and its
// CRC-32, both little-endian.
#ifndef BINDERY_BOOK_PAYLOAD_H_
#define BINDERY_BOOK_PAYLOAD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"
#include "book/crc32.h"
#include "book/file_check.h"

namespace bindery {

inline constexpr size_t kTrailerSize = 16;
inline constexpr std::string_view kTrailerMagic = "BINDBOOK";
inline constexpr std::string_view kLargeTrailerMagic = "BINDLONG";
inline constexpr std::string_view kUnicodeTrailerMagic = "BINDUTF8";
// The longest Unicode payload a loader takes (the trailer counts 32 bits).
inline constexpr uint64_t kMaxUnicodePayloadSize = 0xFFFFFFFFu;

// The trailer for a payload of the given layout.
std::vector<uint8_t> MakeTrailer(const std::vector<uint8_t>& payload, ImageLayout layout = ImageLayout::kClassic);

// What a trailer announces.
struct TrailerInfo {
  ImageLayout layout = ImageLayout::kClassic;
  uint32_t length = 0;   // of the payload in front of the trailer
  std::string problem;   // "" when the trailer is sound
};
// Reads the kTrailerSize bytes at `trailer`, found behind `bytes_before`
// bytes of file. A problem when the tag is neither layout's, the length is
// not one the layout can have, or the file has no room for it. The checksum
// is not looked at.
TrailerInfo ReadTrailer(const uint8_t* trailer, uint64_t bytes_before);
// What is wrong with the header of a classic or large payload (counts that
// do not fit together or exceed what the layout holds), or "".
std::string CheckCp437Header(const Book& book);
// What is wrong with a large payload's index (entries out of order, past the
// text area, or an end entry that is not the text area's end), or "".
std::string CheckLargeIndex(const Book& book);

// Where the trailer of a bound file ends: at the file's end, or, in a signed
// Windows book, in front of the certificate table and the zeros that align
// it (book/pe_file.h). The file's size when neither place holds a trailer's
// tag. `read` fills `out` with `count` bytes from `offset`, false when it
// cannot.
using ReadAt = bool (*)(void* source, uint64_t offset, size_t count, uint8_t* out);
uint64_t TrailerEnd(uint64_t file_size, ReadAt read, void* source);
// The same for a file in memory.
uint64_t TrailerEnd(const std::vector<uint8_t>& file);

// A bound file as it was before it was signed: the certificate table and
// its padding cut off, the security directory cleared. Any other file comes
// back unchanged.
std::vector<uint8_t> WithoutSignature(std::vector<uint8_t> file);

struct LoadResult {
  std::optional<Book> book;
  std::string error;  // one line naming the problem when book is empty
};

// Reads the book of a bound file of file_size bytes through read: its
// trailer and payload, and, when the file carries a filled check record
// (book/file_check.h), the whole file, which must then be as long as the
// record says and have its CRC. own_check is the record of the runtime that
// reads its own book, from its memory; without one the record is looked for
// in the part in front of the payload, and a book bound before books
// carried one is read on its payload's CRC alone. The error starts with
// `name`, so it can be printed as it is; it is "" only when the book loaded.
LoadResult LoadBook(uint64_t file_size, ReadAt read, void* source, const std::string& name,
                    const FileCheckRecord* own_check = nullptr);
// The same for the bytes of a file in memory, and for the file at path
// (read in pieces; its name starts the error).
LoadResult LoadPayload(const std::vector<uint8_t>& file_bytes, const std::string& name = "",
                       const FileCheckRecord* own_check = nullptr);
LoadResult LoadPayloadFromFile(const std::string& path, const FileCheckRecord* own_check = nullptr);

}  // namespace bindery

#endif  // BINDERY_BOOK_PAYLOAD_H_
