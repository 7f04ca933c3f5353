// The check over a whole book file, the runtime part as well as the payload:
// the payload's own CRC in the trailer covers a tenth of a small book, and a
// flipped byte in the rest, the program itself, could make the reader
// crash instead of saying that the book is damaged.
//
// Every runtime carries a check record, 48 bytes: the 16 bytes
// "BINDERY-FILECRC" and 0x01 (the record's version), the CRC-32 of those 16
// bytes (so that a program that only searches for them never holds a whole
// record), 4 zero bytes, and then what the bind tool fills in once the book
// is written, zero in a runtime no book was bound to:
//   24  8  where the record starts in the file
//   32  8  the book's length: the file's, or up to the trailer's end in a
//          signed Windows book
//   40  4  the CRC-32 of those bytes, read with bytes 24 to 47 of the record
//          as zeros, and in a Windows book the header's checksum and the
//          security directory entry too (signing sets them)
//   44  4  the CRC-32 of bytes 24 to 43, so that a damaged record is told
//          from a book cut short or padded
// The record's fields are little-endian. A runtime reads its own record
// from its memory, where the loader mapped the file's bytes; other programs
// find it in the part of the file in front of the payload.
#ifndef BINDERY_BOOK_FILE_CHECK_H_
#define BINDERY_BOOK_FILE_CHECK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "book/crc32.h"

namespace bindery {

inline constexpr std::string_view kFileCheckMagic{"BINDERY-FILECRC\x01", 16};
inline constexpr size_t kFileCheckSize = 48;
// The bytes the bind tool fills in, and which the CRC reads as zeros.
inline constexpr size_t kFileCheckFieldsAt = 24;

using FileCheckRecord = std::array<uint8_t, kFileCheckSize>;

// The record as a runtime carries it, its fields empty.
constexpr FileCheckRecord MakeEmptyFileCheck() {
  FileCheckRecord r{};
  for (size_t i = 0; i < kFileCheckMagic.size(); ++i) r[i] = uint8_t(kFileCheckMagic[i]);
  const uint32_t check = Crc32(r.data(), kFileCheckMagic.size());
  for (size_t i = 0; i < 4; ++i) r[16 + i] = uint8_t(check >> (8 * i));
  return r;
}

// What a filled record says.
struct FileCheck {
  uint64_t record_at = 0;   // in the file
  uint64_t book_length = 0;
  uint32_t crc = 0;
};

// The fields of a record: nothing when they are empty (a runtime no book was
// bound to, or bound by a tool older than the record).
enum class FileCheckState { kEmpty, kFilled, kDamaged };
FileCheckState ReadFileCheck(const FileCheckRecord& record, FileCheck& out);

// Where the first record lies in bytes [0, size) of a program: a
// record's magic followed by its check word. Nothing when there is none (a
// book bound before books carried one).
std::optional<size_t> FindFileCheck(const uint8_t* bytes, size_t size);

// The stretches [offset, offset + length) that the CRC reads as zeros in
// a file of which head is the first bytes (up to kPeHeadBytes): the
// record's fields at record_at and, in a PE file, the fields signing sets.
std::vector<std::pair<uint64_t, size_t>> FileCheckHoles(const uint8_t* head, size_t head_size, uint64_t record_at);

// The CRC-32 of bytes that start at `offset` in the file, with the holes'
// bytes as zeros, continuing crc (0 to begin).
uint32_t Crc32WithHoles(uint32_t crc, const uint8_t* bytes, size_t size, uint64_t offset,
                        const std::vector<std::pair<uint64_t, size_t>>& holes);

// Fills in the record of a bound book (the whole file in memory, trailer
// included, not yet signed). False when it carries no record.
bool SealBook(std::vector<uint8_t>& book);

}  // namespace bindery

#endif  // BINDERY_BOOK_FILE_CHECK_H_
