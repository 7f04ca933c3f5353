// A book that fills the format: 16,800 stored lines of dictionary-compressed
// text in both text blocks, with colour codes, tabs, verbatim lines and run
// lines in realistic proportions. The same seed gives the same book, so
// figures from different runs compare.
#ifndef BINDERY_BENCH_CAPACITY_BOOK_H_
#define BINDERY_BENCH_CAPACITY_BOOK_H_

#include <string>

#include "book/book_image.h"

namespace bindery::bench {

// A word that occurs nowhere in the capacity book, so a search for it reads
// every line.
inline constexpr const char* kAbsentWord = "QUIXOTIC";
// A word the book holds once, on its last line.
inline constexpr const char* kLastLineWord = "ZEPHYR";

Book CapacityBook();

}  // namespace bindery::bench

#endif  // BINDERY_BENCH_CAPACITY_BOOK_H_
