// Filling running text into lines of a given width.
//
// The text is book text (builder/text/book_text.h) with colour codes inside
// and '\n' where the author forced a line break. Every line that comes out is
// closed in itself: emphasis still open at its end is switched off there and
// on again at the start of the next line, because the reader starts each line
// in the normal colour and pads a line in whatever colour is in force at its
// end.
//
// Code page 437 text breaks at blanks only. UTF-8 text breaks where the
// Unicode line-breaking rules (UAX #14, by libunibreak) allow: at blanks, after
// a hyphen, between two ideographs, never before closing punctuation or after
// opening punctuation, and never inside a grapheme cluster; it is measured in
// display columns, so that East Asian wide characters take two.
#ifndef BINDERY_BUILDER_TEXT_WRAP_H_
#define BINDERY_BUILDER_TEXT_WRAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/book_text.h"

namespace bindery {

// Runs of spaces collapse to one; a word longer than `width` is cut, except
// a web or mail address (it runs past the width, on a line of its own)
// unless cut_addresses is set, as a table's cell of fixed width needs.
// Returns at least one line (empty text gives one empty line).
std::vector<std::string> WrapText(std::string_view text, int width, BookEncoding encoding,
                                  bool cut_addresses = false);

// A line of filled UTF-8 prose, and how it follows the line before it.
struct FilledLine {
  enum class Joint : uint8_t {
    kStart,  // the first line, or the first after a forced line break
    kBlank,  // the break took the blank that stood there
    kNone,   // nothing stood at the break (after a hyphen, between ideographs, inside a long word)
  };
  std::string text;
  Joint joint = Joint::kStart;
};

// WrapText for UTF-8 with what a reader needs to fill the same text again at
// another width: how each line joins the one before, and with mark_breaks the
// break marks inside each line (kBreakHere where it may break though no
// blank stands there, kNoBreakAtBlank after a blank where it may not). The
// first line has first_width columns, the others width. A stretch no break
// divides that is wider than a line is cut at the line's width, or with
// cut_at only past that many columns (on a line of its own).
std::vector<FilledLine> FillUnicode(std::string_view text, int first_width, int width, bool mark_breaks,
                                    bool cut_addresses = false, int cut_at = 0);

// The widest stretch of the text that no line break may divide: a word, or
// in UTF-8 text one ideograph with the punctuation that clings to it.
int LongestUnbreakable(std::string_view text, BookEncoding encoding);

// The longest start of s of at most `capacity` columns that ends at a word;
// cut anywhere only when that would leave less than a quarter. Titles,
// section names and information lines too long for their places are cut so.
std::string CutAtWord(std::string_view s, size_t capacity, BookEncoding encoding);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_WRAP_H_
