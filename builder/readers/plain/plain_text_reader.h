// Plain-text manuscripts (UTF-8): paragraphs reflowed to the width, blocks
// that are laid out by hand kept as written, sections at the lines a pattern
// matches, and a settings block at the top (builder/readers/front_matter.h).
// `bindery --help` tells an author the rules; the .cc gives the reasons.
#ifndef BINDERY_BUILDER_READERS_PLAIN_PLAIN_TEXT_READER_H_
#define BINDERY_BUILDER_READERS_PLAIN_PLAIN_TEXT_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "builder/readers/options.h"
#include "builder/text/manuscript.h"

namespace bindery {

// file_name is used in diagnostics only. Returns false when any error was
// found; then the build writes nothing.
bool ReadPlainText(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
                   Manuscript& out, std::vector<Diagnostic>& diagnostics);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_PLAIN_PLAIN_TEXT_READER_H_
