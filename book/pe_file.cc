#include "book/pe_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "unicode/utf8.h"

namespace bindery {

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Where the security directory's entry (file offset, size) lies in the
// header, when head is a PE file's start that has one.
std::optional<size_t> SecurityEntryAt(const uint8_t* head, size_t n) {
  if (n < 0x40 || head[0] != 'M' || head[1] != 'Z') return std::nullopt;
  const uint32_t pe = Le32(head + 0x3C);
  if (pe > n || n - pe < 24 || std::memcmp(head + pe, "PE\0\0", 4) != 0) return std::nullopt;
  const size_t optional_at = pe + 24;
  const size_t optional_size = Le16(head + pe + 20);
  if (optional_at + 2 > n) return std::nullopt;
  size_t count_at = 0;
  switch (Le16(head + optional_at)) {
    case 0x20B: count_at = optional_at + 108; break;  // PE32+, the 64-bit form
    case 0x10B: count_at = optional_at + 92; break;   // PE32
    default: return std::nullopt;
  }
  constexpr size_t kSecurityIndex = 4;
  const size_t entry = count_at + 4 + 8 * kSecurityIndex;
  if (entry + 8 > n || entry + 8 > optional_at + optional_size) return std::nullopt;
  if (Le32(head + count_at) <= kSecurityIndex) return std::nullopt;
  return entry;
}

// The title as the version resource keeps it: UTF-16, at most `room` units,
// a pair of surrogates never split.
std::u16string Utf16Title(std::string_view utf8, size_t room) {
  const std::u16string all = Utf16FromUtf8(utf8);
  std::u16string out;
  for (size_t i = 0; i < all.size();) {
    const size_t units = all[i] >= 0xD800 && all[i] < 0xDC00 ? 2 : 1;
    if (out.size() + units > room) break;
    // A control character has no place in a name.
    for (size_t k = 0; k < units; ++k) out.push_back(all[i + k] < 0x20 ? u' ' : all[i + k]);
    i += units;
  }
  return out;
}

// Writes the title into every String of the version resource whose key is
// `key`: the header (length, value length, type 1 for text) stands in front
// of the key, the value follows it at the next four-byte boundary and runs
// to the String's end.
bool StampString(std::vector<uint8_t>& file, std::u16string_view key, std::string_view title) {
  std::vector<uint8_t> pattern;
  for (char16_t u : key) {
    pattern.push_back(uint8_t(u));
    pattern.push_back(uint8_t(u >> 8));
  }
  pattern.push_back(0);
  pattern.push_back(0);
  bool stamped = false;
  for (auto at = file.begin();; ++at) {
    at = std::search(at, file.end(), pattern.begin(), pattern.end());
    if (at == file.end()) return stamped;
    const size_t key_at = size_t(at - file.begin());
    if (key_at < 6 || key_at % 2 != 0) continue;
    const size_t header = key_at - 6;
    const size_t length = Le16(&file[header]);
    if (Le16(&file[header + 4]) != 1 || header + length > file.size()) continue;
    const size_t value = (key_at + pattern.size() + 3) & ~size_t(3);
    if (value >= header + length) continue;
    const size_t units = (header + length - value) / 2;  // the terminating NUL included
    if (units < 2 || Le16(&file[header + 2]) != units) continue;
    const std::u16string text = Utf16Title(title, std::min(units - 1, kVersionTitleUnits));
    // The lengths stay as they are, and readers check them against the
    // value's NUL: spaces fill the room after the title, as they did after
    // the runtime's own name.
    for (size_t i = 0; i + 1 < units; ++i) PutLe16(&file[value + 2 * i], i < text.size() ? text[i] : u' ');
    PutLe16(&file[value + 2 * (units - 1)], 0);
    stamped = true;
  }
}

}  // namespace

std::optional<uint64_t> SignatureStart(const uint8_t* head, size_t head_size, uint64_t file_size) {
  const std::optional<size_t> entry = SecurityEntryAt(head, head_size);
  if (!entry) return std::nullopt;
  const uint64_t start = Le32(head + *entry);
  const uint64_t size = Le32(head + *entry + 4);
  if (start == 0 || size == 0 || start + size != file_size) return std::nullopt;
  return start;
}

std::optional<SigningFields> FindSigningFields(const uint8_t* head, size_t head_size) {
  const std::optional<size_t> entry = SecurityEntryAt(head, head_size);
  if (!entry) return std::nullopt;
  // The checksum stands 64 bytes into the optional header in both forms.
  return SigningFields{Le32(head + 0x3C) + 24 + 64, *entry};
}

void ClearSecurityDirectory(std::vector<uint8_t>& file) {
  const std::optional<SigningFields> fields = FindSigningFields(file.data(), std::min(file.size(), kPeHeadBytes));
  if (!fields) return;
  std::fill_n(file.begin() + std::ptrdiff_t(fields->security_entry_at), 8, uint8_t(0));
  // The signer also set the header's checksum, to the signed file's. It
  // would be wrong for any other bytes; 0 stands for none, and Windows
  // checks it only for drivers.
  std::fill_n(file.begin() + std::ptrdiff_t(fields->checksum_at), 4, uint8_t(0));
}

bool StampVersionTitle(std::vector<uint8_t>& runtime, std::string_view title) {
  if (!SecurityEntryAt(runtime.data(), std::min(runtime.size(), kPeHeadBytes))) return false;
  const bool description = StampString(runtime, u"FileDescription", title);
  const bool product = StampString(runtime, u"ProductName", title);
  return description || product;
}

}  // namespace bindery
