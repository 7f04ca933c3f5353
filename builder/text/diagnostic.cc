/*
 * Builds a problem's one-line message; without a line number the column is dropped too, and note
 * outranks warning.
 */
#include "builder/text/manuscript.h"

namespace bindery {

std::string Diagnostic::Format() const {
  std::string s = file;
  if (line > 0) {
    s += ":" + std::to_string(line);
    if (column > 0) s += ":" + std::to_string(column);
  }
  s += note ? ": note: " : warning ? ": warning: " : ": error: ";
  s += message;
  return s;
}

}  // namespace bindery
