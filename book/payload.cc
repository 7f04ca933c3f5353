#include "book/payload.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace bindery {

namespace {

uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

LoadResult Fail(const std::string& name, const std::string& problem) {
  LoadResult r;
  r.error = name.empty() ? problem : name + ": " + problem;
  return r;
}

LoadResult Verify(const std::string& name, std::vector<uint8_t> payload, const uint8_t* trailer) {
  if (Crc32(payload.data(), payload.size()) != GetLe32(trailer + 12))
    return Fail(name, "the book is damaged (checksum mismatch)");
  LoadResult r;
  r.book.emplace(std::move(payload));
  return r;
}

}  // namespace

// The length is checked before anything is read on its word, so a damaged
// trailer cannot make the loader read or allocate wildly.
std::string CheckTrailer(const uint8_t* trailer, uint64_t bytes_before) {
  if (std::memcmp(trailer, kTrailerMagic.data(), kTrailerMagic.size()) != 0)
    return "no book is bound into this file";
  uint32_t length = GetLe32(trailer + 8);
  if (length != kPayloadSize)
    return "the book is damaged (its length is " + std::to_string(length) + " bytes, not " +
           std::to_string(kPayloadSize) + ")";
  if (bytes_before < length) return "the book is damaged (the file is cut short)";
  return "";
}

std::vector<uint8_t> MakeTrailer(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> t(kTrailerMagic.begin(), kTrailerMagic.end());
  PutLe32(t, uint32_t(payload.size()));
  PutLe32(t, Crc32(payload.data(), payload.size()));
  return t;
}

LoadResult LoadPayload(const std::vector<uint8_t>& file_bytes, const std::string& name) {
  if (file_bytes.size() < kTrailerSize) return Fail(name, "no book is bound into this file");
  const uint8_t* trailer = file_bytes.data() + file_bytes.size() - kTrailerSize;
  std::string problem = CheckTrailer(trailer, file_bytes.size() - kTrailerSize);
  if (!problem.empty()) return Fail(name, problem);
  auto start = file_bytes.end() - std::ptrdiff_t(kTrailerSize + kPayloadSize);
  return Verify(name, std::vector<uint8_t>(start, start + std::ptrdiff_t(kPayloadSize)), trailer);
}

// Reads only the trailer and the payload: the reader runtime in front of them
// may be large and is of no interest here.
LoadResult LoadPayloadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    int err = errno;
    return Fail(path, std::string("cannot open the file") + (err ? std::string(" (") + std::strerror(err) + ")" : ""));
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (!in || size < 0) return Fail(path, "cannot read the file");
  if (size < std::streamoff(kTrailerSize)) return Fail(path, "no book is bound into this file");

  uint8_t trailer[kTrailerSize];
  in.seekg(size - std::streamoff(kTrailerSize));
  in.read(reinterpret_cast<char*>(trailer), kTrailerSize);
  if (!in) return Fail(path, "cannot read the file");
  std::string problem = CheckTrailer(trailer, uint64_t(size) - kTrailerSize);
  if (!problem.empty()) return Fail(path, problem);

  std::vector<uint8_t> payload(kPayloadSize);
  in.seekg(size - std::streamoff(kTrailerSize + kPayloadSize));
  in.read(reinterpret_cast<char*>(payload.data()), std::streamsize(kPayloadSize));
  if (!in) return Fail(path, "cannot read the file");
  return Verify(path, std::move(payload), trailer);
}

}  // namespace bindery
