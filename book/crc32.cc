#include "book/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace bindery {

uint32_t Crc32Bytes(uint32_t crc, const uint8_t* data, size_t size) {
  // zlib counts in unsigned int, so a longer stretch goes in pieces.
  constexpr size_t kMostAtOnce = size_t(1) << 30;
  uLong c = crc;
  while (size > 0) {
    const size_t n = std::min(size, kMostAtOnce);
    c = crc32(c, data, uInt(n));
    data += n;
    size -= n;
  }
  return uint32_t(c);
}

}  // namespace bindery
