#include "book/runtime_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/payload.h"

namespace bindery {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

template <size_t N>
std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& note) {
  return std::vector<uint8_t>(note.begin(), note.end());
}

std::optional<std::string> Find(const std::vector<uint8_t>& bytes) {
  return FindRuntimeVersion(bytes.data(), bytes.data() + bytes.size());
}

TEST(RuntimeVersionTest, FindsTheFirstSoundNoteAmongAProgramsBytes) {
  std::vector<uint8_t> program = Bytes("\x7f" "ELF code before the note");
  // The magic alone (as the tool that searches for it holds it), then a note
  // whose check word does not match, come before the sound one.
  Append(program, Bytes(std::string(kRuntimeVersionMagic)));
  std::vector<uint8_t> damaged = Bytes(MakeRuntimeVersionNote("9.9.9"));
  damaged[20] ^= 1;
  Append(program, damaged);
  Append(program, Bytes(MakeRuntimeVersionNote("0.1.0+42.g1a2b3c4.dirty")));
  Append(program, Bytes(MakeRuntimeVersionNote("0.0.1")));
  EXPECT_EQ(Find(program), "0.1.0+42.g1a2b3c4.dirty");

  EXPECT_EQ(Find(Bytes("a program from before runtimes carried a version")), std::nullopt);
  EXPECT_EQ(Find({}), std::nullopt);
  // A note cut short by the end of the file is no note.
  std::vector<uint8_t> cut = Bytes(MakeRuntimeVersionNote("0.1.0"));
  cut.pop_back();
  EXPECT_EQ(Find(cut), std::nullopt);
  // A text longer than the note holds is cut to it.
  EXPECT_EQ(Find(Bytes(MakeRuntimeVersionNote(std::string(60, '7')))), std::string(kRuntimeVersionBytes, '7'));
}

// In a bound book only the runtime in front of the payload is searched: a
// manuscript's text cannot pass for the version of the runtime.
TEST(RuntimeVersionTest, ABooksVersionIsItsRuntimesAlone) {
  std::vector<uint8_t> payload(kPayloadSize, ' ');
  const std::vector<uint8_t> fake = Bytes(MakeRuntimeVersionNote("6.6.6"));
  std::copy(fake.begin(), fake.end(), payload.begin() + 1000);
  const std::vector<uint8_t> trailer = MakeTrailer(payload, ImageLayout::kClassic);

  std::vector<uint8_t> old_book = Bytes("an old runtime");
  Append(old_book, payload);
  Append(old_book, trailer);
  EXPECT_EQ(BookRuntimeVersion(old_book), std::nullopt);

  std::vector<uint8_t> book = Bytes("a runtime ");
  Append(book, Bytes(MakeRuntimeVersionNote("0.2.0")));
  Append(book, payload);
  Append(book, trailer);
  EXPECT_EQ(BookRuntimeVersion(book), "0.2.0");
  // A runtime on its own, no book behind it, is searched whole.
  EXPECT_EQ(BookRuntimeVersion(std::vector<uint8_t>(book.begin(), book.begin() + 10 + kRuntimeVersionNoteSize)),
            "0.2.0");
}

}  // namespace
}  // namespace bindery
