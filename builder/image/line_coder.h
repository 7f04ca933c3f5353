// Coding one manuscript line into the bytes a book stores for it.
//
// A plain line is coded with the fewest bytes the dictionary allows (an
// optimal parse over the line, not the greedy longest match). What a caller
// may rely on: the stored bytes decode to exactly the line's text; the
// "-C-" and "[X...]" markers and the page-break character stay literal bytes
// at the start; colour codes stay literal; a line whose text needs literal
// bytes 127 to 254 that the dictionary cannot stand for is stored behind the
// verbatim marker. Run lines write the values 0, 9, 10, 13, 26 and 27 as
// escapes, so that a raw carriage return always ends the line.
#ifndef BINDERY_BUILDER_IMAGE_LINE_CODER_H_
#define BINDERY_BUILDER_IMAGE_LINE_CODER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/text/manuscript.h"

namespace bindery {

inline constexpr int kMaxEntryLength = 6;

// A plain line divided for coding: a prefix stored as it is (the line-start
// marker with its program reference, then the page-break character when the
// line starts a page) and the body that the dictionary may code.
struct PlainLineParts {
  std::string prefix;
  std::string body;
  // The line cannot be coded with the dictionary at all: its first stored
  // byte would read as a marker (0x00, 0x01, 0x1B), or the prefix holds bytes
  // that would read as dictionary bytes.
  bool force_verbatim = false;
};

// What a program entry without its closing "]" is told.
inline constexpr const char* kUnclosedProgramMessage =
    "a line starting with \"[X\" names a program and needs its closing \"]\"";

// Divides a text line. Fails (with kUnclosedProgramMessage) for a program
// entry without its closing "]".
bool DividePlainLine(const ManuscriptLine& line, uint8_t page_break_char, PlainLineParts& parts,
                     std::string& error);

// True for a byte that reads as a dictionary byte in a plain line.
inline bool IsHighByte(uint8_t b) { return b >= 127 && b <= 254; }

// True for a byte a dictionary entry may hold besides the single-character
// entries for high bytes: printable characters that mean nothing else.
inline bool EntryByteAllowed(uint8_t b, uint8_t page_break_char) {
  return b >= 32 && b < 127 && b != page_break_char;
}

// A string of 1 to 6 bytes packed into one number (its length in the top byte).
uint64_t PackEntry(std::string_view s);

// Looks up dictionary entries; entry k stands for byte 127 + k.
class DictionaryIndex {
 public:
  explicit DictionaryIndex(const std::vector<std::string>& entries);
  int Find(std::string_view s) const;  // -1 when absent
  // As Find, but -2 when s does not even begin an entry: then no longer
  // string that starts with s is one either.
  int Match(std::string_view s) const;
  size_t size() const { return size_; }

 private:
  // Open addressing on PackEntry keys, 0 for a free slot; every entry and
  // every beginning of one has a slot, whose value is the entry (the first
  // of equal ones) or -1.
  size_t SlotOf(uint64_t key) const;
  std::vector<uint64_t> keys_;
  std::vector<int> values_;
  size_t size_ = 0;
};

// Codes a body with the fewest bytes; nullopt when a high byte in it has no
// single-character entry (the line then needs the verbatim marker).
std::optional<std::string> CodeBody(std::string_view body, const DictionaryIndex& dictionary);

// The stored bytes of a plain line (without its carriage return).
// dictionary_on false stores the text as it is; that fails for a line whose
// first byte would mark a run line.
bool EncodePlainLine(const PlainLineParts& parts, const DictionaryIndex& dictionary, bool dictionary_on,
                     std::string& out, std::string& error);

// The stored bytes of a run line (without its carriage return).
std::string EncodeRunLine(const ManuscriptLine& line);

// Characters a line shows when decoded with its codes kept (tabs as eight).
int ExpandedLength(const ManuscriptLine& line);

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_LINE_CODER_H_
