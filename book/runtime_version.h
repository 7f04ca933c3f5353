// The version a reader runtime was built as, carried in the runtime itself:
// a book is a copy of its runtime with the payload behind it, so the book
// names the version that made its reader without a byte of the payload
// changing (a payload is the same whichever version bound it).
//
// Layout, 68 bytes anywhere in the runtime's file: the 16 bytes
// "BINDERY-VERSION" and 0x01 (the note's own version), the version text in
// 48 bytes padded with NULs, and the CRC-32 of those 64 bytes as a 32-bit
// little-endian word, which tells the note from the bytes of a program that
// only searches for it.
#ifndef BINDERY_BOOK_RUNTIME_VERSION_H_
#define BINDERY_BOOK_RUNTIME_VERSION_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/crc32.h"

namespace bindery {

inline constexpr std::string_view kRuntimeVersionMagic{"BINDERY-VERSION\x01", 16};
inline constexpr size_t kRuntimeVersionBytes = 48;
inline constexpr size_t kRuntimeVersionNoteSize = 16 + kRuntimeVersionBytes + 4;

// The note for a version text; one longer than kRuntimeVersionBytes is cut
// there (the runtime checks at compile time that its own fits).
constexpr std::array<uint8_t, kRuntimeVersionNoteSize> MakeRuntimeVersionNote(std::string_view version) {
  version = version.substr(0, kRuntimeVersionBytes);
  std::array<uint8_t, kRuntimeVersionNoteSize> note{};
  for (size_t i = 0; i < kRuntimeVersionMagic.size(); ++i) note[i] = uint8_t(kRuntimeVersionMagic[i]);
  for (size_t i = 0; i < version.size(); ++i) note[16 + i] = uint8_t(version[i]);
  const uint32_t check = Crc32(note.data(), 16 + kRuntimeVersionBytes);
  for (size_t i = 0; i < 4; ++i) note[16 + kRuntimeVersionBytes + i] = uint8_t(check >> (8 * i));
  return note;
}

// The version in the first valid note among the bytes of a program, or
// nothing when they hold none (a runtime built before runtimes carried one).
std::optional<std::string> FindRuntimeVersion(const uint8_t* begin, const uint8_t* end);

// The version noted in the runtime part of a bound book's bytes (all of
// them when they end in no sound trailer), so that nothing in the payload
// can pass for a note.
std::optional<std::string> BookRuntimeVersion(const std::vector<uint8_t>& book);

}  // namespace bindery

#endif  // BINDERY_BOOK_RUNTIME_VERSION_H_
