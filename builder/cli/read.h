// `bindery read FILE`: any manuscript or bound book opened at once.
//
// A manuscript is bound (with the build options given, and the defaults a
// reader expects: characters without a form shown as '?', names too long
// for their places cut, each with a warning) into the cache, and run by the
// reader runtime installed beside this program. The cache keeps only what
// the book needs: its payload, behind a key that says what it was bound
// from (this program, the options, the file's name and content, and any
// other file the bind read). Before a cached book runs it is checked whole
// (its trailer and checksum, and that its key is this manuscript's); one
// that fails is bound again. The cache holds the books read last, at most
// kCachedBooks of them and kCacheBytes together.
//
// The cache and the state directory must be this user's own and private
// (PrivateDirectoryProblem in platform/files.h): a cache another user could
// write would let them choose what is run as this manuscript's book. Where
// the cache cannot be used (not private, read-only, a link to nothing, a
// full disk), the book is bound into a private temporary directory for this
// reading alone, and the reason is given.
//
// The reading position is the reader's own ConfigFile record
// (viewer/config_file.h), which the reader writes with the state
// directory's atomic private write. It is kept under the manuscript's path
// and, after each reading, under its content as well: a file moved or
// copied elsewhere, or read again once its old place is forgotten, goes on
// where the reader left off.
#ifndef BINDERY_BUILDER_CLI_READ_H_
#define BINDERY_BUILDER_CLI_READ_H_

#include <cstdint>
#include <iosfwd>
#include <string>

#include "builder/bind/bind.h"

namespace bindery {

// What the cache keeps at most: the books read last.
inline constexpr int kCachedBooks = 50;
inline constexpr uint64_t kCacheBytes = uint64_t(256) << 20;

// Where `bindery read` keeps what it keeps: the cache directory
// (CacheDirectory) and the state directory (STATE/bindery, STATE being
// xdg_state_home when absolute, else home/.local/state); "" for none.
struct ReadPlaces {
  std::string cache_dir;
  std::string state_dir;
};
ReadPlaces ReadPlacesFor(const std::string& xdg_cache_home, const std::string& xdg_state_home,
                         const std::string& home);
// The same from this process's environment.
ReadPlaces UserReadPlaces();

struct ReadingPlan {
  std::string program;  // what to run: a bound book, or the reader runtime
  // The book the runtime reads instead of its own ("" when `program` is a
  // bound book that runs as it is).
  std::string book;
  // The record the reader keeps its position in ("" when none is kept), and
  // the same record under the manuscript's content, which FinishReading
  // brings up to date.
  std::string state;
  std::string content_state;
  std::string temporary_dir;  // a directory of this reading alone, removed by FinishReading
  bool bound = false;         // bound now, not found in the cache
  std::string messages;       // what the bind and the cache had to say, for after the reader has ended
  std::string error;          // why there is nothing to run; then the rest is unset
};

// Decides what to run for request.manuscript: the file itself when it is a
// bound book; else the book in the cache made from it, bound now when the
// cache holds none that passes its checks. request.runtime names the runtime
// ("" for the one installed beside this program); request.output and
// request.target are not used. `progress`, when given, hears that a bind
// is under way (it can take seconds for a long novel).
ReadingPlan PrepareReading(const BuildRequest& request, const ReadPlaces& places, std::ostream* progress = nullptr);

// After the reader has ended: the position kept under the manuscript's
// content too, and this reading's temporary directory removed.
void FinishReading(const ReadingPlan& plan);

// The whole command: prepares, runs the book in the foreground with the
// scheme argument (when not empty), finishes, then shows the messages.
// Returns the book's exit status, or 1 when there was nothing to run.
int ReadCommand(const BuildRequest& request, const std::string& scheme);

}  // namespace bindery

#endif  // BINDERY_BUILDER_CLI_READ_H_
