// What laying out a text needs to know of the script a character belongs to.
#ifndef BINDERY_UNICODE_SCRIPTS_H_
#define BINDERY_UNICODE_SCRIPTS_H_

namespace bindery {

// Written right to left: Bidi_Class R or AL (Hebrew, Arabic, Syriac, Thaana,
// N'Ko, ...).
bool IsRightToLeft(char32_t c);

// A Hangul syllable or conjoining jamo. Korean separates its words with
// blanks, unlike the other scripts of wide characters, so a line end inside
// Korean text stands for a blank as it does in Latin text.
bool IsHangul(char32_t c);

}  // namespace bindery

#endif  // BINDERY_UNICODE_SCRIPTS_H_
