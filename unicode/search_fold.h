// Search folding: the form in which a search compares text, so that case
// never matters and, when asked, accents do not either. A search folds the
// text it looks for and the text it looks in the same way and compares the
// bytes; the offsets that come with the folded text take a hit back to the
// characters of the original that it covers.
#ifndef BINDERY_UNICODE_SEARCH_FOLD_H_
#define BINDERY_UNICODE_SEARCH_FOLD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bindery {

enum class Accents {
  // Case-folded (full case folding, canonically composed): "Café" and "CAFÉ"
  // and "Cafe" + U+0301 all fold to "café"; "cafe" stays apart.
  kMatch,
  // As kMatch, then accents removed: combining diacritics dropped after
  // canonical decomposition, and Latin letters with a stroke or a similar
  // mark taken to their base letter: "Jagiełło" folds to "jagiello", "Ærø"
  // to "æro" (æ is a letter of its own, not a letter with a mark).
  kIgnore,
};

// Both forms drop the default-ignorable characters (soft hyphen, zero-width
// space and joiners, variation selectors): they are invisible in the text.
// Bytes that are not UTF-8 fold to U+FFFD each.

struct FoldedText {
  std::string text;
  // source[k] is the offset in the original of the character that byte k of
  // text came from; a combining mark that stays counts as part of the
  // character it follows. One entry more than text has bytes: the last is
  // the original's length. Never decreasing.
  std::vector<uint32_t> source;
};

// Folds utf8 into out, replacing what out held; out's buffers are reused, so
// folding line after line into the same FoldedText allocates nothing once
// they have grown. The text must be shorter than 4 GiB.
void FoldForSearch(std::string_view utf8, Accents accents, FoldedText& out);
// The same without the offsets, for a pass that only looks for a hit.
void FoldForSearch(std::string_view utf8, Accents accents, std::string& out);

// The original bytes that folded bytes [begin, end) came from: from the start
// of the character of the first to the end of the character of the last, so
// whole characters even where a hit covers part of one's folded form (the
// first "s" of the "ss" that "ß" folds to).
struct SourceSpan {
  size_t begin, end;
};
SourceSpan OriginalSpan(const FoldedText& folded, size_t begin, size_t end);

// Whether a search text has accents (anything that Accents::kIgnore would
// remove): a search typed with them matches them exactly, one typed without
// finds the text with or without.
bool HasAccents(std::string_view query);

}  // namespace bindery

#endif  // BINDERY_UNICODE_SEARCH_FOLD_H_
