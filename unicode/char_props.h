// The per-character record of the generated tables, and the values its
// fields take. Only the library's own sources (and the table generator, which
// writes these records) include this: callers ask width.h, grapheme.h and the
// other headers.
#ifndef BINDERY_UNICODE_CHAR_PROPS_H_
#define BINDERY_UNICODE_CHAR_PROPS_H_

#include <cstdint>

namespace bindery::ucd {

// Grapheme_Cluster_Break values of UAX #29.
enum GraphemeBreak : uint8_t {
  kGbOther,
  kGbCR,
  kGbLF,
  kGbControl,
  kGbExtend,
  kGbZWJ,
  kGbRegionalIndicator,
  kGbPrepend,
  kGbSpacingMark,
  kGbL,
  kGbV,
  kGbT,
  kGbLV,
  kGbLVT,
};

enum CharFlag : uint16_t {
  kExtendedPictographic = 1 << 0,
  kEmoji = 1 << 1,
  kEmojiPresentation = 1 << 2,
  kEmojiModifier = 1 << 3,
  kEmojiModifierBase = 1 << 4,
  // Default_Ignorable_Code_Point: nothing to draw, so a narrower character
  // set drops it.
  kDefaultIgnorable = 1 << 5,
  // A diacritic mark that search folding removes with the accents (a
  // nonspacing Diacritic; viramas stay, since they build conjuncts).
  kAccentMark = 1 << 6,
  // NFC_Quick_Check is No or Maybe: the character may compose with what
  // comes before it, or never survives composition as it is.
  kNotNfcStable = 1 << 7,
  // The search form of the character (accents kept / removed) is final
  // whatever stands beside it: it starts with a starter that composes with
  // nothing before it. Text made of such characters folds one at a time.
  kKeepFoldStable = 1 << 8,
  kStripFoldStable = 1 << 9,
  // General category M (a combining mark of any kind).
  kMark = 1 << 10,
  // A letter (general category L).
  kLetter = 1 << 11,
  // Written right to left (Bidi_Class R or AL: Hebrew, Arabic, Syriac, ...).
  kRightToLeft = 1 << 12,
};

// Width: -1 for controls and the line and paragraph separators, 0 for what
// draws nothing of its own, 2 for East Asian wide and fullwidth, else 1.
struct CharProps {
  uint8_t combining_class;
  uint8_t grapheme_break;
  int8_t width;
  uint8_t unused;
  uint16_t flags;
};

}  // namespace bindery::ucd

#endif  // BINDERY_UNICODE_CHAR_PROPS_H_
