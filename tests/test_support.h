// Helpers for tests: a book assembled from raw stored lines (no compression,
// so a test states exactly the bytes it means), a scratch directory and whole
// files read and written. tests/test_reader.h adds a reader on the headless
// console.
#ifndef BINDERY_TESTS_TEST_SUPPORT_H_
#define BINDERY_TESTS_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "book/book_image.h"
#include "book/unicode_image.h"

namespace bindery::testing {

struct RawBook {
  std::vector<std::string> lines;     // stored bytes of each book line, without the CR
  std::vector<std::string> backdrop;  // stored backdrop lines
  std::vector<std::pair<std::string, int>> sections;  // name, first line (1-based)
  std::vector<int> section_levels;  // a Unicode book's: section k's level (1 where none is given)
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
  // kLarge: the lines in a large layout's text area (split_line unused).
  // kUnicode: a Unicode book, the lines its UTF-8 text; each stored as fixed
  // text, or as it is (kind byte first) with unicode_stored set.
  ImageLayout layout = ImageLayout::kClassic;
  bool unicode_stored = false;
  // kUnicode: the book's links (bytes counted from the kind byte).
  std::vector<UnicodeLink> links;
  Book Build() const;

 private:
  Book FillHeader(Book& book, int total) const;
  Book BuildUnicode() const;
};

// Line n of a code page 437 book decoded, then spelt as such a book stores
// text: DecodeLine's UTF-8 back in code page 437 bytes (every character of
// such a book has one), the page break as the book's page-break character,
// so a test compares it with the text it bound.
std::string DecodedCp437(const Book& book, int n, bool keep_codes);

// n lines "Line 1" .. "Line n".
std::vector<std::string> NumberedLines(int n);


// A directory under the system temporary directory, removed when destroyed.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
  std::string File(const std::string& name) const { return path + "/" + name; }
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A file the tests read from the repository's tests/data folder, such as
// "corpus/alice.txt" (the three public-domain novels) or a Markdown fixture.
std::string TestDataPath(const std::string& name);
// Its bytes ("" when it cannot be read: the caller fails, since the data is
// part of the repository).
std::string ReadTestData(const std::string& name);

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_TEST_SUPPORT_H_
