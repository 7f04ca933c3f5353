// The zip container of an EPUB, opened as untrusted input.
//
// An EPUB is a zip archive, and a zip archive states its own sizes: one that
// lies about them can unpack to far more than it is (a zip bomb), so the
// sizes are checked before anything is inflated, and again while inflating.
// Entries are only ever looked up by name and read into memory; nothing is
// written to disk, yet a name that would leave the container (../, an
// absolute path) is refused, since nothing honest needs one.
#ifndef BINDERY_BUILDER_READERS_EPUB_EPUB_CONTAINER_H_
#define BINDERY_BUILDER_READERS_EPUB_EPUB_CONTAINER_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct zip;
struct zip_error;

namespace bindery {

// No book needs more than this unpacked: a novel's XHTML is a few megabytes,
// and a book holds at most 32 MiB of text.
inline constexpr uint64_t kMaxEpubUnpackedBytes = uint64_t(256) << 20;
// Text and markup deflate to a third or a tenth of their size; an archive
// that claims to unpack to more than this many times its own size is not
// a book.
inline constexpr uint64_t kMaxEpubUnpackRatio = 100;

class EpubContainer {
 public:
  EpubContainer() = default;
  EpubContainer(const EpubContainer&) = delete;
  EpubContainer& operator=(const EpubContainer&) = delete;
  ~EpubContainer();

  // Opens the archive held in `bytes`, which must outlive this object.
  // Returns "" or why the archive is refused: not a zip, damaged, encrypted
  // by the zip itself, a name that leaves the container, or sizes that no
  // book has.
  std::string Open(std::string_view bytes);

  bool Has(const std::string& name) const { return index_.count(name) != 0; }

  // Inflates one entry. False with `problem` set when the entry is missing or
  // damaged, inflates past the size it declared, or takes the total read
  // past kMaxEpubUnpackedBytes.
  bool Read(const std::string& name, std::string& out, std::string& problem);

 private:
  // The archive in `bytes` with every consistency check, or null with
  // `error` set.
  static struct zip* OpenStrictly(std::string_view bytes, struct zip_error& error);

  struct zip* zip_ = nullptr;
  std::map<std::string, uint64_t> index_;  // entry name -> index in the archive
  uint64_t inflated_ = 0;                  // bytes read so far, all entries together
};

// Where an href found in the entry `base` points: the entry's name (percent
// escapes decoded, "." and ".." steps taken, relative to base's directory)
// and its fragment (after '#', or ""). An empty href before '#' is base
// itself. False with `problem` set for an href that leaves the container:
// one that climbs above its root, an absolute path, or one with a scheme
// (file:, http:).
bool ResolveHref(std::string_view base, std::string_view href, std::string& name, std::string& fragment,
                 std::string& problem);

// True for an entry name that stays inside the container.
bool IsContainedName(std::string_view name);

}  // namespace bindery

#endif  // BINDERY_BUILDER_READERS_EPUB_EPUB_CONTAINER_H_
