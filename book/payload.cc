#include "book/payload.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "book/pe_file.h"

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
  if (info.layout != ImageLayout::kUnicode) {
    std::string problem = info.layout == ImageLayout::kLarge ? CheckLargeIndex(book) : "";
    if (problem.empty()) problem = CheckCp437Header(book);
    if (!problem.empty()) return Fail(name, "the book is damaged (" + problem + ")");
  }
  LoadResult r;
  r.book.emplace(std::move(book));
  return r;
}

bool IsTrailerTag(const uint8_t* p) {
  const std::string_view tag(reinterpret_cast<const char*>(p), kTrailerMagic.size());
  return tag == kTrailerMagic || tag == kLargeTrailerMagic || tag == kUnicodeTrailerMagic;
}

bool ReadFromMemory(void* source, uint64_t offset, size_t count, uint8_t* out) {
  const auto& file = *static_cast<const std::vector<uint8_t>*>(source);
  if (offset > file.size() || file.size() - offset < count) return false;
  std::memcpy(out, file.data() + offset, count);
  return true;
}

bool ReadFromStream(void* source, uint64_t offset, size_t count, uint8_t* out) {
  auto& in = *static_cast<std::ifstream*>(source);
  in.clear();
  in.seekg(std::streamoff(offset));
  in.read(reinterpret_cast<char*>(out), std::streamsize(count));
  return bool(in);
}

}  // namespace

uint64_t TrailerEnd(uint64_t file_size, ReadAt read, void* source) {
  if (file_size < kTrailerSize) return file_size;
  uint8_t tag[kTrailerSize];
  if (read(source, file_size - kTrailerSize, kTrailerSize, tag) && IsTrailerTag(tag)) return file_size;
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(file_size, kPeHeadBytes)));
  if (!read(source, 0, head.size(), head.data())) return file_size;
  const std::optional<uint64_t> signature = SignatureStart(head.data(), head.size(), file_size);
  if (!signature) return file_size;
  // The signer aligned the table to eight bytes with up to seven zeros; a
  // tag stands in front of exactly one count of them. (A shifted tag cannot
  // match: its eight letters are all different.)
  constexpr size_t kMostPadding = 7;
  uint8_t before[kTrailerSize + kMostPadding];
  const size_t have = size_t(std::min<uint64_t>(*signature, sizeof before));
  if (have < kTrailerSize || !read(source, *signature - have, have, before)) return file_size;
  for (size_t pad = 0; pad <= kMostPadding && kTrailerSize + pad <= have; ++pad) {
    if (pad > 0 && before[have - pad] != 0) break;
    if (IsTrailerTag(before + have - pad - kTrailerSize)) return *signature - pad;
  }
  return file_size;
}

uint64_t TrailerEnd(const std::vector<uint8_t>& file) {
  return TrailerEnd(file.size(), ReadFromMemory, const_cast<std::vector<uint8_t>*>(&file));
}

std::vector<uint8_t> WithoutSignature(std::vector<uint8_t> file) {
  const std::optional<uint64_t> signature =
      SignatureStart(file.data(), std::min(file.size(), kPeHeadBytes), file.size());
  if (!signature) return file;
  // A book bound after the signing ends the file itself: the table in front
  // of it is not what covers it, and the book stays whole.
  if (file.size() >= kTrailerSize && IsTrailerTag(file.data() + file.size() - kTrailerSize)) return file;
  const uint64_t end = TrailerEnd(file);
  file.resize(size_t(end < file.size() ? end : *signature));
  ClearSecurityDirectory(file);
  return file;
}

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

std::string CheckCp437Header(const Book& book) {
  const bool classic = book.layout() == ImageLayout::kClassic;
  const int stored = book.StoredLineCount();
  if (classic && stored > kMaxStoredLines) return "its header counts more lines than its index holds";
  if (book.LineCount() > stored) return "its header counts more book lines than it stores";
  if (stored - book.LineCount() != book.BackdropLineCount()) return "its backdrop lines do not add up";
  if (classic && book.SplitLine() > stored) return "its first block ends past its last line";
  if (book.SectionCount() > kMaxSectionNames || book.SectionStartCount() > kMaxSectionStarts ||
      book.InfoLineCount() > kMaxInfoLines || book.BannerLineCount() > kMaxBannerLines)
    return "its header counts more sections or info lines than a book may have";
  return "";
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
  const size_t end = size_t(TrailerEnd(file_bytes));
  if (end < kTrailerSize) return Fail(name, "no book is bound into this file");
  const uint8_t* trailer = file_bytes.data() + end - kTrailerSize;
  const TrailerInfo info = ReadTrailer(trailer, end - kTrailerSize);
  if (!info.problem.empty()) return Fail(name, info.problem);
  auto start = file_bytes.begin() + std::ptrdiff_t(end - kTrailerSize - info.length);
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
  const std::streamoff file_size = in.tellg();
  if (!in || file_size < 0) return Fail(path, "cannot read the file");
  const std::streamoff size = std::streamoff(TrailerEnd(uint64_t(file_size), ReadFromStream, &in));
  in.clear();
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
