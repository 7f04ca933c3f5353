// The mark every reader runtime carries: it tells a runtime from any other
// file, and names the machine the runtime runs on (its target), so that the
// bind step can refuse a wrong file and pick the runtime for a target.
//
// Layout, 44 bytes anywhere in the runtime's file: the 16 bytes
// "BINDERY-RUNTIME" and 0x01 (the mark's version), the target's name in 24
// bytes padded with NULs, and the CRC-32 of those 40 bytes as a 32-bit
// little-endian word. The check word matters: the bind tool itself holds the
// first 16 bytes (it searches for them), but never a whole valid mark.
#ifndef BINDERY_BOOK_RUNTIME_MARK_H_
#define BINDERY_BOOK_RUNTIME_MARK_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/crc32.h"

namespace bindery {

inline constexpr std::string_view kRuntimeMarkMagic{"BINDERY-RUNTIME\x01", 16};
inline constexpr size_t kRuntimeTargetBytes = 24;
inline constexpr size_t kRuntimeMarkSize = 16 + kRuntimeTargetBytes + 4;

// The machines a book can be bound for.
inline constexpr std::array<std::string_view, 4> kTargets = {"linux-x86_64", "linux-arm64", "linux-armhf",
                                                             "windows-x86_64"};

// The target of the program being compiled.
inline constexpr std::string_view kThisTarget =
#if defined(_WIN32) && defined(__x86_64__)
    "windows-x86_64";
#elif defined(__x86_64__)
    "linux-x86_64";
#elif defined(__aarch64__)
    "linux-arm64";
#elif defined(__arm__)
    "linux-armhf";
#else
#error "no target name for this machine"
#endif

bool IsKnownTarget(std::string_view name);

// True for a target whose programs are Windows executables: their file
// names end in ".exe", which is how Windows knows them for programs.
bool IsWindowsTarget(std::string_view target);

// The file name of the runtime for a target, as installed beside bindery:
// bindery-reader-TARGET, with ".exe" for a Windows target.
std::string RuntimeFileName(std::string_view target);

// The name a book for target is written under: the name asked for, with
// ".exe" added for a Windows target when it ends otherwise (in any case).
std::string BookFileName(const std::string& output, std::string_view target);

constexpr std::array<uint8_t, kRuntimeMarkSize> MakeRuntimeMark(std::string_view target) {
  std::array<uint8_t, kRuntimeMarkSize> mark{};
  for (size_t i = 0; i < kRuntimeMarkMagic.size(); ++i) mark[i] = uint8_t(kRuntimeMarkMagic[i]);
  for (size_t i = 0; i < target.size() && i < kRuntimeTargetBytes; ++i) mark[16 + i] = uint8_t(target[i]);
  const uint32_t check = Crc32(mark.data(), 16 + kRuntimeTargetBytes);
  for (size_t i = 0; i < 4; ++i) mark[16 + kRuntimeTargetBytes + i] = uint8_t(check >> (8 * i));
  return mark;
}

// The target named by the first valid mark in the bytes of a program, or
// nothing when the bytes carry none.
std::optional<std::string> FindRuntimeMark(const std::vector<uint8_t>& program);

}  // namespace bindery

#endif  // BINDERY_BOOK_RUNTIME_MARK_H_
