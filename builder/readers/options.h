// What the command line (or a caller such as `bindery read`) asks of the
// manuscript readers. Each reader takes the options that mean something for
// its format; bind.h's CheckCommandLine refuses the others by name.
#ifndef BINDERY_BUILDER_READERS_OPTIONS_H_
#define BINDERY_BUILDER_READERS_OPTIONS_H_

#include <optional>
#include <set>
#include <string>

#include "book/book_image.h"
#include "builder/text/charset.h"
#include "builder/text/numbers.h"
#include "builder/text/progress.h"

namespace bindery {

struct ManuscriptOptions {
  std::string title;           // UTF-8
  std::string sections_regex;  // plain text: each matching line starts a section
  int left_margin = 8;
  int width = 0;               // 0: DefaultTextWidth(left_margin)
  bool keep_lines = false;     // plain text: keep every line break
  bool margin_given = false;   // left_margin is the author's, never narrowed to fit a layout
  UnknownCharacters unknown = UnknownCharacters::kFormatDefault;  // --unknown
  int section_level = 0;       // Markdown: the heading level of sections; 0 chooses
  // --layout: the book's layout; none chooses the classic one when the book
  // fits it and code page 437 has every character, the large one when only
  // its length is too much, the Unicode one otherwise.
  std::optional<ImageLayout> layout;
  // The characters the readers make the book's text of: code page 437 for
  // the classic and large layouts, UTF-8 for the Unicode one. The bind step
  // sets it for each layout it tries.
  BookEncoding encoding = BookEncoding::kCp437;
  // The most lines the book may have (its text and backdrop together), 0 for
  // no limit. A reader that can tell early that its text makes more refuses
  // it then, before the rest is read and laid out. The bind step sets it for
  // each layout it tries.
  size_t max_lines = 0;
  // Where a reader says how far it has read (its own share, 0 to 1), or null.
  BindProgress* progress = nullptr;
  // The options the command line gave, by name without the dashes ("title",
  // "margin", "width", "section-level", "sections", "keep-lines", "unknown"):
  // those that are front-matter keys too win over the front matter. The
  // values of the others above are defaults that the front matter may change.
  std::set<std::string> given;
};

// What a reader that stops for max_lines says, at the line where it stopped.
inline std::string TooManyLinesMessage(size_t max_lines, bool with_backdrop) {
  return "the text makes more lines than the book holds (it holds at most " + WithThousands(long(max_lines)) +
         (with_backdrop ? ", the backdrop's among them" : "") +
         "), as its lines up to this one show; the rest was not laid out";
}

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_OPTIONS_H_
