/*
 * Seals a bound book with a checksum over the whole file and reads that seal back. SealBook finds
 * the record with FindFileCheck, asks FileCheckHoles which stretches count as zeros, runs
 * Crc32WithHoles over the file and writes the results into the record. ReadFileCheck only unpacks
 * the record; it compares nothing with the file. As the record lies within the bytes it covers, a
 * later CRC matches only if it is taken with the same holes.
 */
#include "book/file_check.h"

#include <algorithm>
#include <cstring>

#include "book/pe_file.h"

namespace bindery {

namespace {

constexpr size_t kFieldsCheckAt = 44;

uint64_t GetLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

FileCheckState ReadFileCheck(const FileCheckRecord& record, FileCheck& out) {
  const uint8_t* fields = record.data() + kFileCheckFieldsAt;
  // Tested before the check word, so that unfilled fields count as empty and not as damaged.
  if (std::all_of(fields, record.data() + kFileCheckSize, [](uint8_t b) { return b == 0; }))
    return FileCheckState::kEmpty;
  const uint32_t check = Crc32(fields, kFieldsCheckAt - kFileCheckFieldsAt);
  if (GetLe32(record.data() + kFieldsCheckAt) != check) return FileCheckState::kDamaged;
  out.record_at = GetLe64(record.data() + 24);
  out.book_length = GetLe64(record.data() + 32);
  out.crc = GetLe32(record.data() + 40);
  return FileCheckState::kFilled;
}

std::optional<size_t> FindFileCheck(const uint8_t* bytes, size_t size) {
  // The check word is worked out here, never stored beside the magic, so
  // that no program that searches for records holds one itself.
  const uint32_t check = Crc32(reinterpret_cast<const uint8_t*>(kFileCheckMagic.data()), kFileCheckMagic.size());
  const uint8_t* const end = bytes + size;
  for (const uint8_t* at = bytes; size_t(end - at) >= kFileCheckSize; ++at) {
    at = std::search(at, end, kFileCheckMagic.begin(), kFileCheckMagic.end(),
                     [](uint8_t a, char b) { return a == uint8_t(b); });
    // Also ends the loop when the magic is not found, since at is then end.
    if (size_t(end - at) < kFileCheckSize) break;
    if (GetLe32(at + 16) == check) return size_t(at - bytes);
  }
  return std::nullopt;
}

std::vector<std::pair<uint64_t, size_t>> FileCheckHoles(const uint8_t* head, size_t head_size, uint64_t record_at) {
  std::vector<std::pair<uint64_t, size_t>> holes = {{record_at + kFileCheckFieldsAt,
                                                     kFileCheckSize - kFileCheckFieldsAt}};
  // The clipping gives a caller with the whole file the same holes as one with only its head.
  if (const std::optional<SigningFields> pe = FindSigningFields(head, std::min(head_size, kPeHeadBytes))) {
    holes.emplace_back(pe->checksum_at, 4);
    holes.emplace_back(pe->security_entry_at, 8);
  }
  return holes;
}

uint32_t Crc32WithHoles(uint32_t crc, const uint8_t* bytes, size_t size, uint64_t offset,
                        const std::vector<std::pair<uint64_t, size_t>>& holes) {
  // Bounds a hole's length: at most 48 bytes of zeros can be taken from here.
  static constexpr uint8_t kZeros[kFileCheckSize] = {};
  uint64_t done = 0;  // of these bytes
  while (done < size) {
    // The first hole in what is left.
    const uint64_t from = offset + done;
    // With no hole left, the end of the piece stands in as an empty one, so the last pass takes
    // all remaining bytes.
    uint64_t hole_at = offset + size;
    size_t hole_size = 0;
    for (const auto& [at, length] : holes) {
      // Holes may come unsorted, overlap or begin in an earlier piece. With {10, 4} and {12, 8},
      // the first pass zeroes 10 to 13 and the next starts the second hole at 14, with 6 bytes
      // left.
      const uint64_t start = std::max(at, from);
      if (at + length <= from || start >= hole_at) continue;
      hole_at = start;
      hole_size = size_t(std::min<uint64_t>(at + length, offset + size) - start);
    }
    crc = Crc32Bytes(crc, bytes + done, size_t(hole_at - offset - done));
    crc = Crc32Bytes(crc, kZeros, hole_size);
    done = hole_at - offset + hole_size;
  }
  return crc;
}

bool SealBook(std::vector<uint8_t>& book) {
  // The payload behind the runtime cannot hold a record: its magic never
  // comes before the runtime's own.
  const std::optional<size_t> at = FindFileCheck(book.data(), book.size());
  if (!at) return false;
  uint8_t* const fields = book.data() + *at + kFileCheckFieldsAt;
  std::fill(fields, book.data() + *at + kFileCheckSize, uint8_t(0));
  const auto holes = FileCheckHoles(book.data(), book.size(), *at);
  const uint32_t crc = Crc32WithHoles(0, book.data(), book.size(), 0, holes);
  PutLe(fields, *at, 8);
  PutLe(fields + 8, book.size(), 8);
  PutLe(fields + 16, crc, 4);
  // Written last, because it covers the twenty bytes filled in just above.
  PutLe(fields + 20, Crc32(fields, kFieldsCheckAt - kFileCheckFieldsAt), 4);
  return true;
}

}  // namespace bindery
