// Helpers for tests: a book assembled from raw stored lines (no compression,
// so a test states exactly the bytes it means), and a reader on the headless
// console.
#ifndef BINDERY_TESTS_TEST_SUPPORT_H_
#define BINDERY_TESTS_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "platform/console.h"
#include "platform/headless_backend.h"
#include "viewer/reader.h"

namespace bindery::testing {

struct RawBook {
  std::vector<std::string> lines;     // stored bytes of each book line, without the CR
  std::vector<std::string> backdrop;  // stored backdrop lines
  std::vector<std::pair<std::string, int>> sections;  // name, first line (1-based)
  std::string title = "Test Book";
  int left_margin = 8;
  int output_level = 2;
  int mark_limit = 15;
  int scheme = 0;
  int menu_style = 2;
  uint8_t page_break = 0x7E;
  bool dictionary_on = true;
  std::vector<std::string> dictionary;  // entry k for byte 127 + k; the rest get "?"
  std::vector<std::string> info_lines;
  std::vector<std::string> banner_lines;
  int split_line = 0;  // 0: fill the first block as far as it goes
  Book Build() const;
};

// n lines "Line 1" .. "Line n".
std::vector<std::string> NumberedLines(int n);

// A reader on a headless console of `rows` rows. Backend is the headless back
// end itself or a test's own kind of it (one that also notes what it showed,
// say), reached through `backend` with all its extras.
template <typename Backend = HeadlessBackend>
struct BasicTestReader {
  explicit BasicTestReader(Book book, int rows = 25, bool colour = true) {
    auto be = std::make_unique<Backend>(rows, colour);
    backend = be.get();
    console = std::make_unique<Console>(std::move(be));
    reader = std::make_unique<Reader>(std::move(book), *console);
    reader->view.screen_rows = uint8_t(rows);
  }
  Backend* backend;  // owned by the console
  std::unique_ptr<Console> console;
  std::unique_ptr<Reader> reader;
  Reader& r() { return *reader; }
  // The characters of screen row `row`, columns 1..80, as code page 437 bytes.
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= kScreenColumns; ++c) s.push_back(char(console->At(c, row).ch));
    return s;
  }
  uint8_t Attr(int col, int row) const { return console->At(col, row).attr; }
};
using TestReader = BasicTestReader<>;

// A directory under the system temporary directory, removed when destroyed.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
  std::string File(const std::string& name) const { return path + "/" + name; }
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_TEST_SUPPORT_H_
