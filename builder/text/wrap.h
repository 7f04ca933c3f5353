// Filling running text into lines of a given width.
//
// The text is book bytes (code page 437) with colour codes inside and '\n'
// where the author forced a line break. Every line that comes out is closed
// in itself: emphasis still open at its end is switched off there and on again
// at the start of the next line, because the reader starts each line in the
// normal colour and pads a line in whatever colour is in force at its end.
#ifndef BINDERY_BUILDER_TEXT_WRAP_H_
#define BINDERY_BUILDER_TEXT_WRAP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

// Runs of spaces collapse to one; a word longer than `width` is cut, except
// a web or mail address (it runs past the width, on a line of its own)
// unless cut_addresses is set, as a table's cell of fixed width needs.
// Returns at least one line (empty text gives one empty line).
std::vector<std::string> WrapText(std::string_view text, int width, bool cut_addresses = false);

// The longest start of s of at most `capacity` characters that ends at a
// word; cut anywhere only when that would leave less than a quarter. Titles,
// section names and information lines too long for their places are cut so.
std::string CutAtWord(std::string_view s, size_t capacity);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_WRAP_H_
