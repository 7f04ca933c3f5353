/*
 * Turns a manuscript line into its stored bytes and counts the characters it shows. A text line
 * goes through DividePlainLine, which splits off the part that must stay literal, and then through
 * EncodePlainLine, which has CodeBody code the rest or falls back to the verbatim marker. CodeBody
 * asks a DictionaryIndex, filled by its constructor, which pieces of the body are entries. Run
 * lines take a separate path through EncodeRunLine.
 */
#include "builder/image/line_coder.h"

#include <algorithm>

#include "book/book_image.h"

namespace bindery {

namespace {

// Run-line values that are never written raw: the carriage return would end
// the line, 0 followed by 0 would read as an escape, and the others are
// written escaped so that no tool along the way mistakes them for control
// bytes of a text stream.
void PutRunValue(std::string& out, uint8_t v) {
  char escape = 0;
  switch (v) {
    case 0: escape = '0'; break;
    case 9: escape = '1'; break;
    case 10: escape = '2'; break;
    case 13: escape = '3'; break;
    case 26: escape = '4'; break;
    case 27: escape = '5'; break;
    default: out.push_back(char(v)); return;
  }
  // Two zeros open the escape and the digit names the value: 13 is stored as 0, 0, '3'.
  out.push_back('\0');
  out.push_back('\0');
  out.push_back(escape);
}

}  // namespace

bool DividePlainLine(const ManuscriptLine& line, uint8_t page_break_char, PlainLineParts& parts,
                     std::string& error) {
  const std::string& text = line.text;
  // A reader would hide the whole of such a line: the author meant something else.
  if (HasUnclosedProgramMarker(text)) {
    error = kUnclosedProgramMessage;
    return false;
  }
  // What the reader does not show is stored as it is, for the menus to read.
  const size_t prefix_len = ShownTextStart(text);
  parts.prefix = text.substr(0, prefix_len);
  if (line.page_break) parts.prefix.push_back(char(page_break_char));
  parts.body = text.substr(prefix_len);
  parts.force_verbatim = false;
  // The page-break character is in the prefix by now, so one from 127 to 254 forces the verbatim
  // form too.
  for (char c : parts.prefix)
    if (IsHighByte(uint8_t(c))) parts.force_verbatim = true;
  // Only the first stored byte can read as a marker, so the body matters here only when no prefix
  // stands before it.
  if (parts.prefix.empty() && !parts.body.empty()) {
    uint8_t first = uint8_t(parts.body[0]);
    if (first == kVerbatimMarker || first == kAttributedRunStart || first == kUnattributedRunStart)
      parts.force_verbatim = true;
  }
  return true;
}

// Takes at most 7 bytes, since an eighth would be shifted into the length. "ab" gives
// 0x0200000000006261; the length keeps the key of a non-empty string from being 0, the mark of a
// free slot.
uint64_t PackEntry(std::string_view s) {
  uint64_t key = uint64_t(s.size()) << 56;
  for (size_t i = 0; i < s.size(); ++i) key |= uint64_t(uint8_t(s[i])) << (8 * i);
  return key;
}

DictionaryIndex::DictionaryIndex(const std::vector<std::string>& entries) : size_(entries.size()) {
  // An entry adds at most 6 keys, so at least half the slots stay free and a probe ends; 128
  // entries ask for 1,536 slots and get 2,048. The number stays a power of two for the mask in
  // SlotOf.
  size_t slots = 16;
  while (slots < 2 * size_t(kMaxEntryLength) * entries.size()) slots *= 2;
  keys_.assign(slots, 0);
  values_.assign(slots, -1);
  for (size_t k = 0; k < entries.size(); ++k) {
    const std::string& e = entries[k];
    if (e.empty() || e.size() > size_t(kMaxEntryLength)) continue;
    for (size_t len = 1; len <= e.size(); ++len) {
      uint64_t key = PackEntry(std::string_view(e).substr(0, len));
      size_t slot = SlotOf(key);
      keys_[slot] = key;
      if (len == e.size() && values_[slot] < 0) values_[slot] = int(k);  // the first of equal entries wins
    }
  }
}

// Returns the slot that holds key, or the free one where it belongs; probing wraps round at the
// end of the table.
size_t DictionaryIndex::SlotOf(uint64_t key) const {
  size_t mask = keys_.size() - 1;
  size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & mask;
  return slot;
}

int DictionaryIndex::Find(std::string_view s) const { return std::max(Match(s), -1); }

int DictionaryIndex::Match(std::string_view s) const {
  if (s.empty()) return -1;
  if (s.size() > size_t(kMaxEntryLength)) return -2;
  size_t slot = SlotOf(PackEntry(s));
  return keys_[slot] == 0 ? -2 : values_[slot];
}

std::optional<std::string> CodeBody(std::string_view body, const DictionaryIndex& dictionary) {
  constexpr int kNone = 1 << 30;
  size_t n = body.size();
  // cost[i]: fewest bytes for body[i..]; step[i]: 0 for a literal byte, else
  // the length of the entry taken there.
  std::vector<int> cost(n + 1, kNone), step(n + 1, 0), entry(n + 1, -1);
  cost[n] = 0;
  // Works from the end, so the cost of each shorter tail is known. For "abcdef" with "abcd",
  // "cdef" and "ab", cost[2] is 1 through "cdef", and "ab" then makes cost[0] 2, where "abcd"
  // would give 3.
  for (size_t i = n; i-- > 0;) {
    if (!IsHighByte(uint8_t(body[i])) && cost[i + 1] < kNone) {
      cost[i] = cost[i + 1] + 1;
      step[i] = 0;
    }
    size_t max_len = std::min<size_t>(kMaxEntryLength, n - i);
    for (size_t len = 1; len <= max_len; ++len) {
      int k = dictionary.Match(body.substr(i, len));
      if (k == -2) break;
      // A tie keeps the choice made earlier: a literal before an entry, and a shorter entry before
      // a longer one.
      if (k < 0 || cost[i + len] >= kNone || cost[i + len] + 1 >= cost[i]) continue;
      cost[i] = cost[i + len] + 1;
      step[i] = int(len);
      entry[i] = k;
    }
  }
  if (cost[0] >= kNone) return std::nullopt;
  std::string out;
  out.reserve(size_t(cost[0]));
  for (size_t i = 0; i < n;) {
    if (step[i] == 0) {
      out.push_back(body[i]);
      ++i;
    } else {
      out.push_back(char(kFirstDictionaryByte + entry[i]));
      i += size_t(step[i]);
    }
  }
  return out;
}

bool EncodePlainLine(const PlainLineParts& parts, const DictionaryIndex& dictionary, bool dictionary_on,
                     std::string& out, std::string& error) {
  if (!dictionary_on) {
    out = parts.prefix + parts.body;
    if (!out.empty() && (uint8_t(out[0]) == kAttributedRunStart || uint8_t(out[0]) == kUnattributedRunStart)) {
      error = "a line cannot start with this character when the dictionary is off";
      return false;
    }
    return true;
  }
  if (!parts.force_verbatim) {
    if (std::optional<std::string> coded = CodeBody(parts.body, dictionary)) {
      out = parts.prefix + *coded;
      return true;
    }
  }
  // Costs one byte more than the text, since nothing behind the marker is coded.
  out.clear();
  out.push_back(char(kVerbatimMarker));
  out += parts.prefix;
  out += parts.body;
  return true;
}

std::string EncodeRunLine(const ManuscriptLine& line) {
  bool attributed = line.kind == ManuscriptLine::Kind::kAttributedRun;
  std::string out(1, char(attributed ? kAttributedRunStart : kUnattributedRunStart));
  // Neighbouring cells of the same character and colour are one run.
  std::vector<RunCell> merged;
  // Empty cells are dropped first, so the cells on either side of one can still merge.
  for (const RunCell& c : line.run) {
    if (c.count <= 0) continue;
    if (!merged.empty() && merged.back().ch == c.ch && (!attributed || merged.back().attr == c.attr))
      merged.back().count += c.count;
    else
      merged.push_back(c);
  }
  for (const RunCell& c : merged) {
    // A count must fit one byte: 600 is written as 255, 255 and 90, each after its character.
    for (int left = c.count; left > 0; left -= 255) {
      if (attributed) PutRunValue(out, c.attr);
      PutRunValue(out, c.ch);
      PutRunValue(out, uint8_t(std::min(left, 255)));
    }
  }
  return out;
}

// A tab counts as 8 wherever it stands, and page_break is counted for a text line only.
int ExpandedLength(const ManuscriptLine& line) {
  if (line.kind != ManuscriptLine::Kind::kText) {
    int total = 0;
    for (const RunCell& c : line.run) total += std::max(c.count, 0);
    return total;
  }
  int total = line.page_break ? 1 : 0;
  for (char c : line.text) total += uint8_t(c) == kTab ? 8 : 1;
  return total;
}

}  // namespace bindery
