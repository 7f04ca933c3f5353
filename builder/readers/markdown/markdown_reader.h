// Markdown manuscripts (CommonMark with tables, by md4c), with a settings
// block at the top (builder/readers/front_matter.h); the .cc lists the
// conventions an author relies on.
#ifndef BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_READER_H_
#define BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "builder/readers/options.h"
#include "builder/text/manuscript.h"

namespace bindery {

// The options apply where the front matter does not set them, and always
// where the command line gave them. file_name is used in diagnostics only.
// Returns false when any error was found; then the build writes nothing.
bool ReadMarkdown(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
                  Manuscript& out, std::vector<Diagnostic>& diagnostics);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_MARKDOWN_MARKDOWN_READER_H_
