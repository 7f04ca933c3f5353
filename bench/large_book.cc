#include "bench/large_book.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "bench/capacity_book.h"
#include "book/payload.h"
#include "builder/bind/bind.h"

namespace bindery::bench {

std::string CorpusDirectory() {
  const char* dir = std::getenv("BINDERY_BENCH_CORPUS");
  if (dir != nullptr && *dir != '\0') return dir;
  return std::string(BINDERY_SOURCE_DIR) + "/tests/data/corpus";
}

namespace {

// A novel as one kind of text: no BOM in front, no carriage return before a
// line end. The joined text would otherwise carry a BOM in its middle.
bool ReadNovel(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) return false;
  std::string s = bytes.str();
  if (s.starts_with("\xEF\xBB\xBF")) s.erase(0, 3);
  out.clear();
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return true;
}

}  // namespace

bool LargeBookText(std::string& text, std::string& error) { return CorpusNovelsText(kLargeTextBytes, text, error); }

bool CorpusNovelsText(size_t bytes, std::string& text, std::string& error) {
  static const char* const kNovels[] = {"alice", "christmas_carol", "time_machine"};
  std::vector<std::string> novels;
  for (const char* name : kNovels) {
    const std::string path = CorpusDirectory() + "/" + name + ".txt";
    if (!ReadNovel(path, novels.emplace_back())) {
      error = "cannot read " + path + " (set BINDERY_BENCH_CORPUS to the corpus folder)";
      return false;
    }
  }
  text.clear();
  for (int n = 1; text.size() <= bytes; ++n)
    text += "CHAPTER " + std::to_string(n) + "\n\n" + novels[size_t(n - 1) % 3] + "\n";
  // Cut as `head -c` and `sed '$d'` do: the last line of the first
  // `bytes` bytes goes, whole or not.
  text.resize(text.rfind('\n', bytes - 2) + 1);
  text += std::string("\nThe end: ") + kLastLineWord + "\n";
  return true;
}

const Book* LargeBook(std::string& error) {
  struct Made {
    std::optional<Book> book;
    std::string error;
  };
  static const Made made = [] {
    Made m;
    std::string text;
    if (!LargeBookText(text, m.error)) return m;
    ManuscriptOptions options;
    options.sections_regex = kLargeSections;
    ImageResult image;
    std::vector<Diagnostic> diagnostics;
    if (!BindText("large.txt", text, options, image, diagnostics)) {
      m.error = "the large book does not bind";
      return m;
    }
    if (image.layout != ImageLayout::kLarge) {
      m.error = "the large book was bound in the classic layout";
      return m;
    }
    // Through the reader's own loading, checksum and index checks included.
    std::vector<uint8_t> file = image.payload;
    const std::vector<uint8_t> trailer = MakeTrailer(image.payload, image.layout);
    file.insert(file.end(), trailer.begin(), trailer.end());
    LoadResult loaded = LoadPayload(file, "large book");
    if (!loaded.book) {
      m.error = loaded.error;
      return m;
    }
    m.book = std::move(loaded.book);
    return m;
  }();
  error = made.error;
  return made.book ? &*made.book : nullptr;
}

}  // namespace bindery::bench
