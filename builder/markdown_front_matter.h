// The settings block at the top of a manuscript, Markdown or plain text:
//
//   ---
//   title: The Bindery Manual
//   margin: 6
//   banner: first banner line        (repeatable, up to 3)
//   info: first info line            (repeatable, up to 10)
//   ---
//
// One `key: value` per line; blank lines and lines starting with '#' are
// skipped; a value in double quotes keeps its outer spaces. Every key is a
// BookHeader setting an author chooses (see kFrontMatterKeys in the .cc for
// the list and the ranges). Unknown keys, repeated single keys and values out
// of range are errors, each reported at its place.
#ifndef BINDERY_BUILDER_MARKDOWN_FRONT_MATTER_H_
#define BINDERY_BUILDER_MARKDOWN_FRONT_MATTER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/charset.h"
#include "builder/manuscript.h"

namespace bindery {

struct FrontMatter {
  size_t body_offset = 0;  // first byte of the Markdown after the block
  int body_line = 1;       // its line number
  bool title_set = false;
  bool margin_set = false;
  // unknown: what a character without a form does (builder/charset.h).
  std::optional<UnknownCharacters> unknown;
  // backdrop: the name of an art block of the manuscript, or a file.
  std::string backdrop;
  int backdrop_line = 0, backdrop_column = 0;
};

// Reads the block, if the text starts with one, into `settings` (which holds
// the defaults on entry). Returns false when any error was reported.
bool ReadFrontMatter(const std::string& file_name, std::string_view text, BookSettings& settings, FrontMatter& fm,
                     std::vector<Diagnostic>& diagnostics);

// Reads the backdrop that fm names from a file of its own, in the art format
// (a relative name is taken beside the manuscript), into out.backdrop.
void ReadBackdropFile(const std::string& manuscript, const FrontMatter& fm, Manuscript& out,
                      std::vector<Diagnostic>& diagnostics);

// The first byte of the line that follows `pos`'s line.
size_t NextLine(std::string_view text, size_t pos);

}  // namespace bindery

#endif  // BINDERY_BUILDER_MARKDOWN_FRONT_MATTER_H_
