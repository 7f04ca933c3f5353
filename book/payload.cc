#include "book/payload.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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

LoadResult Verify(const std::string& name, std::vector<uint8_t> payload, const TrailerInfo& info,
                  const uint8_t* trailer) {
  if (Crc32(payload.data(), payload.size()) != GetLe32(trailer + 12))
    return Fail(name, "the book is damaged (checksum mismatch)");
  Book book(std::move(payload), info.layout);
  if (info.layout == ImageLayout::kUnicode && !book.UnicodeProblem().empty())
    return Fail(name, book.UnicodeProblem());
  if (info.layout == ImageLayout::kLarge) {
    const std::string problem = CheckLargeIndex(book);
    if (!problem.empty()) return Fail(name, "the book is damaged (" + problem + ")");
  }
  LoadResult r;
  r.book.emplace(std::move(book));
  return r;
}

}  // namespace

// The length is checked before anything is read on its word, so a damaged
// trailer cannot make the loader read or allocate wildly.
TrailerInfo ReadTrailer(const uint8_t* trailer, uint64_t bytes_before) {
  TrailerInfo info;
  const std::string_view tag(reinterpret_cast<const char*>(trailer), kTrailerMagic.size());
  info.length = GetLe32(trailer + 8);
  if (tag == kTrailerMagic) {
    info.layout = ImageLayout::kClassic;
    if (info.length != kPayloadSize)
      info.problem = "the book is damaged (its length is " + std::to_string(info.length) + " bytes, not " +
                     std::to_string(kPayloadSize) + ")";
  } else if (tag == kLargeTrailerMagic) {
    info.layout = ImageLayout::kLarge;
    if (info.length < kLargeIndexBase + 4 || info.length > kMaxLargePayloadSize)
      info.problem = "the book is damaged (its length of " + std::to_string(info.length) +
                     " bytes is not one a large book can have)";
  } else if (tag == kUnicodeTrailerMagic) {
    info.layout = ImageLayout::kUnicode;
    if (info.length < kUnicodeHeaderSize)
      info.problem = "the book is damaged (its length of " + std::to_string(info.length) +
                     " bytes is not one a Unicode book can have)";
  } else {
    info.problem = "no book is bound into this file";
    return info;
  }
  if (info.problem.empty() && bytes_before < info.length) info.problem = "the book is damaged (the file is cut short)";
  return info;
}

std::string CheckLargeIndex(const Book& book) {
  if (book.LargeIndexedLines() != book.StoredLineCount()) return "its line index is cut short";
  uint32_t previous = 0;
  for (int i = 0; i <= book.LargeIndexedLines(); ++i) {
    const uint32_t at = book.LargeIndexEntry(i);
    if (at < previous || at > book.LargeTextSize()) return "its line index points outside the text";
    previous = at;
  }
  if (previous != book.LargeTextSize()) return "its line index does not end with the text";
  return "";
}

std::vector<uint8_t> MakeTrailer(const std::vector<uint8_t>& payload, ImageLayout layout) {
  const std::string_view tag = layout == ImageLayout::kClassic ? kTrailerMagic
                               : layout == ImageLayout::kLarge ? kLargeTrailerMagic
                                                                : kUnicodeTrailerMagic;
  std::vector<uint8_t> t(tag.begin(), tag.end());
  PutLe32(t, uint32_t(payload.size()));
  PutLe32(t, Crc32(payload.data(), payload.size()));
  return t;
}

LoadResult LoadPayload(const std::vector<uint8_t>& file_bytes, const std::string& name) {
  if (file_bytes.size() < kTrailerSize) return Fail(name, "no book is bound into this file");
  const uint8_t* trailer = file_bytes.data() + file_bytes.size() - kTrailerSize;
  const TrailerInfo info = ReadTrailer(trailer, file_bytes.size() - kTrailerSize);
  if (!info.problem.empty()) return Fail(name, info.problem);
  auto start = file_bytes.end() - std::ptrdiff_t(kTrailerSize + info.length);
  return Verify(name, std::vector<uint8_t>(start, start + std::ptrdiff_t(info.length)), info, trailer);
}

// Reads only the trailer and the payload: the reader runtime in front of them
// may be large and is of no interest here.
LoadResult LoadPayloadFromFile(const std::string& path) {
  // Opened by its UTF-8 name as a path, which Windows takes in its wide form.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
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
  const TrailerInfo info = ReadTrailer(trailer, uint64_t(size) - kTrailerSize);
  if (!info.problem.empty()) return Fail(path, info.problem);

  std::vector<uint8_t> payload(info.length);
  in.seekg(size - std::streamoff(kTrailerSize + info.length));
  in.read(reinterpret_cast<char*>(payload.data()), std::streamsize(info.length));
  if (!in) return Fail(path, "cannot read the file");
  return Verify(path, std::move(payload), info, trailer);
}

}  // namespace bindery
