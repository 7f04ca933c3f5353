// `bindery read FILE`: any manuscript or bound book opened at once. A
// manuscript is bound into the cache (reused while the file and the reader
// program are unchanged), then run; its reading position is kept under the
// manuscript's own name in the state directory, so that the next read of the
// same file offers to go on there.
#ifndef BINDERY_BUILDER_CLI_READ_H_
#define BINDERY_BUILDER_CLI_READ_H_

#include <iosfwd>
#include <string>

namespace bindery {

struct ReadingPlan {
  std::string book;      // the book to run
  std::string source;    // the manuscript's absolute path; "" when FILE is a bound book itself
  bool bound = false;    // bound now, not found in the cache
  std::string messages;  // what the bind said (warnings), to show once the reader has ended
  std::string error;     // why there is nothing to run; then the rest is unset
};

// Decides what to run for file: the file itself when it is a bound book;
// else the book in cache_dir made from it, bound now when the cache holds
// none for this content of the file and this runtime ("" for the one beside
// this program).
// `progress`, when given, hears that a bind is under way (it can take
// seconds for a long novel).
ReadingPlan PrepareReading(const std::string& file, const std::string& cache_dir, const std::string& runtime = "",
                           std::ostream* progress = nullptr);

// The whole command: prepares, runs the book in the foreground with the
// scheme argument (when not empty), then shows the bind's messages. Returns
// the book's exit status, or 1 when there was nothing to run.
int ReadCommand(const std::string& file, const std::string& scheme);

}  // namespace bindery

#endif  // BINDERY_BUILDER_CLI_READ_H_
