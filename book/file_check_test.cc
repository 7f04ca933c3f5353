#include "book/file_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "book/payload.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

constexpr size_t kRuntimeSize = 20000;
constexpr size_t kRecordAt = 7001;

// A runtime of filler bytes that carries a check record, as the reader's
// does somewhere among its data, then the payload and the trailer.
std::vector<uint8_t> UnsealedBook(const Book& book, std::vector<uint8_t> runtime = {}) {
  if (runtime.empty()) {
    runtime.resize(kRuntimeSize);
    for (size_t i = 0; i < runtime.size(); ++i) runtime[i] = uint8_t(i * 31 + 7);
  }
  const FileCheckRecord empty = MakeEmptyFileCheck();
  std::copy(empty.begin(), empty.end(), runtime.begin() + kRecordAt);
  const std::vector<uint8_t>& payload = book.Payload();
  runtime.insert(runtime.end(), payload.begin(), payload.end());
  const std::vector<uint8_t> trailer = MakeTrailer(payload, book.layout());
  runtime.insert(runtime.end(), trailer.begin(), trailer.end());
  return runtime;
}

std::vector<uint8_t> SealedBook(const Book& book) {
  std::vector<uint8_t> file = UnsealedBook(book);
  EXPECT_TRUE(SealBook(file));
  return file;
}

Book Classic() {
  testing::RawBook raw;
  raw.lines = testing::NumberedLines(300);
  return raw.Build();
}

Book Unicode() {
  testing::RawBook raw;
  raw.layout = ImageLayout::kUnicode;
  raw.lines = testing::NumberedLines(3000);
  return raw.Build();
}

// The record as the book's own runtime reads it: from the bytes of its file
// (the system maps them), with whatever damage they took.
FileCheckRecord RecordIn(const std::vector<uint8_t>& file) {
  FileCheckRecord r;
  std::copy_n(file.begin() + kRecordAt, kFileCheckSize, r.begin());
  return r;
}

TEST(FileCheck, SealedBookLoadsForItsRuntimeAndForOtherReaders) {
  for (const Book& book : {Classic(), Unicode()}) {
    const std::vector<uint8_t> file = SealedBook(book);
    FileCheck check;
    ASSERT_EQ(ReadFileCheck(RecordIn(file), check), FileCheckState::kFilled);
    EXPECT_EQ(check.record_at, kRecordAt);
    EXPECT_EQ(check.book_length, file.size());
    // The CRC is the plain CRC-32 of the file with the filled fields as zeros.
    std::vector<uint8_t> zeroed = file;
    std::fill_n(zeroed.begin() + kRecordAt + kFileCheckFieldsAt, kFileCheckSize - kFileCheckFieldsAt, uint8_t(0));
    EXPECT_EQ(check.crc, Crc32(zeroed.data(), zeroed.size()));

    const FileCheckRecord own = RecordIn(file);
    LoadResult r = LoadPayload(file, "book", &own);
    ASSERT_TRUE(r.book) << r.error;
    EXPECT_EQ(r.book->Payload(), book.Payload());
    EXPECT_TRUE(LoadPayload(file, "book").book);
  }
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>& file, size_t payload_at);
  std::string error;  // "damaged" alone: any "the book is damaged (...)"
  // What `bindery info` says, where it differs: without the record's magic
  // it finds no record and reads the book as one bound before the check
  // ("" for loads); the runtime has its own record and is not misled.
  const char* tool_error = nullptr;
};

// Each damage says what it is, both to the book's runtime (which reads its
// record from memory) and to `bindery info` (which finds it in the file),
// and loads nothing. A fault in the runtime's own code or data would
// otherwise be run.
TEST(FileCheck, EachDamageIsNamed) {
  const std::string kMismatch = "the book is damaged (checksum mismatch)";
  const std::vector<Damage> cases = {
      {"runtime byte before the record", [](std::vector<uint8_t>& f, size_t) { f[100] ^= 0x01; }, kMismatch},
      {"runtime byte after the record", [](std::vector<uint8_t>& f, size_t) { f[kRuntimeSize - 1] ^= 0x80; },
       kMismatch},
      {"the record's magic", [](std::vector<uint8_t>& f, size_t) { f[kRecordAt + 3] ^= 0x20; }, kMismatch, ""},
      {"the record's length field", [](std::vector<uint8_t>& f, size_t) { f[kRecordAt + 33] ^= 0x01; }, kMismatch},
      {"the record's CRC", [](std::vector<uint8_t>& f, size_t) { f[kRecordAt + 41] ^= 0x04; }, kMismatch},
      {"the payload's header", [](std::vector<uint8_t>& f, size_t at) { f[at + 2] ^= 0x01; }, kMismatch},
      {"a block", [](std::vector<uint8_t>& f, size_t at) { f[at + (f.size() - at) / 2] ^= 0x10; }, kMismatch},
      {"the trailer's length", [](std::vector<uint8_t>& f, size_t) { f[f.size() - 8] ^= 0x01; }, "damaged"},
      {"cut in the payload", [](std::vector<uint8_t>& f, size_t at) { f.resize(at + 100); },
       "the book is damaged (the file is cut short)"},
      {"cut by one byte", [](std::vector<uint8_t>& f, size_t) { f.pop_back(); },
       "the book is damaged (the file is cut short)"},
      {"padded", [](std::vector<uint8_t>& f, size_t) { f.insert(f.end(), 512, uint8_t('\n')); },
       "the book is damaged (bytes were added after its end)"},
      {"padded with one zero", [](std::vector<uint8_t>& f, size_t) { f.push_back(0); },
       "the book is damaged (bytes were added after its end)"},
  };
  for (const Book& book : {Classic(), Unicode()}) {
    const std::vector<uint8_t> sealed = SealedBook(book);
    const size_t payload_at = sealed.size() - kTrailerSize - book.Payload().size();
    for (const Damage& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<uint8_t> file = sealed;
      c.apply(file, payload_at);
      auto expect = [](const LoadResult& r, const std::string& error) {
        EXPECT_EQ(bool(r.book), error.empty());
        if (error == "damaged")
          EXPECT_TRUE(r.error.starts_with("book: the book is damaged (")) << r.error;
        else
          EXPECT_EQ(r.error, error.empty() ? "" : "book: " + error);
      };
      const FileCheckRecord own = RecordIn(file);
      expect(LoadPayload(file, "book", &own), c.error);
      expect(LoadPayload(file, "book"), c.tool_error ? c.tool_error : c.error);
    }
  }
}

// A book bound before books carried the check (its runtime's record, if it
// has one, left empty) is read on its payload's CRC, as it always was.
TEST(FileCheck, BookWithoutAFilledRecordReadsAsBefore) {
  const Book book = Classic();
  std::vector<uint8_t> unsealed = UnsealedBook(book);
  const FileCheckRecord empty = RecordIn(unsealed);
  EXPECT_TRUE(LoadPayload(unsealed, "book", &empty).book);
  EXPECT_TRUE(LoadPayload(unsealed, "book").book);
  // Without a record at all, damage to the part in front of the payload
  // cannot be seen.
  std::vector<uint8_t> old = unsealed;
  std::fill_n(old.begin() + kRecordAt, kFileCheckSize, uint8_t(0));
  old[100] ^= 0x01;
  EXPECT_TRUE(LoadPayload(old, "book").book);
  // The payload's own CRC still holds.
  old[old.size() - kTrailerSize - 10] ^= 0x01;
  EXPECT_EQ(LoadPayload(old, "book").error, "book: the book is damaged (checksum mismatch)");
  // A runtime without a book says so, as before.
  std::vector<uint8_t> bare(unsealed.begin(), unsealed.begin() + kRuntimeSize);
  EXPECT_EQ(LoadPayload(bare, "book", &empty).error, "book: no book is bound into this file");
}

// A Windows book signed after it was bound: the signer sets the header's
// checksum and the security directory and appends its table, none of which
// the check covers.
TEST(FileCheck, SignedWindowsBookStillChecks) {
  std::vector<uint8_t> pe(kRuntimeSize, 0xCC);
  std::fill(pe.begin(), pe.begin() + 0x200, uint8_t(0));
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3C] = 0x80;
  std::memcpy(&pe[0x80], "PE\0\0", 4);
  pe[0x80 + 20] = 240;  // the optional header's size
  pe[0x98] = 0x0B;      // PE32+
  pe[0x99] = 0x02;
  pe[0x98 + 108] = 16;  // data directories
  const Book book = Classic();
  std::vector<uint8_t> file = UnsealedBook(book, pe);
  ASSERT_TRUE(SealBook(file));
  const size_t book_size = file.size();
  while (file.size() % 8 != 0) file.push_back(0);
  const size_t table = file.size();
  file.insert(file.end(), 700, uint8_t(0x5A));
  const size_t entry = 0x98 + 112 + 4 * 8;
  for (int i = 0; i < 4; ++i) {
    file[entry + size_t(i)] = uint8_t(table >> (8 * i));
    file[entry + 4 + size_t(i)] = uint8_t((file.size() - table) >> (8 * i));
  }
  file[0x98 + 64] = 0x77;  // the checksum
  const FileCheckRecord own = RecordIn(file);
  LoadResult r = LoadPayload(file, "book.exe", &own);
  ASSERT_TRUE(r.book) << r.error;
  EXPECT_TRUE(LoadPayload(file, "book.exe").book);
  file[book_size / 2] ^= 0x01;
  EXPECT_EQ(LoadPayload(file, "book.exe", &own).error, "book.exe: the book is damaged (checksum mismatch)");
}

// The CRC with holes, taken in pieces at any cut, is the CRC of the bytes
// with the holes zeroed.
TEST(FileCheck, CrcWithHolesIsTheCrcOfTheZeroedBytes) {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 5);
  const std::vector<std::pair<uint64_t, size_t>> holes = {{990, 20}, {10, 4}, {500, 24}, {12, 8}};
  std::vector<uint8_t> zeroed = bytes;
  for (const auto& [at, length] : holes)
    for (size_t i = at; i < at + length && i < zeroed.size(); ++i) zeroed[i] = 0;
  const uint32_t expected = Crc32(zeroed.data(), zeroed.size());
  for (size_t cut : {size_t(0), size_t(11), size_t(13), size_t(510), size_t(995), size_t(1000)}) {
    uint32_t crc = Crc32WithHoles(0, bytes.data(), cut, 0, holes);
    crc = Crc32WithHoles(crc, bytes.data() + cut, bytes.size() - cut, cut, holes);
    EXPECT_EQ(crc, expected) << cut;
  }
}

TEST(FileCheck, CombinedCrcIsTheCrcOfBothStretches) {
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 101 + (i >> 7));
  for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(1234), size_t(4999), size_t(5000)}) {
    const uint32_t first = Crc32(bytes.data(), cut);
    const uint32_t second = Crc32(bytes.data() + cut, bytes.size() - cut);
    EXPECT_EQ(Crc32Combine(first, second, bytes.size() - cut), Crc32(bytes.data(), bytes.size())) << cut;
  }
}

// The bind tool fills in the first record; a search constant holding only
// the magic is passed over.
TEST(FileCheck, OnlyAWholeRecordIsFound) {
  std::vector<uint8_t> bytes(300, 0);
  std::memcpy(bytes.data() + 40, kFileCheckMagic.data(), kFileCheckMagic.size());
  EXPECT_EQ(FindFileCheck(bytes.data(), bytes.size()), std::nullopt);
  const FileCheckRecord empty = MakeEmptyFileCheck();
  std::copy(empty.begin(), empty.end(), bytes.begin() + 200);
  EXPECT_EQ(FindFileCheck(bytes.data(), bytes.size()), std::optional<size_t>(200));
  EXPECT_EQ(FindFileCheck(bytes.data(), 200 + kFileCheckSize - 1), std::nullopt);
  std::vector<uint8_t> none(500, 1);
  EXPECT_FALSE(SealBook(none));
}

}  // namespace
}  // namespace bindery
