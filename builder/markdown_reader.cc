#include "builder/readers.h"

namespace bindery {

// Placeholder until the Markdown reader lands.
bool ReadMarkdown(const std::string& file_name, std::string_view, const PlainTextOptions&, Manuscript&,
                  std::vector<Diagnostic>& diagnostics) {
  diagnostics.push_back(Diagnostic{file_name, 0, 0, "Markdown manuscripts are not supported yet"});
  return false;
}

}  // namespace bindery
