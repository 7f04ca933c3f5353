// Books of every layout at the sizes where the reader's arithmetic is tested
// hardest: a classic book past four-digit line numbers, a large one well past
// what the classic layout holds, one of the most lines a large book can have,
// and a Unicode book past what 16 bits count and past five digits.
// A test that must hold whatever the layout takes one of these as its
// parameter:
//
//   INSTANTIATE_TEST_SUITE_P(BookSizes, MyTest, ::testing::ValuesIn(testing::kBookSizes),
//                            testing::BookSizeName);
#ifndef BINDERY_TESTS_BOOK_SIZES_H_
#define BINDERY_TESTS_BOOK_SIZES_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "book/book_image.h"
#include "tests/test_support.h"

namespace bindery::testing {

struct BookSize {
  ImageLayout layout;
  int lines;
};

// 12,000 "Line n" lines still fit the classic layout's two blocks.
inline constexpr BookSize kBookSizes[] = {
    {ImageLayout::kClassic, 12000},
    {ImageLayout::kLarge, 40000},
    {ImageLayout::kLarge, kMaxLargeStoredLines},
    {ImageLayout::kUnicode, 123456},
};

inline std::string LayoutTitle(ImageLayout layout) {
  return layout == ImageLayout::kClassic ? "Classic" : layout == ImageLayout::kLarge ? "Large" : "Unicode";
}

inline void PrintTo(const BookSize& size, std::ostream* os) {
  *os << LayoutTitle(size.layout) << ", " << size.lines << " lines";
}

inline std::string BookSizeName(const ::testing::TestParamInfo<BookSize>& info) {
  return LayoutTitle(info.param.layout) + std::to_string(info.param.lines);
}

// For a test whose parameter is the layout alone.
inline std::string LayoutName(const ::testing::TestParamInfo<ImageLayout>& info) { return LayoutTitle(info.param); }

// "Line 1" .. "Line n" in the given layout.
inline RawBook NumberedBook(const BookSize& size) {
  RawBook rb;
  rb.lines = NumberedLines(size.lines);
  rb.layout = size.layout;
  return rb;
}

}  // namespace bindery::testing

#endif  // BINDERY_TESTS_BOOK_SIZES_H_
