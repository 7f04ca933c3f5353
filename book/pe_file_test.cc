#include "book/pe_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace bindery {
namespace {

void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A PE header, then one String of a version resource as a resource compiler
// lays it out: length, value length, type 1, the key in UTF-16 with its NUL,
// zeros to a four-byte boundary, and a value of `room` units (its NUL
// included) holding the runtime's own text.
std::vector<uint8_t> RuntimeWithString(std::u16string_view key, size_t room) {
  std::vector<uint8_t> file(0x600, 0);
  file[0] = 'M';
  file[1] = 'Z';
  file[0x3C] = 0x80;
  std::memcpy(&file[0x80], "PE\0\0", 4);
  file[0x80 + 20] = 240;
  PutLe16(file, 0x98, 0x20B);
  file[0x98 + 108] = 16;
  const size_t header = 0x300;
  size_t at = header + 6;
  for (char16_t u : key) PutLe16(file, (at += 2) - 2, u);
  at += 2;
  at = (at + 3) & ~size_t(3);
  const std::u16string own = u"Bindery book reader";
  for (size_t i = 0; i < room; ++i) PutLe16(file, at + 2 * i, i < own.size() ? own[i] : (i + 1 < room ? u' ' : 0));
  PutLe16(file, header, uint16_t(at + 2 * room - header));
  PutLe16(file, header + 2, uint16_t(room));
  PutLe16(file, header + 4, 1);
  return file;
}

// The value of the String that RuntimeWithString made, without the spaces
// that fill its room; its lengths must be as they were, its NUL last.
std::u16string Value(const std::vector<uint8_t>& file, std::u16string_view key, size_t room) {
  const size_t header = 0x300;
  const size_t at = (header + 6 + 2 * (key.size() + 1) + 3) & ~size_t(3);
  EXPECT_EQ(size_t(file[header + 2] | file[header + 3] << 8), room);
  EXPECT_EQ(size_t(file[header] | file[header + 1] << 8), at + 2 * room - header);
  std::u16string out;
  for (size_t i = 0; i < room; ++i) out.push_back(char16_t(file[at + 2 * i] | file[at + 2 * i + 1] << 8));
  EXPECT_EQ(out.back(), u'\0');
  out.pop_back();
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

TEST(VersionTitle, TheTitleTakesTheDescriptionAndTheProductName) {
  struct Case {
    const char* title;
    std::u16string want;
  };
  const Case cases[] = {
      {"Alice in Wonderland", u"Alice in Wonderland"},
      {"Книга о книгах", u"Книга о книгах"},
      {"Notes \xF0\x9F\x93\x96", u"Notes \U0001F4D6"},  // beyond the BMP: a pair of surrogates
      {"bad \xFF byte", u"bad \uFFFD byte"},
      {"tab\there", u"tab here"},
      {"", u""},
  };
  for (std::u16string_view key : {std::u16string_view(u"FileDescription"), std::u16string_view(u"ProductName")}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.title);
      std::vector<uint8_t> file = RuntimeWithString(key, 128);
      const size_t size = file.size();
      ASSERT_TRUE(StampVersionTitle(file, c.title));
      EXPECT_EQ(file.size(), size);
      EXPECT_EQ(Value(file, key, 128), c.want);
    }
  }
}

TEST(VersionTitle, ALongTitleIsCutBetweenCharacters) {
  std::vector<uint8_t> file = RuntimeWithString(u"FileDescription", 10);
  ASSERT_TRUE(StampVersionTitle(file, "A very long title indeed"));
  EXPECT_EQ(Value(file, u"FileDescription", 10), u"A very lo");
  // Nine units of room: the ninth would be half of a pair, so it stays empty.
  file = RuntimeWithString(u"FileDescription", 10);
  ASSERT_TRUE(StampVersionTitle(file, "12345678\xF0\x9F\x93\x96"));
  EXPECT_EQ(Value(file, u"FileDescription", 10), u"12345678");
}

TEST(VersionTitle, FilesWithoutTheStringsAreLeftAlone) {
  std::vector<uint8_t> other = RuntimeWithString(u"CompanyName", 64);
  const std::vector<uint8_t> before = other;
  EXPECT_FALSE(StampVersionTitle(other, "Title"));
  EXPECT_EQ(other, before);
  // Not a PE file at all: an ELF runtime holding the same bytes.
  std::vector<uint8_t> elf = RuntimeWithString(u"FileDescription", 64);
  elf[0] = 0x7F;
  elf[1] = 'E';
  const std::vector<uint8_t> elf_before = elf;
  EXPECT_FALSE(StampVersionTitle(elf, "Title"));
  EXPECT_EQ(elf, elf_before);
}

TEST(SignatureStart, NamesOnlyATableThatEndsThePeFile) {
  std::vector<uint8_t> file = RuntimeWithString(u"FileDescription", 8);
  const size_t entry = 0x98 + 112 + 32;
  EXPECT_FALSE(SignatureStart(file.data(), file.size(), 0x700));  // unsigned: the directory is empty
  PutLe16(file, entry, 0x600);
  PutLe16(file, entry + 4, 0x100);
  EXPECT_EQ(SignatureStart(file.data(), file.size(), 0x700), 0x600u);
  EXPECT_FALSE(SignatureStart(file.data(), file.size(), 0x708));
  ClearSecurityDirectory(file);
  EXPECT_FALSE(SignatureStart(file.data(), file.size(), 0x700));
  // A PE32 header keeps its directories 16 bytes earlier.
  std::vector<uint8_t> pe32 = RuntimeWithString(u"FileDescription", 8);
  PutLe16(pe32, 0x98, 0x10B);
  pe32[0x98 + 92] = 16;
  PutLe16(pe32, 0x98 + 96 + 32, 0x600);
  PutLe16(pe32, 0x98 + 96 + 36, 0x100);
  EXPECT_EQ(SignatureStart(pe32.data(), pe32.size(), 0x700), 0x600u);
  // A header that says it has only four directories has no security one.
  pe32[0x98 + 92] = 4;
  EXPECT_FALSE(SignatureStart(pe32.data(), pe32.size(), 0x700));
}

}  // namespace
}  // namespace bindery
