/*
 * Turns a manuscript into a runnable book: a reader program followed by the book's payload and a
 * trailer. BuildBook drives the work, having BindText parse and encode the text before it looks
 * for a reader, so a bad manuscript fails first. StripPayload then cuts any old book off the
 * reader, and the runtime mark in what remains decides which target it is for. The output is
 * written last, so an earlier failure leaves it untouched.
 */
#include "builder/bind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "book/payload.h"
#include "book/runtime_mark.h"
#include "platform/files.h"
#include "platform/process.h"

namespace bindery {

namespace {

// The ratio has three decimals, so 0.41237 prints as 0.412; snprintf cuts a longer figure to the
// buffer.
std::string Summary(const std::string& output, const std::string& target, const ImageResult& r) {
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.3f", r.stats.Ratio());
  return "bound " + output + " for " + target + ": " + WithThousands(r.stats.book_lines) + " lines, " +
         WithThousands(r.stats.stored_bytes) + " stored bytes for " + WithThousands(r.stats.text_bytes) +
         " bytes of text (ratio " + ratio + ")\n";
}

// Why the file call just made failed, as " (No such file or directory)":
// "cannot write book" alone leaves the author guessing between a missing
// directory, a directory of that name and a read-only disk.
std::string Reason(int err) { return err ? std::string(" (") + std::strerror(err) + ")" : std::string(); }

}  // namespace

bool BindText(const std::string& file_name, std::string_view text, const PlainTextOptions& options,
              ImageResult& out, std::vector<Diagnostic>& diagnostics) {
  Manuscript manuscript;
  // The suffix match is case-sensitive: "notes.md" is read as Markdown, "notes.MD" as plain text.
  bool ok = file_name.ends_with(".md") ? ReadMarkdown(file_name, text, options, manuscript, diagnostics)
                                       : ReadPlainText(file_name, text, options, manuscript, diagnostics);
  return ok && WriteImage(manuscript, file_name, out, diagnostics);
}

// Works from the end of the file, one payload and trailer per pass, so books bound one after
// another all come off. A program without a trailer comes back unchanged.
std::vector<uint8_t> StripPayload(std::vector<uint8_t> program) {
  // The trailer identifies a payload even when its checksum no longer
  // matches: a damaged book still loses the whole of its old book.
  while (program.size() >= kTrailerSize &&
         CheckTrailer(program.data() + program.size() - kTrailerSize, program.size() - kTrailerSize).empty())
    program.resize(program.size() - kTrailerSize - kPayloadSize);
  return program;
}

// The name with the target in it wins over the plain "bindery-reader", which is tried only for the
// target this program was built for. Returns "" when neither is there.
std::string RuntimeInDirectory(const std::string& dir, std::string_view target) {
  std::vector<std::string> names = {"bindery-reader-" + std::string(target)};
  if (target == kThisTarget) names.push_back("bindery-reader");
  for (const std::string& name : names)
    if (IsFileEntry(dir + "/" + name)) return dir + "/" + name;
  return "";
}

std::vector<std::string> InstalledTargets(const std::string& dir) {
  std::vector<std::string> found;
  for (std::string_view target : kTargets) {
    const std::string path = RuntimeInDirectory(dir, target);
    if (path.empty()) continue;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
    // The name alone is not enough: a file without a mark, or with another target's, is left out.
    if (bytes && FindRuntimeMark(*bytes) == std::string(target)) found.emplace_back(target);
  }
  return found;
}

bool BuildBook(const BuildRequest& request, std::string& messages, std::string& summary, ImageResult* result) {
  auto fail = [&](const std::string& m) {
    messages += "bindery: error: " + m + "\n";
    return false;
  };
  // Cleared first so that Reason adds nothing when the call fails without setting errno.
  errno = 0;
  std::optional<std::vector<uint8_t>> source = ReadWholeFile(request.manuscript);
  if (!source) return fail("cannot read the manuscript " + request.manuscript + Reason(errno));
  // Checked before anything is written, since writing the output would replace the manuscript.
  if (SameFile(request.manuscript, request.output))
    return fail("the output " + request.output + " is the manuscript itself; choose another name");

  ImageResult image;
  std::vector<Diagnostic> diagnostics;
  bool ok = BindText(request.manuscript,
                     std::string_view(reinterpret_cast<const char*>(source->data()), source->size()),
                     request.options, image, diagnostics);
  // Passed on after success too, so warnings reach the caller.
  for (const Diagnostic& d : diagnostics) messages += d.Format() + "\n";
  if (!ok) return fail("nothing was written");

  std::string runtime_path = request.runtime;
  // With a runtime named but no target, this stays empty and the runtime's own mark decides; with
  // neither, it is this program's target.
  const std::string target = request.target.empty() && runtime_path.empty() ? std::string(kThisTarget)
                                                                            : request.target;
  if (runtime_path.empty()) {
    std::string self = SelfExePath();
    if (self.empty()) return fail("cannot find this program's own directory; name the reader with --runtime");
    runtime_path = RuntimeInDirectory(DirectoryOf(self), target);
    if (runtime_path.empty())
      return fail("no runtime for " + target + " is installed beside bindery (bindery-reader-" + target +
                  " in " + DirectoryOf(self) + "); name one with --runtime");
  }
  errno = 0;
  std::optional<std::vector<uint8_t>> runtime = ReadWholeFile(runtime_path);
  if (!runtime || runtime->empty())
    return fail("cannot read the reader program " + runtime_path + Reason(errno) + "; name it with --runtime");

  // A finished book can therefore serve as the runtime for a new one.
  std::vector<uint8_t> bytes = StripPayload(std::move(*runtime));
  // Anything else bound in front of a book would be run as the book: a text
  // file, for one, would be run by the shell.
  const std::optional<std::string> runtime_target = FindRuntimeMark(bytes);
  if (!runtime_target) return fail(runtime_path + " is not a reader runtime (it carries no runtime mark)");
  if (!target.empty() && *runtime_target != target)
    return fail(runtime_path + " is the runtime for " + *runtime_target + ", not for " + target);
  // The trailer must come last, because StripPayload looks for it at the very end of the file.
  bytes.insert(bytes.end(), image.payload.begin(), image.payload.end());
  std::vector<uint8_t> trailer = MakeTrailer(image.payload);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  errno = 0;
  if (!WriteFileAtomically(request.output, bytes, 0755))
    return fail("cannot write " + request.output + Reason(errno));
  // Must come before the move below, which empties the image.
  summary = Summary(request.output, *runtime_target, image);
  if (result) *result = std::move(image);
  return true;
}

}  // namespace bindery
