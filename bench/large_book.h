// A book of about 3 MB in the large layout, made from the corpus novels the
// same way each time: alice, christmas_carol and time_machine in turn, each
// behind a "CHAPTER n" line, cut at a line end within 3,000,000 bytes, and a
// closing line with kLastLineWord of capacity_book.h (bench/large_text.sh writes the same text
// for the command-line measurements). Bound with sections at the chapter
// lines it is about 63,000 stored lines, four times what the classic layout
// holds.
//
// The corpus is BINDERY_BENCH_CORPUS when that is set, else the one in
// the repository (tests/data/corpus).
#ifndef BINDERY_BENCH_LARGE_BOOK_H_
#define BINDERY_BENCH_LARGE_BOOK_H_

#include <string>

#include "book/book_image.h"

namespace bindery::bench {

inline constexpr const char* kLargeSections = "^CHAPTER [0-9]+$";
inline constexpr size_t kLargeTextBytes = 3'000'000;

// The folder the novels are read from.
std::string CorpusDirectory();

// The manuscript; false with `error` set when a novel cannot be read.
bool LargeBookText(std::string& text, std::string& error);

// The same text of another length: the novels in turn behind their chapter
// lines, cut at a line end within `bytes`, and the closing line.
bool CorpusNovelsText(size_t bytes, std::string& text, std::string& error);

// The bound book, made once per process (the bind takes seconds) and shared
// by the cases; nullptr with `error` set when the corpus is missing or the
// book did not bind or load.
const Book* LargeBook(std::string& error);

}  // namespace bindery::bench

#endif  // BINDERY_BENCH_LARGE_BOOK_H_
