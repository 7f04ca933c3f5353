// CRC-32 with the reflected polynomial 0xEDB88320 (the one zlib and PNG use),
// so a bound book can be checked with everyday tools. It is constexpr so that
// marks built into a program at compile time can carry their own check.
#ifndef BINDERY_BOOK_CRC32_H_
#define BINDERY_BOOK_CRC32_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace bindery {

namespace crc32_detail {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace crc32_detail

constexpr uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = crc32_detail::kTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace bindery

#endif  // BINDERY_BOOK_CRC32_H_
