// A reader on the headless console, for the tests of the reader's folders.
#ifndef BINDERY_TESTS_TEST_READER_H_
#define BINDERY_TESTS_TEST_READER_H_

#include <memory>
#include <string>

#include "app/session.h"
#include "book/book_image.h"
#include "platform/console.h"
#include "tests/headless_backend.h"
#include "unicode/cp437.h"
#include "tests/test_support.h"

namespace bindery::testing {

inline std::string CellsAsCp437(const Console& console, int row) {
  std::string s;
  for (int c = 1; c <= console.Columns(); ++c) {
    const Cell& cell = console.At(c, row);
    if (cell.width == 0) continue;
    const std::optional<uint8_t> b = cell.cluster == 0 ? UnicodeToCp437(cell.ch) : std::nullopt;
    s.push_back(b ? char(*b) : cell.ch == U' ' ? ' ' : '?');
  }
  return s;
}

// A reader on a headless console of `rows` rows, with the commands' state
// beside it as the key loop has it. Backend is the headless back end itself
// or a test's own kind of it (one that also notes what it showed, say),
// reached through `backend` with all its extras.
template <typename Backend = HeadlessBackend>
struct BasicTestReader {
  explicit BasicTestReader(Book book, int rows = 25, bool colour = true, int columns = kScreenColumns) {
    auto be = std::make_unique<Backend>(rows, colour, columns);
    backend = be.get();
    console = std::make_unique<Console>(std::move(be));
    reader = std::make_unique<Session>(std::move(book), *console);
    reader->view.screen_rows = uint8_t(rows);
  }
  Backend* backend;  // owned by the console
  std::unique_ptr<Console> console;
  std::unique_ptr<Session> reader;
  Session& r() { return *reader; }
  // The characters of screen row `row`, every column, as code page 437
  // bytes (a cell's character there, '?' where it has none, nothing for the
  // right half of a wide one), so that a test states a row as the classic
  // books store it.
  std::string Row(int row) const { return CellsAsCp437(*console, row); }
  // The same row in UTF-8.
  std::string RowText(int row) const {
    std::string s;
    for (int c = 1; c <= console->Columns(); ++c) AppendCellText(s, console->At(c, row));
    return s;
  }
  uint8_t Attr(int col, int row) const { return console->At(col, row).attr; }
};
using TestReader = BasicTestReader<>;

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_TEST_READER_H_
