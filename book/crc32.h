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

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are folded in at a time: a book's payload of megabytes is checked at
// every start.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

inline constexpr std::array<std::array<uint32_t, 256>, 8> kTables = MakeTables();

constexpr uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace crc32_detail

// The CRC of what crc covered followed by these bytes (crc 0 for none), as
// zlib's crc32() continues one.
constexpr uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  using crc32_detail::kTables;
  uint32_t c = crc ^ 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo = c ^ crc32_detail::Le32(data + i);
    const uint32_t hi = crc32_detail::Le32(data + i + 4);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^ kTables[4][lo >> 24] ^
        kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^ kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
  }
  for (; i < size; ++i) c = kTables[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

constexpr uint32_t Crc32(const uint8_t* data, size_t size) { return Crc32Update(0, data, size); }

}  // namespace bindery

#endif  // BINDERY_BOOK_CRC32_H_
