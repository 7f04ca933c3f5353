#include "builder/cli/read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "book/crc32.h"
#include "book/payload.h"
#include "book/runtime_mark.h"
#include "builder/bind/bind.h"
#include "builder/cli/progress.h"
#include "platform/files.h"
#include "platform/process.h"

namespace bindery {

namespace {

// Bumped when a change of the tool would bind the same file differently, so
// that the cache is not trusted across it.
constexpr const char* kCacheFormat = "bindery read cache 2";

std::string Hex(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", unsigned(v));
  return buf;
}

uint32_t CrcOf(const std::string& s) { return Crc32(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

bool IsBoundBook(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= kTrailerSize &&
         ReadTrailer(bytes.data() + bytes.size() - kTrailerSize, bytes.size() - kTrailerSize).problem.empty();
}

// What the cached book was made from: this content of the file, by this
// runtime. A different key means the book must be bound again.
std::string CacheKey(const std::vector<uint8_t>& source, const std::string& runtime) {
  std::string key = std::string(kCacheFormat) + "\n";
  key += "source " + std::to_string(source.size()) + " " + Hex(Crc32(source.data(), source.size())) + "\n";
  std::error_code ec;
  const auto size = std::filesystem::file_size(runtime, ec);
  const auto time = std::filesystem::last_write_time(runtime, ec);
  key += "runtime " + runtime + " " + (ec ? std::string("?") : std::to_string(size)) + " " +
         (ec ? std::string("?") : std::to_string(time.time_since_epoch().count())) + "\n";
  return key;
}

std::string Reason(int err) { return err ? std::string(" (") + std::strerror(err) + ")" : std::string(); }

}  // namespace

ReadingPlan PrepareReading(const std::string& file, const std::string& cache_dir, const std::string& runtime,
                           std::ostream* progress) {
  ReadingPlan plan;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(file, ec).lexically_normal().string();
  errno = 0;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) {
    plan.error = file + ": cannot read the file" + Reason(errno);
    return plan;
  }
  if (IsBoundBook(*bytes)) {
    plan.book = absolute;
    return plan;
  }
  plan.source = absolute;
  if (cache_dir.empty()) {
    plan.error = "no cache directory (neither XDG_CACHE_HOME nor HOME is an absolute path)";
    return plan;
  }
  std::string runtime_path = runtime;
  if (runtime_path.empty()) {
    const std::string self = SelfExePath();
    if (!self.empty()) runtime_path = RuntimeInDirectory(DirectoryOf(self), kThisTarget);
  }
  // One book per manuscript path: the name says which file it came from, the
  // hash keeps two files of one name apart.
  plan.book = cache_dir + "/" + FileStem(absolute) + "-" + Hex(CrcOf(absolute));
  const std::string key_path = plan.book + ".key";
  const std::string key = CacheKey(*bytes, runtime_path);
  const std::optional<std::vector<uint8_t>> stored_key = ReadWholeFile(key_path);
  if (stored_key && std::string(stored_key->begin(), stored_key->end()) == key && IsFileEntry(plan.book))
    return plan;

  if (!CreatePrivateDirectories(cache_dir)) {
    plan.error = "cannot make the cache directory " + cache_dir;
    return plan;
  }
  // The key goes first: a book bound under a key that is gone never counts.
  std::filesystem::remove(key_path, ec);
  if (progress) *progress << "bindery: binding " << file << " for reading (the cache keeps it for next time)\n";
  BuildRequest request;
  request.manuscript = file;
  request.output = plan.book;
  request.runtime = runtime_path;
  std::string summary;
  // Only the command shows a figure; a caller without a stream for messages
  // wants none.
  std::optional<TerminalProgress> figure;
  if (progress) figure.emplace("binding " + file);
  request.options.progress = figure ? &*figure : nullptr;
  const bool built = BuildBook(request, plan.messages, summary);
  if (figure) figure->Clear();
  if (!built) {
    plan.error = "the book could not be bound";
    return plan;
  }
  plan.bound = true;
  if (!WriteFileAtomically(key_path, std::vector<uint8_t>(key.begin(), key.end()), 0600)) {
    // The book still runs; it is bound again next time.
  }
  return plan;
}

int ReadCommand(const std::string& file, const std::string& scheme) {
  const std::string cache =
      CacheDirectory(EnvironmentValue("XDG_CACHE_HOME"), EnvironmentValue("HOME"));
  const ReadingPlan plan = PrepareReading(file, cache, "", &std::cerr);
  if (!plan.error.empty()) {
    std::cerr << plan.messages << "bindery: error: " << plan.error << "\n";
    return 1;
  }
  std::vector<std::string> args;
  if (!scheme.empty()) args.push_back(scheme);
  std::vector<std::string> env;
  if (!plan.source.empty()) env.push_back("BINDERY_READ_SOURCE=" + plan.source);
  const int code = RunInForeground(plan.book, args, env);
  // The bind's warnings would have been hidden behind the reader's screen.
  if (!plan.messages.empty()) std::cerr << plan.messages;
  return code;
}

}  // namespace bindery
