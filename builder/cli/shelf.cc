/*
 * Keeps the list of recently read manuscripts as lines of text, and turns a saved reading position
 * into a percentage. ParseLine and PutOnShelf hold the two halves of the line format, so a change
 * to one needs the other. ShelfCommand loads the list, settles on one entry and hands its path to
 * ReadCommand.
 */
#include "builder/cli/shelf.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "builder/cli/read.h"
#include "platform/files.h"

namespace bindery {
namespace {

// The text rows of an 80 x 25 screen: a shelf entry says how far the reader
// is as the status row says it there, by the last line on the page.
constexpr int kDefaultTextRows = 23;

// Lowest byte first: 2C 01 gives 0x2C + 0x100 = 300. The caller must have checked that at + bytes
// lies within b, and bytes may be at most 4.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

// A field of a shelf line holds no tab and no line end.
std::string Field(std::string s) {
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return s;
}

// Only the first two tabs separate fields; a further one would become part of the path.
std::optional<ShelfEntry> ParseLine(std::string_view line) {
  const size_t a = line.find('\t');
  if (a == std::string_view::npos) return std::nullopt;
  const size_t b = line.find('\t', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  ShelfEntry e;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + a, e.percent);
  // The number must fill its whole field, so "12x" and an empty field are both refused.
  if (ec != std::errc() || end != line.data() + a || e.percent < 0 || e.percent > 100) return std::nullopt;
  e.title = std::string(line.substr(a + 1, b - a - 1));
  e.path = std::string(line.substr(b + 1));
  if (e.path.empty() || e.path[0] != '/') return std::nullopt;
  return e;
}

}  // namespace

// The empty name stands for no shelf: ReadShelf finds nothing in it and PutOnShelf returns false.
std::string ShelfFile(const std::string& state_dir) { return state_dir.empty() ? "" : state_dir + "/read/shelf"; }

std::vector<ShelfEntry> ReadShelf(const std::string& file) {
  std::vector<ShelfEntry> entries;
  if (file.empty()) return entries;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) return entries;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Only parsed entries count towards the limit, so damaged lines take no places.
  for (size_t at = 0; at < text.size() && entries.size() < kShelfSize;) {
    // Without a final line end, find gives npos and min cuts it to the text's size; at then passes
    // the end and the loop stops.
    const size_t end = std::min(text.find('\n', at), text.size());
    if (std::optional<ShelfEntry> e = ParseLine(text.substr(at, end - at))) entries.push_back(*e);
    at = end + 1;
  }
  return entries;
}

bool PutOnShelf(const std::string& file, const ShelfEntry& entry) {
  // A title can lose its tabs harmlessly, but a path so altered would name another file, so it is
  // refused.
  if (file.empty() || entry.path.empty() || entry.path != Field(entry.path)) return false;
  std::vector<ShelfEntry> entries = ReadShelf(file);
  std::erase_if(entries, [&](const ShelfEntry& e) { return e.path == entry.path; });
  entries.insert(entries.begin(), entry);
  if (entries.size() > kShelfSize) entries.resize(kShelfSize);
  std::string text;
  for (const ShelfEntry& e : entries)
    text += std::to_string(std::clamp(e.percent, 0, 100)) + "\t" + Field(e.title) + "\t" + e.path + "\n";
  if (!CreatePrivateDirectories(DirectoryOf(file))) return false;
  return WriteFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), 0600);
}

int PercentRead(const std::string& record, const Book& book) {
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(record);
  if (!bytes) return 0;
  uint32_t top = 0;
  const std::string_view tag = "BCFU";
  // The exact length is checked before any byte is read, which keeps Little within the record.
  if (bytes->size() == kConfigRecordSize) {
    top = Little(*bytes, 2, 2);  // the newest history entry's top line
  } else if (bytes->size() == 96 && std::equal(tag.begin(), tag.end(), bytes->begin())) {
    top = Little(*bytes, 8, 4);
  } else {
    return 0;
  }
  const int lines = book.LineCount();
  // Top lines count from 1, so 0 means no place; an empty book must not reach the division.
  if (top == 0 || lines <= 0) return 0;
  const int64_t last_shown = std::min<int64_t>(int64_t(top) + kDefaultTextRows - 1, lines);
  return int(last_shown * 100 / lines);
}

int ShelfCommand(const BuildRequest& request, bool last, const std::string& scheme, std::istream& in,
                 std::ostream& out) {
  const ReadPlaces places = UserReadPlaces();
  const std::vector<ShelfEntry> entries = ReadShelf(ShelfFile(places.state_dir));
  if (entries.empty()) {
    out << "No manuscript has been read yet: `bindery read FILE` opens one, and it is kept here.\n";
    return 1;
  }
  size_t pick = 0;
  if (!last) {
    out << "Read lately:\n";
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string number = std::to_string(i + 1);
      const std::string percent = std::to_string(entries[i].percent) + "%";
      // ParseLine's limit of 100 keeps the percentage within four characters, so the padding's
      // unsigned subtraction cannot wrap.
      out << std::string(4 - std::min<size_t>(number.size(), 3), ' ') << number << "  "
          << std::string(4 - percent.size(), ' ') << percent << "  " << entries[i].title << "  ("
          << entries[i].path << ")\n";
    }
    out << "Which one? (1 to " << entries.size() << "; Enter for 1, Q to leave) " << std::flush;
    std::string line;
    if (!std::getline(in, line)) {
      out << "\n";
      return 1;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (line == "q" || line == "Q") return 1;
    if (!line.empty()) {
      // Being unsigned, n makes from_chars refuse a minus sign.
      size_t n = 0;
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
      if (ec != std::errc() || end != line.data() + line.size() || n < 1 || n > entries.size()) {
        out << "bindery: there is no " << line << " on the shelf\n";
        return 1;
      }
      pick = n - 1;
    }
  }
  // A copy carries over the caller's options; only the manuscript changes.
  BuildRequest chosen = request;
  chosen.manuscript = entries[pick].path;
  return ReadCommand(chosen, scheme);
}

}  // namespace bindery
