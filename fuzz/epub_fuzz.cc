// The EPUB reader on damaged books: whatever the archive and the documents
// in it hold, it must accept the book or say why not, and a book it accepts
// must bind or be refused with a message.
//
// Input: one mode byte, then the bytes. Mode bit 0 set: the bytes are the
// whole file. Otherwise they are cut at each 0xFF into the parts of a book
// that is sound around them: the body of a first and a second chapter, and,
// by mode bits 1 to 3, the package document, the nav document and the
// container in place of the sound ones; so the fuzzer spends its time in
// the XML and the book's structure, not in finding a zip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "builder/image/image_writer.h"
#include "builder/readers/epub/epub_reader.h"
#include "tests/epub_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bindery;
  if (size == 0 || size > 200000) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file;
  if (mode & 1) {
    file = std::string(rest);
  } else {
    std::vector<std::string> parts(1);
    for (char c : rest) {
      if (uint8_t(c) == 0xFF && parts.size() < 5)
        parts.emplace_back();
      else
        parts.back().push_back(c);
    }
    parts.resize(5);
    testing::EpubDraft draft;
    draft.chapters = {{"ch1.xhtml", "One", parts[0], {}}, {"ch2.xhtml", "Two", parts[1], {}}};
    std::vector<testing::ZipEntry> entries = testing::EpubEntries(draft);
    for (testing::ZipEntry& e : entries) {
      if ((mode & 2) && e.name == "OEBPS/content.opf") e.bytes = parts[2];
      if ((mode & 4) && e.name.find("nav") != std::string::npos) e.bytes = parts[3];
      if ((mode & 8) && e.name == "META-INF/container.xml") e.bytes = parts[4];
    }
    file = testing::MakeZip(entries);
  }
  ManuscriptOptions options;
  Manuscript manuscript;
  std::vector<Diagnostic> diagnostics;
  const bool read = ReadEpub("fuzz.epub", file, options, manuscript, diagnostics);
  bool error_said = false;
  for (const Diagnostic& d : diagnostics) error_said |= !d.warning;
  // Refused without a word, or accepted with an error, is a fault.
  if (read == error_said) std::abort();
  if (!read) return 0;
  ImageResult image;
  diagnostics.clear();
  const bool bound = WriteImage(manuscript, "fuzz.epub", image, diagnostics);
  error_said = false;
  for (const Diagnostic& d : diagnostics) error_said |= !d.warning;
  if (bound == error_said) std::abort();
  return 0;
}
