#include "book/payload.h"

#include <gtest/gtest.h>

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
  std::vector<uint8_t> trailer = MakeTrailer(payload);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

Book SampleBook() {
  testing::RawBook raw;
  raw.lines = testing::NumberedLines(40);
  raw.title = "Payload";
  return raw.Build();
}

void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(Crc32, MatchesTheZlibCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(Payload, TrailerLayout) {
  std::vector<uint8_t> payload(kPayloadSize, 0x5A);
  std::vector<uint8_t> t = MakeTrailer(payload);
  ASSERT_EQ(t.size(), kTrailerSize);
  EXPECT_EQ(std::string(t.begin(), t.begin() + 8), "BINDBOOK");
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + 8, t.begin() + 12), (std::vector<uint8_t>{0xE0, 0x8B, 0x02, 0x00}));
  uint32_t crc = Crc32(payload.data(), payload.size());
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + 12, t.end()),
            (std::vector<uint8_t>{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}));
}

TEST(Payload, RoundTripFromBytesAndFile) {
  Book book = SampleBook();
  std::vector<uint8_t> file = BoundFile(book);
  LoadResult r = LoadPayload(file, "book");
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
  EXPECT_TRUE(LoadPayload(file).book);
}

struct BadFile {
  const char* name;
  void (*damage)(std::vector<uint8_t>&);
  std::string error;
};

TEST(Payload, NamesWhatIsWrong) {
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

TEST(Payload, MissingFileIsAnError) {
  TempDir dir;
  LoadResult r = LoadPayloadFromFile(dir.File("absent"));
  EXPECT_FALSE(r.book);
  EXPECT_EQ(r.error, dir.File("absent") + ": cannot open the file (No such file or directory)");
}

}  // namespace
}  // namespace bindery
