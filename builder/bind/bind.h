// The whole bind step behind `bindery build`: read the manuscript, build the
// payload, and write runtime + payload + trailer to the output file.
//
// A refused build writes nothing: the output is written atomically, so an
// existing output file stays as it was.
#ifndef BINDERY_BUILDER_BIND_BIND_H_
#define BINDERY_BUILDER_BIND_BIND_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/image/image_writer.h"
#include "builder/readers/options.h"

namespace bindery {

// True for a manuscript read as Markdown: its name ends in ".md".
bool IsMarkdownName(const std::string& file_name);

// Checks what the command line gave (options.given) before the manuscript is
// read, so that a problem names the option: an option without a meaning for
// the manuscript's format, a title the top row cannot hold, a margin and a
// width that do not fit the screen together.
bool CheckCommandLine(const std::string& file_name, const ManuscriptOptions& options,
                      std::vector<Diagnostic>& diagnostics);

// Reads a manuscript (an EPUB when the name ends in ".epub", whose bytes are
// a zip archive; Markdown when it ends in ".md"; plain text otherwise) and
// builds its payload. `manuscript`, when given, receives what
// the reader made of the text, also when the build fails.
bool BindText(const std::string& file_name, std::string_view text, const ManuscriptOptions& options,
              ImageResult& out, std::vector<Diagnostic>& diagnostics, Manuscript* manuscript = nullptr);

// The reader program alone: a bound book given as the runtime loses its
// payload and trailer.
std::vector<uint8_t> StripPayload(std::vector<uint8_t> program);

// The runtime for a target among the files in dir (where the tool is
// installed): bindery-reader-TARGET, or for the tool's own machine plain
// bindery-reader as well. "" when neither is there.
std::string RuntimeInDirectory(const std::string& dir, std::string_view target);
// The targets whose runtimes are in dir and carry the mark of that target.
std::vector<std::string> InstalledTargets(const std::string& dir);

struct BuildRequest {
  std::string manuscript;
  std::string output;   // may be "" for a check
  std::string runtime;  // "" : the target's runtime beside this program
  std::string target;   // "" : the runtime's own, or this machine's when no runtime is named
  ManuscriptOptions options;
  // `bindery check`: everything but writing; the summary reports the fit
  // and the sections, also when the book does not fit.
  bool check_only = false;
};

// The bind alone, without a runtime: builds the payload of the manuscript
// request.manuscript whose bytes are `text`, as BuildBook does, into
// `image`. Its diagnostics go to `messages`, one per line; `manuscript`,
// when given, receives what the reader made of it (the other files it read
// too).
bool BindManuscript(const BuildRequest& request, std::string_view text, std::string& messages, ImageResult& image,
                    Manuscript* manuscript = nullptr);

// Returns true when the output was written (for a check: would be).
// Diagnostics (warnings too) and errors go to `messages`, one per line; a
// summary of the book to `summary`. A runtime that carries no runtime mark,
// or the mark of another target than the one asked for, is refused.
// Replacing a book removes the ConfigFile of the old one beside it (its
// reading position, which would be offered in the new book), and says so.
bool BuildBook(const BuildRequest& request, std::string& messages, std::string& summary,
               ImageResult* result = nullptr);

}  // namespace bindery

#endif  // BINDERY_BUILDER_BIND_BIND_H_
