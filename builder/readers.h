// The manuscript readers: each turns a manuscript's text into a Manuscript,
// or reports every problem it finds (and then the build writes nothing).
#ifndef BINDERY_BUILDER_READERS_H_
#define BINDERY_BUILDER_READERS_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_image.h"
#include "builder/charset.h"
#include "builder/manuscript.h"

namespace bindery {

struct PlainTextOptions {
  std::string title;           // UTF-8
  std::string sections_regex;  // each matching line starts a section
  int left_margin = 8;
  int width = 0;               // 0: DefaultTextWidth(left_margin)
  bool keep_lines = false;     // keep every line break
  bool margin_given = false;   // left_margin is the author's, never narrowed to fit a layout
  UnknownCharacters unknown = UnknownCharacters::kFormatDefault;  // --unknown
  int section_level = 0;       // Markdown: the heading level of sections; 0 chooses
  // --layout: the book's layout; none chooses the classic one when the book
  // fits it, the large one otherwise.
  std::optional<ImageLayout> layout;
  // The options the command line gave, by name without the dashes ("title",
  // "margin", "width", "section-level", "sections", "keep-lines", "unknown"):
  // those that are front-matter keys too win over the front matter. The
  // values of the others above are defaults that the front matter may change.
  std::set<std::string> given;
};

// file_name is used in diagnostics only. Returns false when any error was found.
bool ReadPlainText(const std::string& file_name, std::string_view text, const PlainTextOptions& options,
                   Manuscript& out, std::vector<Diagnostic>& diagnostics);

// Markdown with a front matter block; the options apply where the front
// matter does not set them, and always where the command line gave them.
bool ReadMarkdown(const std::string& file_name, std::string_view text, const PlainTextOptions& options,
                  Manuscript& out, std::vector<Diagnostic>& diagnostics);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_H_
