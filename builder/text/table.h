// Tables drawn with box characters (code page 437's, or in a Unicode book
// the same glyphs in UTF-8).
//
// Columns take the width their widest cell needs; when the table would pass
// the text width, the widest columns give way first and their cells wrap.
// A table that cannot be narrowed enough stays wider (the reader scrolls
// sideways) rather than losing text.
#ifndef BINDERY_BUILDER_TEXT_TABLE_H_
#define BINDERY_BUILDER_TEXT_TABLE_H_

#include <string>
#include <vector>

#include "builder/text/book_text.h"

namespace bindery {

enum class CellAlign { kLeft, kCentre, kRight };

struct TableLayoutInput {
  std::vector<CellAlign> align;               // one per column
  std::vector<std::vector<std::string>> rows; // cells as book text (colour codes allowed)
  int header_rows = 1;                        // drawn in emphasis 1, ruled off below
};

// The lines of the drawn table, each at most `width` columns when possible.
std::vector<std::string> LayOutTable(const TableLayoutInput& table, int width, BookEncoding encoding);

}  // namespace bindery

#endif  // BINDERY_BUILDER_TEXT_TABLE_H_
