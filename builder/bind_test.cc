/*
 * Binds manuscripts and reads the results back to check that words, bytes and messages come out as
 * expected. The first tests work in memory: BindText makes an image whose payload is read through
 * Book and DecodeLine, and StripPayload gets a byte vector. The later ones run BuildBook on files
 * in a temporary directory. They share one request that a test alters between builds, so a path
 * changed for one check stays changed until it is set back.
 */
#include "builder/bind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "book/decoder.h"
#include "book/payload.h"
#include "builder/charset.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

// Splitting at whitespace makes the comparison ignore wrapping and indentation: "a b" and "a\n  b"
// both give {"a", "b"}.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Texts nobody here wrote: bound and read back, they keep every word in order.
class RealTextTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTextTest, BindsWithItsWordsInOrder) {
  std::string source = testing::ReadFileBytes(GetParam());
  // A missing file reads as empty, so a system without these texts skips the case instead of
  // failing it.
  if (source.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  std::string expected_text;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    std::string cp437;
    ConvertError e;
    // The expected words come from the converted line, since a character replaced by its plain
    // form would not match its source spelling.
    ASSERT_TRUE(Utf8LineToCp437(line, cp437, e)) << e.message;
    expected_text += cp437 + "\n";
  }

  ImageResult image;
  std::vector<Diagnostic> diags;
  ASSERT_TRUE(BindText(GetParam(), source, {}, image, diags)) << (diags.empty() ? "" : diags[0].Format());
  Book book(image.payload);
  std::string decoded;
  for (int n = 1; n <= book.LineCount(); ++n) decoded += DecodeLine(book, n, false) + "\n";
  EXPECT_EQ(Words(decoded), Words(expected_text));
  EXPECT_LT(image.stats.Ratio(), 0.7);
  EXPECT_EQ(image.stats.verbatim_lines, 0);
}

INSTANTIATE_TEST_SUITE_P(Licences, RealTextTest,
                         ::testing::Values("/usr/share/common-licenses/GPL-3",
                                           "/usr/share/common-licenses/Apache-2.0",
                                           "/usr/share/common-licenses/MPL-2.0"));

TEST(StripPayload, RemovesABoundBookFromTheRuntime) {
  std::vector<uint8_t> program = {'E', 'L', 'F', '!'};
  std::vector<uint8_t> payload(kPayloadSize, 0x42);
  std::vector<uint8_t> bound = program;
  bound.insert(bound.end(), payload.begin(), payload.end());
  std::vector<uint8_t> trailer = MakeTrailer(payload);
  bound.insert(bound.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(StripPayload(bound), program);
  // Damaged, the payload is still recognised by its trailer and removed.
  bound[10] ^= 0xFF;
  // Offset 10 lies inside the payload, as the program takes offsets 0 to 3, so the trailer itself
  // is still whole.
  EXPECT_EQ(StripPayload(bound), program);
  EXPECT_EQ(StripPayload(program), program);
}

class BuildBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(dir.File("runtime"), "#!runtime bytes\n");
    request.runtime = dir.File("runtime");
    request.output = dir.File("book");
    request.manuscript = dir.File("book.txt");
  }
  // Writes the manuscript and binds it, with messages emptied first so that checks see only this
  // attempt. It needs request.manuscript to be a path that can be written.
  bool Build(const std::string& manuscript) {
    testing::WriteFileBytes(request.manuscript, manuscript);
    messages.clear();
    return BuildBook(request, messages, summary);
  }
  testing::TempDir dir;
  BuildRequest request;
  std::string messages, summary;
};

TEST_F(BuildBookTest, WritesRuntimePayloadAndTrailer) {
  ASSERT_TRUE(Build("Hello, reader.\n")) << messages;
  std::string out = testing::ReadFileBytes(request.output);
  // 16 is the length of the runtime text written in SetUp.
  ASSERT_EQ(out.size(), 16 + kPayloadSize + kTrailerSize);
  EXPECT_EQ(out.substr(0, 16), "#!runtime bytes\n");
  LoadResult loaded = LoadPayloadFromFile(request.output);
  ASSERT_TRUE(loaded.book) << loaded.error;
  EXPECT_EQ(DecodeLine(*loaded.book, 1, false), "Hello, reader.");
  struct stat st;
  ASSERT_EQ(stat(request.output.c_str(), &st), 0);
  // The output is itself the reader program, so its owner must be able to run it.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_NE(summary.find("1 lines"), std::string::npos) << summary;

  // Rebinding with the bound book as the runtime replaces its book.
  request.runtime = request.output;
  request.output = dir.File("book2");
  ASSERT_TRUE(Build("Second edition.\n")) << messages;
  std::string second = testing::ReadFileBytes(request.output);
  // Had the old book stayed in the runtime, this file would be larger by kPayloadSize +
  // kTrailerSize.
  EXPECT_EQ(second.size(), out.size());
  EXPECT_EQ(DecodeLine(*LoadPayloadFromFile(request.output).book, 1, false), "Second edition.");
}

TEST_F(BuildBookTest, RefusedBuildLeavesOutputAsItWas) {
  testing::WriteFileBytes(request.output, "previous book");
  struct Case {
    std::string manuscript;
    std::string message;
  };
  std::string too_many_lines;
  // Even without counting the blank lines, this is one line over the 16,800 named in the message.
  for (int i = 0; i < 16801; ++i) too_many_lines += "line\n\n";
  for (const Case& c : {Case{"fine\n\xE2\x82\xAC\n", "book.txt:2:1: error: character U+20AC"},
                        Case{too_many_lines, "it holds at most 16,800"}, Case{"", "holds no text"}}) {
    EXPECT_FALSE(Build(c.manuscript));
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_NE(messages.find("nothing was written"), std::string::npos) << messages;
    EXPECT_EQ(testing::ReadFileBytes(request.output), "previous book");
  }
}

TEST_F(BuildBookTest, RefusesToOverwriteTheManuscriptOrUseAMissingRuntime) {
  request.output = request.manuscript;
  EXPECT_FALSE(Build("text"));
  // Build has just written "text" there, so finding it again shows that the refused build left the
  // manuscript alone.
  EXPECT_EQ(testing::ReadFileBytes(request.manuscript), "text");
  // Set back, so that the missing runtime is the only cause left.
  request.output = dir.File("book");
  request.runtime = dir.File("missing");
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("cannot read the reader program"), std::string::npos) << messages;
  EXPECT_NE(messages.find("(No such file or directory)"), std::string::npos) << messages;
  EXPECT_TRUE(testing::ReadFileBytes(request.output).empty());
}

// A file error names its cause, so the author knows what to change.
TEST_F(BuildBookTest, FileErrorsSayWhy) {
  request.output = dir.path;  // a directory of that name
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("cannot write " + dir.path + " (Is a directory)"), std::string::npos) << messages;
  request.output = dir.File("no-such-directory/book");
  EXPECT_FALSE(Build("text"));
  EXPECT_NE(messages.find("(No such file or directory)"), std::string::npos) << messages;
  request.output = dir.File("book");
  request.manuscript = dir.path;
  // BuildBook is called directly because Build would first write the manuscript to this path,
  // which is a directory; messages must then be cleared by hand.
  messages.clear();
  EXPECT_FALSE(BuildBook(request, messages, summary));
  EXPECT_NE(messages.find("cannot read the manuscript " + dir.path + " (Is a directory)"), std::string::npos)
      << messages;
}

}  // namespace
}  // namespace bindery
