/*
 * Opens a zip archive from memory, checks its entries before unpacking, and then inflates single
 * entries by name. Open must succeed first: it fills the index from names to archive positions
 * that Read looks in, and it bounds the declared sizes that Read relies on when reserving memory.
 * Read counts what really comes out, both against the entry's own declared size and against a
 * total shared by the reads of one container. ResolveHref stands apart from the archive and works
 * on names alone, turning a link found in one entry into the name of another and a fragment.
 */
#include "builder/readers/epub/epub_container.h"

#include <zip.h>

#include <vector>

namespace bindery {

namespace {

// Rounds up, so a size just past a limit does not read as the limit itself: 256 MiB and one byte
// is shown as 257 MiB.
std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Makes one pass and does not decode its own output: "%41" gives "A", but "%2541" gives "%41". A
// '%' without two hex digits after it is kept as it stands.
std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

bool IsContainedName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  // "C:" at the start is a drive on the system that wrote many zips.
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    // Backslashes separate steps here too, so "a\..\b" is refused like "a/../b". Only a whole step
    // of two dots counts; a name such as "..a" passes.
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool ResolveHref(std::string_view base, std::string_view href, std::string& name, std::string& fragment,
                 std::string& problem) {
  // The href is split at '#' before anything is decoded, so an escaped "%23" stays part of the
  // name.
  const size_t hash = href.find('#');
  fragment = hash == std::string_view::npos ? std::string() : PercentDecoded(href.substr(hash + 1));
  std::string_view path = href.substr(0, hash);
  const size_t colon = path.find(':');
  // A colon ahead of the first slash ends a scheme. With no slash, find returns npos, which is
  // greater than any position, so "mailto:x" is caught while "a/b:c" is not.
  if (colon != std::string_view::npos && path.find('/') > colon) {
    problem = "\"" + std::string(href) + "\" points outside the book";
    return false;
  }
  if (!path.empty() && path[0] == '/') {
    problem = "\"" + std::string(href) + "\" is an absolute path, outside the book";
    return false;
  }
  // Decoding comes before the path is cut into steps, so "%2e%2e/" climbs just as "../" does.
  std::string decoded = PercentDecoded(path);
  if (decoded.empty()) {
    name = std::string(base);
    return true;
  }
  // The href is relative to base's directory: "../img/a.png" in "book/text/one.xhtml" joins to
  // "book/text/../img/a.png", whose steps leave "book/img/a.png".
  const size_t slash = base.rfind('/');
  std::string joined = (slash == std::string_view::npos ? std::string() : std::string(base.substr(0, slash + 1))) +
                       decoded;
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string step = joined.substr(start, end - start);
    if (step == "..") {
      // Nothing is left to step back from, so the path would rise above the container's root.
      if (steps.empty()) {
        problem = "\"" + std::string(href) + "\" climbs out of the book's container";
        return false;
      }
      steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  name.clear();
  for (const std::string& step : steps) name += (name.empty() ? "" : "/") + step;
  return true;
}

EpubContainer::~EpubContainer() {
  // Discarding closes the archive without writing anything. Open may refuse a book after zip_ is
  // set, and that archive is released here too.
  if (zip_) zip_discard(zip_);
}

namespace {

// The archive's length once bytes after its end record are left off, or
// the whole length when none are: a zip's last record is the end of its
// central directory, 22 bytes and the comment whose length it states.
size_t ArchiveLength(std::string_view bytes) {
  const size_t kEndRecord = 22;
  if (bytes.size() < kEndRecord) return bytes.size();
  // Looks back over the end record, the longest comment its 16-bit length can state, and up to
  // 4096 further bytes after the archive.
  const size_t lowest = bytes.size() > kEndRecord + 0xFFFF + 4096 ? bytes.size() - kEndRecord - 0xFFFF - 4096 : 0;
  // The test comes before the decrement, so the body sees positions from size - 22 down to lowest,
  // and the unsigned counter does not wrap inside it even when lowest is 0. Starting 22 bytes from
  // the end keeps the reads at offsets 20 and 21 in bounds.
  for (size_t at = bytes.size() - kEndRecord + 1; at-- > lowest;) {
    if (bytes.compare(at, 4, std::string_view("PK\x05\x06", 4)) != 0) continue;
    // The comment's length is stored low byte first. With 1003 bytes, a record at 978 and no
    // comment, the end is 978 + 22 = 1000, which leaves off 3 bytes.
    const size_t comment = size_t(uint8_t(bytes[at + 20])) | size_t(uint8_t(bytes[at + 21])) << 8;
    const size_t end = at + kEndRecord + comment;
    // A record whose comment would run past the data is not taken as the end, and the search goes
    // on backwards.
    if (end <= bytes.size()) return end;
  }
  return bytes.size();
}

}  // namespace

zip* EpubContainer::OpenStrictly(std::string_view bytes, zip_error_t& error) {
  // The 0 tells libzip not to free the buffer, which stays the caller's and is read in place.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return nullptr;
  zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // An opened archive owns its source; after a failed open the source still belongs to this
  // function.
  if (!archive) zip_source_free(source);
  return archive;
}

// Call this once per object, since neither zip_ nor the index is reset. An empty string means
// success.
std::string EpubContainer::Open(std::string_view bytes) {
  if (bytes.empty()) return "is empty (0 bytes), so not an EPUB";
  zip_error_t error;
  zip_error_init(&error);
  zip_ = OpenStrictly(bytes, error);
  if (!zip_ && zip_error_code_zip(&error) == ZIP_ER_INCONS) {
    // Bytes left after the archive's end (a download padded, a byte
    // appended by a tool) fail the consistency check, which also guards
    // much else; unzip reads such an archive. So it is opened as what it
    // is without them, still strictly, and refused if that fails too.
    const size_t length = ArchiveLength(bytes);
    if (length < bytes.size()) {
      // The second attempt has its own error, so that if it fails too the message below still
      // describes the first one.
      zip_error_t again;
      zip_error_init(&again);
      zip_ = OpenStrictly(bytes.substr(0, length), again);
      zip_error_fini(&again);
    }
  }
  if (!zip_) {
    const int code = zip_error_code_zip(&error);
    // A zip's directory stands at its end: a file cut short has lost it.
    const bool zip_start = bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
    std::string why = code == ZIP_ER_NOZIP && zip_start
                          ? std::string("is a damaged zip archive (its directory at the end is missing: is it cut short?)")
                      : code == ZIP_ER_NOZIP ? std::string("is not a zip archive, so not an EPUB")
                                           : std::string("is a damaged zip archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    return why;
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(zip_, 0);
  uint64_t declared = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      return "is a damaged zip archive (entry " + std::to_string(i + 1) + " cannot be read)";
    const std::string name = st.name;
    if (!IsContainedName(name)) return "holds an entry named \"" + name + "\", which leaves the container";
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return "is encrypted (its entry " + name + " needs a password)";
    if (st.valid & ZIP_STAT_SIZE) {
      // Added with a check, so that sizes chosen to wrap around cannot pass.
      declared = st.size > kMaxEpubUnpackedBytes ? kMaxEpubUnpackedBytes + 1 : declared + st.size;
      if (declared > kMaxEpubUnpackedBytes)
        return "would unpack to more than " + Mebibytes(kMaxEpubUnpackedBytes) +
               ", more than any book needs (a zip bomb?)";
    }
    // If a name occurs twice, emplace keeps the first entry.
    index_.emplace(name, zip_uint64_t(i));
  }
  // An archive of 1000 bytes may declare up to 100000. The sum is complete only after the loop, so
  // the ratio is tested here.
  if (declared > kMaxEpubUnpackRatio * uint64_t(bytes.size()))
    return "claims to unpack to " + Mebibytes(declared) + " from " + std::to_string(bytes.size()) +
           " bytes, more than " + std::to_string(kMaxEpubUnpackRatio) +
           " times its size, which no book does (a zip bomb?)";
  return "";
}

bool EpubContainer::Read(const std::string& name, std::string& out, std::string& problem) {
  out.clear();
  auto found = index_.find(name);
  if (found == index_.end()) {
    problem = "the container has no " + name;
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat_index(zip_, found->second, 0, &st);
  // An entry that states no size counts as 0, so its first inflated byte is refused below.
  const uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  zip_file_t* file = zip_fopen_index(zip_, found->second, 0);
  if (!file) {
    problem = name + " cannot be unpacked (" + zip_strerror(zip_) + ")";
    return false;
  }
  // Open has already held the declared size to kMaxEpubUnpackedBytes, which bounds this
  // allocation.
  out.reserve(size_t(declared));
  char chunk[1 << 16];
  bool ok = true;
  for (;;) {
    const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
    if (got < 0) {
      problem = name + " is damaged (" + zip_file_strerror(file) + ")";
      ok = false;
      break;
    }
    if (got == 0) break;
    // The sizes were checked before; these checks hold whatever the
    // archive's headers said.
    inflated_ += uint64_t(got);
    // Tested before the append, so the output does not grow past the declared size even by one
    // chunk.
    if (uint64_t(out.size()) + uint64_t(got) > declared) {
      problem = name + " unpacks to more than the " + std::to_string(declared) + " bytes it declares (a zip bomb?)";
      ok = false;
      break;
    }
    // The total is not reset between calls, and reading the same entry twice counts it twice.
    if (inflated_ > kMaxEpubUnpackedBytes) {
      problem = "the book unpacks to more than " + Mebibytes(kMaxEpubUnpackedBytes) + " (a zip bomb?)";
      ok = false;
      break;
    }
    out.append(chunk, size_t(got));
  }
  // The close stands first in the condition so that it also runs after a failure; testing ok keeps
  // the earlier, more exact message.
  if (zip_fclose(file) != 0 && ok) {
    problem = name + " is damaged (its checksum does not match)";
    ok = false;
  }
  // A failed read hands back nothing rather than the part that was inflated.
  if (!ok) out.clear();
  return ok;
}

}  // namespace bindery
