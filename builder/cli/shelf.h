// The shelf of `bindery read`: the manuscripts read lately, newest first,
// each with its book's title and how far into it the reader is, so that
// `bindery read` with no file offers them and `bindery read --last` reopens
// the last one at its place.
//
// The shelf is a small text file in the private state directory
// (STATE/bindery/read/shelf), one manuscript per line: the percentage read,
// the title and the manuscript's absolute path, separated by tabs. It is
// replaced whole at each update (a temporary file renamed over it, mode
// 0600), and a line that cannot be read is passed over.
#ifndef BINDERY_BUILDER_CLI_SHELF_H_
#define BINDERY_BUILDER_CLI_SHELF_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "book/book_image.h"
#include "builder/bind/bind.h"

namespace bindery {

// The most manuscripts the shelf remembers.
inline constexpr size_t kShelfSize = 50;

struct ShelfEntry {
  std::string path;   // the manuscript, absolute
  std::string title;  // its book's title, UTF-8
  int percent = 0;    // how far the reader is, 0 to 100
  bool operator==(const ShelfEntry&) const = default;
};

// The shelf file under a state directory ("" for none).
std::string ShelfFile(const std::string& state_dir);

// The entries of the shelf file, newest first; none when there is no file.
std::vector<ShelfEntry> ReadShelf(const std::string& file);

// Puts the entry first, in place of an earlier one of the same path, and
// keeps the newest kShelfSize. False when the file cannot be written.
bool PutOnShelf(const std::string& file, const ShelfEntry& entry);

// How far into the book the reader kept in `record` is (a ConfigFile
// record of either kind): its place's first line against the book's lines,
// in percent; 0 when the record cannot be read.
int PercentRead(const std::string& record, const Book& book);

// `bindery read` with no file: lists the shelf on standard output and asks
// on standard input which to read (Enter takes the first); `last` takes the
// first without asking. Then reads it as ReadCommand does, with the
// options of `request`. Returns the reading's status; 1 when the shelf is
// empty or nothing was chosen.
int ShelfCommand(const BuildRequest& request, bool last, const std::string& scheme, std::istream& in,
                 std::ostream& out);

}  // namespace bindery

#endif  // BINDERY_BUILDER_CLI_SHELF_H_
