/*
 * Finds the book appended to a reader program, checks it and loads it, and also writes trailers
 * and strips signatures. LoadBook does the loading for both memory and files, seeing the bytes
 * only through a ReadAt callback and its source pointer. Control runs from the end of the file
 * backwards: the check record says how long the file should be, TrailerEnd finds where the trailer
 * stops, ReadTrailer gives the payload's length and layout, and only then is the payload read and
 * handed to Verify. Failures come back through Fail as a one-line error with no book.
 */
#include "book/payload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "book/file_check.h"
#include "book/pe_file.h"
#include "unicode/utf8.h"

namespace bindery {

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The book member stays empty, which is how a caller tells failure from success. An empty name
// drops the prefix, colon included.
LoadResult Fail(const std::string& name, const std::string& problem) {
  LoadResult r;
  r.error = name.empty() ? problem : name + ": " + problem;
  return r;
}

// Last step of a load. The caller passes in the CRC it has already computed, so the payload is not
// read through again here; trailer must still point at the full 16 bytes.
LoadResult Verify(const std::string& name, std::vector<uint8_t> payload, uint32_t payload_crc, const TrailerInfo& info,
                  const uint8_t* trailer) {
  // Compared before the Book is built, so the layout checks below only see bytes that match their
  // trailer.
  if (payload_crc != GetLe32(trailer + 12)) return Fail(name, "the book is damaged (checksum mismatch)");
  Book book(std::move(payload), info.layout);
  if (info.layout == ImageLayout::kUnicode && !book.UnicodeProblem().empty())
    return Fail(name, book.UnicodeProblem());
  if (info.layout != ImageLayout::kUnicode) {
    // Only a large book has this index to check. The header check runs when the index is sound, so
    // the first problem found is the one reported.
    std::string problem = info.layout == ImageLayout::kLarge ? CheckLargeIndex(book) : "";
    if (problem.empty()) problem = CheckCp437Header(book);
    if (!problem.empty()) return Fail(name, "the book is damaged (" + problem + ")");
  }
  LoadResult r;
  r.book.emplace(std::move(book));
  return r;
}

// Needs eight readable bytes at p and looks at the tag alone; the length and CRC behind it are
// left to ReadTrailer and Verify.
bool IsTrailerTag(const uint8_t* p) {
  const std::string_view tag(reinterpret_cast<const char*>(p), kTrailerMagic.size());
  return tag == kTrailerMagic || tag == kLargeTrailerMagic || tag == kUnicodeTrailerMagic;
}

bool ReadFromMemory(void* source, uint64_t offset, size_t count, uint8_t* out) {
  const auto& file = *static_cast<const std::vector<uint8_t>*>(source);
  // The offset is compared first and then subtracted, because offset + count could wrap around.
  // With 100 bytes, offset 90 and count 20, the 10 bytes left are too few and nothing is copied.
  if (offset > file.size() || file.size() - offset < count) return false;
  std::memcpy(out, file.data() + offset, count);
  return true;
}

}  // namespace

// A failed read is treated like a missing tag: the result is file_size, and the caller's own
// reading of the trailer reports the problem.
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
  // Room for a trailer with the most padding behind it, 23 bytes. They are read once and the loop
  // tries each padding inside them.
  uint8_t before[kTrailerSize + kMostPadding];
  const size_t have = size_t(std::min<uint64_t>(*signature, sizeof before));
  if (have < kTrailerSize || !read(source, *signature - have, have, before)) return file_size;
  // With the table at 1000 and three zeros of padding, before holds bytes 977 to 999. At pad 3 the
  // tag is looked for at index 4, which is byte 981, and the result is 997, just past the
  // trailer's sixteen bytes.
  for (size_t pad = 0; pad <= kMostPadding && kTrailerSize + pad <= have; ++pad) {
    // Each step leaves one more byte behind the supposed trailer; once that byte is not zero it
    // cannot be padding, and larger values of pad are ruled out too.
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
  // TrailerEnd gives the full size when it finds no tag. The cut then falls at the start of the
  // table, and zeros in front of it stay.
  file.resize(size_t(end < file.size() ? end : *signature));
  ClearSecurityDirectory(file);
  return file;
}

// The length is checked before anything is read on its word, so a damaged
// trailer cannot make the loader read or allocate wildly.
TrailerInfo ReadTrailer(const uint8_t* trailer, uint64_t bytes_before) {
  TrailerInfo info;
  const std::string_view tag(reinterpret_cast<const char*>(trailer), kTrailerMagic.size());
  // Bytes 8 to 11 hold the length; the CRC in bytes 12 to 15 is left to Verify.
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
    // Only a lower bound is needed, since the 32-bit field cannot exceed kMaxUnicodePayloadSize.
    if (info.length < kUnicodeHeaderSize)
      info.problem = "the book is damaged (its length of " + std::to_string(info.length) +
                     " bytes is not one a Unicode book can have)";
  } else {
    info.problem = "no book is bound into this file";
    return info;
  }
  // LoadBook relies on this when it subtracts the length to find the payload: a length of 1000
  // with 600 bytes in front would wrap below zero.
  if (info.problem.empty() && bytes_before < info.length) info.problem = "the book is damaged (the file is cut short)";
  return info;
}

std::string CheckCp437Header(const Book& book) {
  const bool classic = book.layout() == ImageLayout::kClassic;
  const int stored = book.StoredLineCount();
  if (classic && stored > kMaxStoredLines) return "its header counts more lines than its index holds";
  if (book.LineCount() > stored) return "its header counts more book lines than it stores";
  // The stored lines are the book's lines plus the backdrop's: with 120 stored and 100 in the
  // book, the backdrop must count exactly 20.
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
  // Runs to the line count inclusive, because an end entry follows the last line's. Three lines
  // over 95 bytes of text could have 0, 40, 40, 95; equal neighbours are allowed and make an empty
  // line.
  for (int i = 0; i <= book.LargeIndexedLines(); ++i) {
    const uint32_t at = book.LargeIndexEntry(i);
    if (at < previous || at > book.LargeTextSize()) return "its line index points outside the text";
    previous = at;
  }
  if (previous != book.LargeTextSize()) return "its line index does not end with the text";
  return "";
}

// Writes the sixteen bytes in the order ReadTrailer and Verify read them: tag, length, CRC. The
// length is cut to 32 bits, so the payload must not be longer than that field can count.
std::vector<uint8_t> MakeTrailer(const std::vector<uint8_t>& payload, ImageLayout layout) {
  const std::string_view tag = layout == ImageLayout::kClassic ? kTrailerMagic
                               : layout == ImageLayout::kLarge ? kLargeTrailerMagic
                                                                : kUnicodeTrailerMagic;
  std::vector<uint8_t> t(tag.begin(), tag.end());
  PutLe32(t, uint32_t(payload.size()));
  PutLe32(t, Crc32(payload.data(), payload.size()));
  return t;
}

namespace {

// Reads a stretch of the file in pieces, so that a runtime part of
// megabytes is checked without being held, and gives the CRC of its bytes
// with the holes as zeros.
bool CrcOfStretch(ReadAt read, void* source, uint64_t from, uint64_t to,
                  const std::vector<std::pair<uint64_t, size_t>>& holes, uint32_t& crc) {
  constexpr size_t kPiece = 64 * 1024;
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(kPiece, to - from)));
  crc = 0;
  for (uint64_t at = from; at < to;) {
    const size_t n = size_t(std::min<uint64_t>(piece.size(), to - at));
    if (!read(source, at, n, piece.data())) return false;
    // The CRC carries on from piece to piece, and at is passed along because the holes are given
    // as positions in the file, not in the piece.
    crc = Crc32WithHoles(crc, piece.data(), n, at, holes);
    at += n;
  }
  return true;
}

// The first check record in the file, looked for in pieces that overlap by
// less than a record, so that one across two pieces is found too.
bool FindRecordInFile(uint64_t file_size, ReadAt read, void* source, FileCheckRecord& out) {
  constexpr size_t kPiece = 256 * 1024;
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(kPiece, file_size)));
  // A record that does not fit whole in this piece starts in its last kFileCheckSize - 1 bytes,
  // and the next piece begins with exactly those.
  for (uint64_t at = 0; at < file_size; at += kPiece - (kFileCheckSize - 1)) {
    const size_t n = size_t(std::min<uint64_t>(kPiece, file_size - at));
    if (!read(source, at, n, piece.data())) return false;
    if (const std::optional<size_t> i = FindFileCheck(piece.data(), n)) {
      std::copy_n(piece.begin() + std::ptrdiff_t(*i), kFileCheckSize, out.begin());
      return true;
    }
    // Without this the overlap would be read once more as a short last piece, too small to hold a
    // record.
    if (at + n == file_size) break;
  }
  return false;
}

}  // namespace

LoadResult LoadBook(uint64_t file_size, ReadAt read, void* source, const std::string& name,
                    const FileCheckRecord* own_check) {
  // A reader other than the book's own runtime finds the record in the file.
  FileCheckRecord found;
  const FileCheckRecord* record = own_check;
  if (!record && FindRecordInFile(file_size, read, source, found)) record = &found;
  FileCheck check;
  // Without a record the state is kEmpty, and the book is judged by its payload's CRC alone.
  const FileCheckState state = record ? ReadFileCheck(*record, check) : FileCheckState::kEmpty;
  if (state == FileCheckState::kDamaged) return Fail(name, "the book is damaged (checksum mismatch)");
  // A runtime that knows its book's length tells a book cut short or padded
  // from a file without a book, before it looks for the trailer.
  const uint64_t end = state == FileCheckState::kFilled && file_size == check.book_length
                           ? file_size
                           : TrailerEnd(file_size, read, source);
  // For a recorded length of 500000, a file of 499000 is cut short, and one of 500100 with no tag
  // found has bytes added. A signed file of 508000 passes if its trailer ends at 500000. Past this
  // block, end equals the recorded length.
  if (state == FileCheckState::kFilled) {
    if (file_size < check.book_length) return Fail(name, "the book is damaged (the file is cut short)");
    if (end > check.book_length) return Fail(name, "the book is damaged (bytes were added after its end)");
    if (end < check.book_length) return Fail(name, "the book is damaged (checksum mismatch)");
  }
  // Keeps the subtractions below from wrapping around.
  if (end < kTrailerSize) return Fail(name, "no book is bound into this file");
  uint8_t trailer[kTrailerSize];
  if (!read(source, end - kTrailerSize, kTrailerSize, trailer)) return Fail(name, "cannot read the file");
  const TrailerInfo info = ReadTrailer(trailer, end - kTrailerSize);
  if (!info.problem.empty()) return Fail(name, info.problem);
  const uint64_t payload_at = end - kTrailerSize - info.length;

  uint8_t head[kPeHeadBytes];
  // Stops at the payload, so that a short runtime part does not have book bytes taken for its
  // headers.
  const size_t head_size = size_t(std::min<uint64_t>(payload_at, sizeof head));
  if (!read(source, 0, head_size, head)) return Fail(name, "cannot read the file");
  std::vector<std::pair<uint64_t, size_t>> holes;
  uint32_t runtime_crc = 0;
  if (state == FileCheckState::kFilled) {
    holes = FileCheckHoles(head, head_size, check.record_at);
    if (!CrcOfStretch(read, source, 0, payload_at, holes, runtime_crc)) return Fail(name, "cannot read the file");
  }

  std::vector<uint8_t> payload(info.length);
  if (!read(source, payload_at, info.length, payload.data())) return Fail(name, "cannot read the file");
  const uint32_t payload_crc = Crc32Bytes(0, payload.data(), payload.size());
  if (state == FileCheckState::kFilled) {
    // The whole file's CRC from its three parts, so that the payload is
    // read through once.
    const uint32_t trailer_crc = Crc32WithHoles(0, trailer, kTrailerSize, end - kTrailerSize, holes);
    // Each length is that of the second part. With a runtime of 300000 bytes and a payload of
    // 200000, the inner call covers 500000 bytes and the outer one 500016.
    const uint32_t whole =
        Crc32Combine(Crc32Combine(runtime_crc, payload_crc, info.length), trailer_crc, kTrailerSize);
    if (whole != check.crc) return Fail(name, "the book is damaged (checksum mismatch)");
  }
  return Verify(name, std::move(payload), payload_crc, info, trailer);
}

LoadResult LoadPayload(const std::vector<uint8_t>& file_bytes, const std::string& name,
                       const FileCheckRecord* own_check) {
  // The cast only fits the callback's void pointer; ReadFromMemory takes it back as const and does
  // not write to it.
  return LoadBook(file_bytes.size(), ReadFromMemory, const_cast<std::vector<uint8_t>*>(&file_bytes), name,
                  own_check);
}

namespace {

// C's streams, not C++'s: the runtime carries no iostreams.
std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  // By its UTF-8 name in the wide form, which reaches every file.
  const std::u16string wide = Utf16FromUtf8(path);
  return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

// Takes 64-bit offsets on Windows, where the long of plain fseek has only 32 bits.
bool Seek(std::FILE* file, uint64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(file, int64_t(offset), whence) == 0;
#else
  return fseeko(file, off_t(offset), whence) == 0;
#endif
}

bool ReadFromFile(void* source, uint64_t offset, size_t count, uint8_t* out) {
  std::FILE* file = static_cast<std::FILE*>(source);
  // Seeks before each read, so reads may come in any order and the position left by sizing the
  // file does not matter. A short read counts as failure.
  return Seek(file, offset, SEEK_SET) && std::fread(out, 1, count, file) == count;
}

}  // namespace

LoadResult LoadPayloadFromFile(const std::string& path, const FileCheckRecord* own_check) {
  // Cleared so that an old code is not reported; if the open fails without setting one, the
  // message leaves out the reason.
  errno = 0;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    // Kept before the message is built, since the string work may change errno.
    const int err = errno;
    return Fail(path, std::string("cannot open the file") + (err ? std::string(" (") + std::strerror(err) + ")" : ""));
  }
#ifdef _WIN32
  const int64_t size = Seek(file, 0, SEEK_END) ? _ftelli64(file) : -1;
#else
  const int64_t size = Seek(file, 0, SEEK_END) ? int64_t(ftello(file)) : -1;
#endif
  LoadResult r = size < 0 ? Fail(path, "cannot read the file") : LoadBook(uint64_t(size), ReadFromFile, file, path, own_check);
  std::fclose(file);
  return r;
}

}  // namespace bindery
