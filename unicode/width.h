// Display width: the terminal columns a character takes, as terminals draw
// it. The bind tool counts with these figures and the reader draws with
// them, so a line that fits when bound fits on the screen.
#ifndef BINDERY_UNICODE_WIDTH_H_
#define BINDERY_UNICODE_WIDTH_H_

#include <string_view>

namespace bindery {

// The columns of one code point: 2 for East Asian Wide and Fullwidth, 0 for
// combining marks, format characters and the other invisible ones (zero-width
// space, variation selectors, the vowels and finals of conjoining Hangul), 1
// for the rest; unassigned code points take what their block will hold (2 in
// the CJK ideograph blocks and planes, else 1). -1 for the controls (C0, DEL,
// C1) and the line and paragraph separators, which have no width of their own.
int CodePointWidth(char32_t c);

// The columns of one grapheme cluster (grapheme.h): the width of its first
// character that has one, except that emoji sequences take 2 as terminals draw
// them: a character with U+FE0F (emoji presentation), a pair of regional
// indicators (a flag), an emoji with a skin-tone modifier, emoji joined by
// ZWJ. -1 when the cluster is a control; 1 for a byte that is not UTF-8 (it
// shows as U+FFFD).
int GraphemeWidth(std::string_view cluster);

// The columns of UTF-8 text: the sum over its clusters, controls counting
// nothing.
int TextWidth(std::string_view utf8);

}  // namespace bindery

#endif  // BINDERY_UNICODE_WIDTH_H_
