// The settings block at the top of a manuscript, Markdown or plain text:
//
//   ---
//   title: The Bindery Manual
//   margin: 6
//   banner: first banner line        (repeatable, up to 3)
//   info: first info line            (repeatable, up to 10)
//   author: Ann Author               (repeatable, or a list; with date:
//   date: 2024-05-01                  and description:, the info box when
//   description: What it is about.    no info: line gives one)
//   ---
//
// The block may end with "..." instead, as YAML allows, or be written in
// TOML between "+++" lines (`key = "value"`), as site generators write it.
// One `key: value` per line; blank lines and lines starting with '#' are
// skipped; a value in double quotes keeps its outer spaces. Every key is a
// BookHeader setting an author chooses (see kKeys in the .cc for the list and
// the ranges), or section-level. Repeated single keys and values out of range
// are errors, each reported at its place. Keys of other tools (site
// generators write `layout:`, `category:`, ...) are warned about once each
// and otherwise ignored, with the indented or "- " lines that follow them.
#ifndef BINDERY_BUILDER_READERS_FRONT_MATTER_H_
#define BINDERY_BUILDER_READERS_FRONT_MATTER_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/charset.h"
#include "builder/text/manuscript.h"

namespace bindery {

struct FrontMatter {
  size_t body_offset = 0;  // first byte of the Markdown after the block
  int body_line = 1;       // its line number
  bool title_set = false;
  bool shortened = false;  // the title was cut to fit the top row
  bool margin_set = false;
  // unknown: what a character without a form does (builder/text/charset.h).
  std::optional<UnknownCharacters> unknown;
  // backdrop: the name of an art block of the manuscript, or a file.
  std::string backdrop;
  int backdrop_line = 0, backdrop_column = 0;
  // section-level: the heading level whose headings start sections (Markdown); 0 when not set.
  int section_level = 0;
  int section_level_line = 0;
};

// Reads the block, if the text starts with one, into `settings` (which holds
// the defaults on entry). Returns false when any error was reported.
// Keys in `from_command_line` are neither read nor checked: the command line
// has the last word, and one note says which keys it overrode.
bool ReadFrontMatter(const std::string& file_name, std::string_view text, BookSettings& settings, FrontMatter& fm,
                     std::vector<Diagnostic>& diagnostics, const std::set<std::string>& from_command_line = {});

// Reads the backdrop that fm names from a file of its own, in the art format
// (a relative name is taken beside the manuscript), into out.backdrop.
void ReadBackdropFile(const std::string& manuscript, const FrontMatter& fm, Manuscript& out,
                      std::vector<Diagnostic>& diagnostics);

// The first byte of the line that follows `pos`'s line.
size_t NextLine(std::string_view text, size_t pos);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_FRONT_MATTER_H_
