#include "book/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace bindery {
namespace {

using testing::TempDir;

// What the bind step appends to a runtime: payload, then trailer.
std::vector<uint8_t> BoundFile(const Book& book, const std::string& runtime = "#!runtime bytes\n") {
  std::vector<uint8_t> file(runtime.begin(), runtime.end());
  const std::vector<uint8_t>& payload = book.Payload();
  file.insert(file.end(), payload.begin(), payload.end());
  // The layout comes from the book itself, so the tag in the trailer always matches the payload.
  std::vector<uint8_t> trailer = MakeTrailer(payload, book.layout());
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

Book SampleBook() {
  testing::RawBook raw;
  raw.lines = testing::NumberedLines(40);
  raw.title = "Payload";
  return raw.Build();
}

// Overwrites four bytes in place, so they must already exist. In a bound file the length field
// lies 8 bytes before the end.
void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Crc32, MatchesTheZlibCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
  // Eight bytes at a time, and the bytes left over one by one, give what the
  // plain bitwise definition gives, for every length around the steps.
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
  for (size_t n = 0; n <= bytes.size(); n += (n < 40 ? 1 : 29)) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= bytes[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    EXPECT_EQ(Crc32(bytes.data(), n), c ^ 0xFFFFFFFFu) << n;
    EXPECT_EQ(Crc32Bytes(0, bytes.data(), n), c ^ 0xFFFFFFFFu) << n;
    EXPECT_EQ(Crc32Bytes(Crc32(bytes.data(), n / 3), bytes.data() + n / 3, n - n / 3), c ^ 0xFFFFFFFFu) << n;
  }
}

TEST(Payload, TrailerLayout) {
  std::vector<uint8_t> payload(kPayloadSize, 0x5A);
  std::vector<uint8_t> t = MakeTrailer(payload);
  ASSERT_EQ(t.size(), kTrailerSize);
  EXPECT_EQ(std::string(t.begin(), t.begin() + 8), "BINDBOOK");
  // 166880 is 0x00028BE0, stored low byte first.
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + 8, t.begin() + 12), (std::vector<uint8_t>{0xE0, 0x8B, 0x02, 0x00}));
  uint32_t crc = Crc32(payload.data(), payload.size());
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + 12, t.end()),
            (std::vector<uint8_t>{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}));
}

TEST(Payload, RoundTripFromBytesAndFile) {
  Book book = SampleBook();
  std::vector<uint8_t> file = BoundFile(book);
  LoadResult r = LoadPayload(file, "book");
  // Stops the test here on failure, because the lines below look into the book.
  ASSERT_TRUE(r.book) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.book->Payload(), book.Payload());
  EXPECT_EQ(r.book->BookTitle(), "Payload");

  TempDir dir;
  std::string path = dir.File("bound");
  testing::WriteFileBytes(path, std::string(file.begin(), file.end()));
  LoadResult from_file = LoadPayloadFromFile(path);
  ASSERT_TRUE(from_file.book) << from_file.error;
  EXPECT_EQ(from_file.book->Payload(), book.Payload());
}

TEST(Payload, PayloadRightAfterTheTrailerlessStartLoads) {
  // A file holding nothing but payload and trailer (no runtime in front).
  std::vector<uint8_t> file = BoundFile(SampleBook(), "");
  // The bytes before the trailer equal the payload length exactly, the smallest file that can
  // load.
  EXPECT_TRUE(LoadPayload(file).book);
}

struct BadFile {
  const char* name;
  // A plain function pointer, so the damage lambdas cannot capture anything.
  void (*damage)(std::vector<uint8_t>&);
  // Without the leading name, which differs between the two loaders and is added at the
  // comparison.
  std::string error;
};

TEST(Payload, NamesWhatIsWrong) {
  // The tag starts 16 bytes before the end, the length 8, and the last byte belongs to the
  // checksum. A wrong length is reported as such, not as a checksum mismatch, because it is
  // examined first. The "cut short" case keeps only the last 100 payload bytes and an intact
  // trailer.
  const std::vector<BadFile> cases = {
      {"no trailer", [](std::vector<uint8_t>& f) { f.resize(f.size() - kTrailerSize); },
       "no book is bound into this file"},
      {"bad magic", [](std::vector<uint8_t>& f) { f[f.size() - kTrailerSize] = 'b'; },
       "no book is bound into this file"},
      {"tiny file", [](std::vector<uint8_t>& f) { f.assign({'B', 'I', 'N', 'D'}); }, "no book is bound into this file"},
      {"empty file", [](std::vector<uint8_t>& f) { f.clear(); }, "no book is bound into this file"},
      {"wrong length", [](std::vector<uint8_t>& f) { PutLe32(f, f.size() - 8, uint32_t(kPayloadSize - 1)); },
       "the book is damaged (its length is 166879 bytes, not 166880)"},
      {"huge length", [](std::vector<uint8_t>& f) { PutLe32(f, f.size() - 8, 0xFFFFFFFFu); },
       "the book is damaged (its length is 4294967295 bytes, not 166880)"},
      {"cut short",
       [](std::vector<uint8_t>& f) { f.erase(f.begin(), f.begin() + std::ptrdiff_t(f.size() - kTrailerSize - 100)); },
       "the book is damaged (the file is cut short)"},
      {"flipped payload byte", [](std::vector<uint8_t>& f) { f[f.size() - kTrailerSize - 70000] ^= 0x01; },
       "the book is damaged (checksum mismatch)"},
      {"flipped first payload byte", [](std::vector<uint8_t>& f) { f[f.size() - kTrailerSize - kPayloadSize] ^= 0x80; },
       "the book is damaged (checksum mismatch)"},
      {"flipped checksum", [](std::vector<uint8_t>& f) { f[f.size() - 1] ^= 0x10; },
       "the book is damaged (checksum mismatch)"},
  };
  TempDir dir;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since the damage is done in place.
    std::vector<uint8_t> file = BoundFile(SampleBook());
    c.damage(file);
    LoadResult r = LoadPayload(file, "build/x");
    EXPECT_FALSE(r.book);
    EXPECT_EQ(r.error, "build/x: " + c.error);

    std::string path = dir.File("x");
    testing::WriteFileBytes(path, std::string(file.begin(), file.end()));
    LoadResult from_file = LoadPayloadFromFile(path);
    EXPECT_FALSE(from_file.book);
    EXPECT_EQ(from_file.error, path + ": " + c.error);
  }
}

Book LargeSample(int lines = 20000) {
  testing::RawBook raw;
  raw.lines = testing::NumberedLines(lines);
  raw.title = "Large";
  raw.layout = ImageLayout::kLarge;
  return raw.Build();
}

// The large layout loads through its own tag, with every line where its
// index says.
TEST(LargePayload, RoundTripsWithItsOwnTag) {
  const Book book = LargeSample();
  std::vector<uint8_t> file = BoundFile(book);
  EXPECT_EQ(std::string(file.end() - 16, file.end() - 8), "BINDLONG");
  TempDir dir;
  testing::WriteFileBytes(dir.File("bound"), std::string(file.begin(), file.end()));
  for (const LoadResult& r : {LoadPayload(file, "book"), LoadPayloadFromFile(dir.File("bound"))}) {
    ASSERT_TRUE(r.book) << r.error;
    EXPECT_EQ(r.book->layout(), ImageLayout::kLarge);
    EXPECT_EQ(r.book->Payload(), book.Payload());
    EXPECT_EQ(r.book->BookTitle(), "Large");
    ASSERT_EQ(r.book->StoredLineCount(), 20000);
    for (int n : {1, 16800, 16801, 20000}) {
      const LineBytes line = r.book->Line(n);
      // The range of a line includes its carriage return.
      EXPECT_EQ(std::string(line.begin, line.limit), "Line " + std::to_string(n) + "\r");
    }
    // The number after the last line gives an empty range.
    EXPECT_EQ(r.book->Line(20001).begin, r.book->Line(20001).limit);
  }
  // A bound book serves as a runtime: its payload goes whole, whatever its size.
  std::vector<uint8_t> twice = BoundFile(SampleBook(), std::string(file.begin(), file.end()));
  // Cutting off the outer payload and trailer leaves the first bound file as it was, so its own
  // trailer is at the end again and the large book loads.
  LoadResult inner =
      LoadPayload(std::vector<uint8_t>(twice.begin(), twice.end() - std::ptrdiff_t(kTrailerSize + kPayloadSize)));
  ASSERT_TRUE(inner.book) << inner.error;
  EXPECT_EQ(inner.book->layout(), ImageLayout::kLarge);
}

// A classic header whose counts do not fit together is "damaged" even when
// the checksum vouches for the bytes: a book made of them would read lines
// the index does not hold.
TEST(ClassicPayload, AHeaderThatDoesNotFitTogetherIsDamaged) {
  struct Case {
    const char* name;
    size_t at;
    uint16_t value;
    std::string problem;
  };
  const Case cases[] = {
      {"more lines than the index", hdr::kStoredLineCount, 16801, "its header counts more lines than its index holds"},
      {"more book lines than stored", hdr::kLineCount, 9000, "its header counts more book lines than it stores"},
      {"first block past the last line", hdr::kSplitLine, 9000, "its first block ends past its last line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book book = SampleBook();
    book.SetU16(c.at, c.value);
    std::vector<uint8_t> payload = book.Payload();
    std::vector<uint8_t> file = payload;
    const std::vector<uint8_t> trailer = MakeTrailer(payload, ImageLayout::kClassic);
    file.insert(file.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(LoadPayload(file, "x").error, "x: the book is damaged (" + c.problem + ")");
  }
}

// A classic line that has lost its carriage return reads no further than the
// longest stored line, not on to the end of its block.
TEST(ClassicPayload, ALineWithoutItsEndReadsNoFurtherThanALineCan) {
  Book book = SampleBook();
  std::fill(book.MutableBlock(1), book.MutableBlock(1) + kTextBlockSize, uint8_t('z'));
  const LineBytes line = book.Line(1);
  EXPECT_EQ(size_t(line.limit - line.begin), kMaxStoredLineBytes);
}

TEST(LargePayload, NamesWhatIsWrong) {
  // 37856 is the index base itself, 4 bytes less than the smallest length accepted.
  const std::vector<BadFile> cases = {
      {"too short for its header", [](std::vector<uint8_t>& f) { PutLe32(f, f.size() - 8, uint32_t(kLargeIndexBase)); },
       "the book is damaged (its length of 37856 bytes is not one a large book can have)"},
      {"longer than a large book", [](std::vector<uint8_t>& f) { PutLe32(f, f.size() - 8, 0xFFFFFFFFu); },
       "the book is damaged (its length of 4294967295 bytes is not one a large book can have)"},
      {"cut short", [](std::vector<uint8_t>& f) { f.erase(f.begin(), f.begin() + 1000); },
       "the book is damaged (the file is cut short)"},
      {"flipped text byte", [](std::vector<uint8_t>& f) { f[f.size() - kTrailerSize - 5] ^= 0x01; },
       "the book is damaged (checksum mismatch)"},
  };
  TempDir dir;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    // With no runtime in front, the 1000 bytes removed in the "cut short" case all come from the
    // payload.
    std::vector<uint8_t> file = BoundFile(LargeSample(), "");
    c.damage(file);
    EXPECT_EQ(LoadPayload(file, "x").error, "x: " + c.error);
    testing::WriteFileBytes(dir.File("x"), std::string(file.begin(), file.end()));
    EXPECT_EQ(LoadPayloadFromFile(dir.File("x")).error, dir.File("x") + ": " + c.error);
  }
}

// An index that does not describe its text is refused even when the
// checksum vouches for the bytes (a bind step gone wrong), and a book made
// of such bytes anyway reads every line within its text area.
TEST(LargePayload, IndexThatDoesNotFitTheTextIsRefused) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    std::string problem;
  };
  // Books of 100 lines: too small for an index of 65,280 more.
  const Case cases[] = {
      {"line count past the index", [](std::vector<uint8_t>& p) { p[hdr::kStoredLineCount + 1] = 0xFF; },
       "its line index is cut short"},
      {"entries out of order", [](std::vector<uint8_t>& p) { p[kLargeIndexBase + 4 * 5 + 1] = 0xFF; },
       "its line index points outside the text"},
      {"end short of the text",
       [](std::vector<uint8_t>& p) {
         const size_t end = kLargeIndexBase + 4 * 100;
         PutLe32(p, end, (p[end] | p[end + 1] << 8 | p[end + 2] << 16 | uint32_t(p[end + 3]) << 24) - 1);
       },
       "its line index does not end with the text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> payload = LargeSample(100).Payload();
    c.damage(payload);
    std::vector<uint8_t> file = payload;
    // Made after the damage, so the checksum matches and the loader gets as far as the index.
    std::vector<uint8_t> trailer = MakeTrailer(payload, ImageLayout::kLarge);
    file.insert(file.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(LoadPayload(file, "x").error, "x: the book is damaged (" + c.problem + ")");
    // Built directly, without the index check that LoadPayload makes.
    const Book book(payload, ImageLayout::kLarge);
    const uint8_t* text = book.LargeText();
    // Includes 0 and the number after the last line, both outside the book.
    for (int n = 0; n <= book.StoredLineCount() + 1; ++n) {
      const LineBytes line = book.Line(n);
      EXPECT_LE(text, line.begin);
      EXPECT_LE(line.begin, line.limit);
      EXPECT_LE(line.limit, text + book.LargeTextSize());
    }
  }
}

// The start of a 64-bit Windows program as far as the loader reads it: the
// DOS stub's "MZ" and its pointer to the PE header, the COFF header and the
// optional header with its sixteen data directories, the security directory
// empty.
std::vector<uint8_t> PeRuntime(size_t size) {
  std::vector<uint8_t> file(size, 0xCC);
  std::fill(file.begin(), file.begin() + 0x200, uint8_t(0));
  file[0] = 'M';
  file[1] = 'Z';
  PutLe32(file, 0x3C, 0x80);
  std::memcpy(&file[0x80], "PE\0\0", 4);
  file[0x80 + 20] = 240;  // the size of the optional header
  file[0x98] = 0x0B;      // PE32+
  file[0x99] = 0x02;
  PutLe32(file, 0x98 + 108, 16);
  return file;
}
constexpr size_t kSecurityEntry = 0x98 + 112 + 4 * 8;

// What a signer does to a file: zeros up to the next multiple of eight, the
// certificate table after them, and the security directory naming it.
std::vector<uint8_t> Signed(std::vector<uint8_t> file) {
  while (file.size() % 8 != 0) file.push_back(0);
  const size_t table = file.size();
  for (int i = 0; i < 1000; ++i) file.push_back(uint8_t(i * 7 + 1));
  PutLe32(file, kSecurityEntry, uint32_t(table));
  PutLe32(file, kSecurityEntry + 4, uint32_t(file.size() - table));
  return file;
}

TEST(SignedPayload, TrailerIsFoundInFrontOfTheCertificateTableWhateverThePadding) {
  const Book book = SampleBook();
  TempDir dir;
  // Runtimes of eight lengths in a row give every count of padding zeros.
  for (size_t extra = 0; extra < 8; ++extra) {
    SCOPED_TRACE(extra);
    std::vector<uint8_t> file(PeRuntime(4096 + extra));
    const std::vector<uint8_t>& payload = book.Payload();
    file.insert(file.end(), payload.begin(), payload.end());
    std::vector<uint8_t> trailer = MakeTrailer(payload, book.layout());
    file.insert(file.end(), trailer.begin(), trailer.end());
    const std::vector<uint8_t> unsigned_file = file;
    const std::vector<uint8_t> signed_file = Signed(file);
    ASSERT_NE(signed_file.size(), unsigned_file.size());

    EXPECT_EQ(TrailerEnd(signed_file), unsigned_file.size());
    LoadResult r = LoadPayload(signed_file, "book.exe");
    ASSERT_TRUE(r.book) << r.error;
    EXPECT_EQ(r.book->Payload(), payload);
    const std::string path = dir.File("book.exe");
    testing::WriteFileBytes(path, std::string(signed_file.begin(), signed_file.end()));
    LoadResult from_file = LoadPayloadFromFile(path);
    ASSERT_TRUE(from_file.book) << from_file.error;
    EXPECT_EQ(from_file.book->Payload(), payload);

    // Taking the signature off gives the file as it was bound.
    EXPECT_EQ(WithoutSignature(signed_file), unsigned_file);
    EXPECT_EQ(WithoutSignature(unsigned_file), unsigned_file);
  }
}

TEST(SignedPayload, OnlyACertificateTableThatEndsTheFileCounts) {
  std::vector<uint8_t> file = Signed(BoundFile(SampleBook(), std::string(4096, 'r')));
  // Not a PE file: the bytes at its end are all there is to read.
  EXPECT_EQ(LoadPayload(file, "x").error, "x: no book is bound into this file");
  const Book book = SampleBook();
  std::vector<uint8_t> pe(PeRuntime(4096));
  pe.insert(pe.end(), book.Payload().begin(), book.Payload().end());
  std::vector<uint8_t> trailer = MakeTrailer(book.Payload(), book.layout());
  pe.insert(pe.end(), trailer.begin(), trailer.end());
  std::vector<uint8_t> signed_pe = Signed(pe);
  ASSERT_TRUE(LoadPayload(signed_pe).book);
  // A table said to end short of the file, or past it, names nothing.
  for (int64_t off : {-1, +1}) {
    std::vector<uint8_t> wrong = signed_pe;
    PutLe32(wrong, kSecurityEntry + 4, uint32_t(int64_t(wrong.size() - (pe.size() + 7) / 8 * 8) + off));
    EXPECT_EQ(LoadPayload(wrong, "x").error, "x: no book is bound into this file") << off;
  }
  // A runtime signed before the bind keeps its table in front of the book,
  // which is then found at the end as ever.
  std::vector<uint8_t> runtime_signed = Signed(PeRuntime(4096));
  runtime_signed.insert(runtime_signed.end(), book.Payload().begin(), book.Payload().end());
  runtime_signed.insert(runtime_signed.end(), trailer.begin(), trailer.end());
  EXPECT_TRUE(LoadPayload(runtime_signed).book);
}

TEST(Payload, MissingFileIsAnError) {
  TempDir dir;
  LoadResult r = LoadPayloadFromFile(dir.File("absent"));
  EXPECT_FALSE(r.book);
  // The words in brackets are the system's own for the error that opening a missing file leaves in
  // errno.
  EXPECT_EQ(r.error, dir.File("absent") + ": cannot open the file (No such file or directory)");
}

}  // namespace
}  // namespace bindery
