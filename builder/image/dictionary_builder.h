// Choosing a book's dictionary: the 128 entries of 1 to 6 characters that
// save this book the most stored bytes under the optimal parse.
//
// The search starts from a large pool of frequent substrings, prunes it by
// re-parsing the text and keeping what the parse actually uses, and then
// improves the result by exchanging entries for candidates while that makes
// the book smaller (every exchange is checked by re-coding the lines it
// touches, so the result never gets worse). Single-character entries for
// characters 127 to 254 are weighed too: they let lines holding such a
// character be coded instead of stored verbatim.
//
// Every figure the search weighs is exact, and it is measured again only on
// the lines a change touched, so that the time grows in proportion to the
// text (see DictionaryCorpus).
//
// The result is deterministic for a given input (whatever the number of
// threads) and is ordered longest entry first; it always has exactly 128
// entries, padded when the text is small.
//
// The search costs nearly a second per megabyte of text it weighs, so a long
// book is weighed by a sample (DictionarySample): what a novel's lines need
// is in any 80 KB of them taken in short runs from all through it, and the
// entries chosen there pack the whole book within about half a percent of
// what a search of all of it finds (bench/README.md has the figures). Runs
// of 16 lines pack better than runs of 64 of the same size; a sample of
// 128 KB takes half as long again for a few tenths of a percent at most.
#ifndef BINDERY_BUILDER_IMAGE_DICTIONARY_BUILDER_H_
#define BINDERY_BUILDER_IMAGE_DICTIONARY_BUILDER_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "builder/image/line_coder.h"

namespace bindery {

struct DictionaryChoice {
  std::vector<std::string> entries;  // 128, longest first
  long estimated_body_bytes = 0;     // what the chosen entries code the bodies to
};

// lines: the plain lines of the book (lines with force_verbatim are ignored).
DictionaryChoice ChooseDictionary(const std::vector<PlainLineParts>& lines, uint8_t page_break_char);

// The bytes of text the search weighs at most, and the lines a sample takes
// at a time.
inline constexpr size_t kDictionarySampleBytes = 80 * 1024;
inline constexpr size_t kDictionarySampleRun = 16;

// The lines the search weighs, given each line's size in bytes (0 for one it
// cannot code): all of them when they come to at most `budget` bytes, else
// runs of kDictionarySampleRun consecutive lines taken at even steps through
// the book, about `budget` bytes of them. Ascending indexes; the same sizes
// always give the same sample.
std::vector<uint32_t> DictionarySample(std::span<const uint32_t> sizes, size_t budget = kDictionarySampleBytes);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_DICTIONARY_BUILDER_H_
