/*
 * Works out file names for runtimes and bound books from a target's name, and finds a runtime's
 * target by searching its bytes for a mark with a matching check word.
 */
#include "book/runtime_mark.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bindery {

bool IsKnownTarget(std::string_view name) {
  return std::find(kTargets.begin(), kTargets.end(), name) != kTargets.end();
}

bool IsWindowsTarget(std::string_view target) { return target.substr(0, 8) == "windows-"; }

std::string RuntimeFileName(std::string_view target) {
  return "bindery-reader-" + std::string(target) + (IsWindowsTarget(target) ? ".exe" : "");
}

std::string BookFileName(const std::string& output, std::string_view target) {
  // An empty name stays empty instead of becoming ".exe".
  if (!IsWindowsTarget(target) || output.empty()) return output;
  if (output.size() >= 4) {
    std::string ending = output.substr(output.size() - 4);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only the copy was lowered, so "Book.EXE" is returned as it was given.
    if (ending == ".exe") return output;
  }
  return output + ".exe";
}

std::optional<std::string> FindRuntimeMark(const std::vector<uint8_t>& program) {
  const auto magic_begin = reinterpret_cast<const uint8_t*>(kRuntimeMarkMagic.data());
  const auto magic_end = magic_begin + kRuntimeMarkMagic.size();
  auto at = program.begin();
  for (;;) {
    at = std::search(at, program.end(), magic_begin, magic_end);
    // A failed search returns the end, which leaves 0 bytes, so this covers both a missing mark
    // and one cut off.
    if (size_t(program.end() - at) < kRuntimeMarkSize) return std::nullopt;
    const uint8_t* mark = &*at;
    const uint8_t* check = mark + 16 + kRuntimeTargetBytes;
    const uint32_t stored = uint32_t(check[0]) | uint32_t(check[1]) << 8 | uint32_t(check[2]) << 16 |
                            uint32_t(check[3]) << 24;
    if (Crc32(mark, 16 + kRuntimeTargetBytes) == stored) {
      const char* name = reinterpret_cast<const char*>(mark + 16);
      // A name that fills all 24 bytes has no NUL after it.
      return std::string(name, strnlen(name, kRuntimeTargetBytes));
    }
    ++at;
  }
}

}  // namespace bindery
