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

// The same CRC at run time, through zlib's, which reads several words at a
// step and is about three times as fast: a book checks its whole file, the
// megabytes of its runtime and payload, at every start.
uint32_t Crc32Bytes(uint32_t crc, const uint8_t* data, size_t size);

namespace crc32_detail {

// The product of two polynomials modulo the CRC's, both in the reflected
// order the CRC keeps its bits in (bit 31 the lowest power).
constexpr uint32_t MultiplyModulo(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? 0xEDB88320u ^ (b >> 1) : b >> 1;
  }
  return product;
}

// x to the power 8 * bytes, modulo the CRC's polynomial: what a CRC is
// multiplied by to move it past that many bytes. Squaring gives x^(2^k).
constexpr uint32_t ShiftOfBytes(uint64_t bytes) {
  uint32_t result = 1u << 31;  // 1
  uint32_t power = 1u << 23;   // x^8, one byte
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1) result = MultiplyModulo(power, result);
    power = MultiplyModulo(power, power);
  }
  return result;
}

}  // namespace crc32_detail

// The CRC of two stretches one after the other, from the CRC of each and
// the second's length, without reading either again.
constexpr uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t second_size) {
  return crc32_detail::MultiplyModulo(crc32_detail::ShiftOfBytes(second_size), first) ^ second;
}

}  // namespace bindery

#endif  // BINDERY_BOOK_CRC32_H_
