#include "builder/dictionary_builder.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "book/book_image.h"

namespace bindery {

namespace {

constexpr int kSlots = int(kDictionaryEntries);
constexpr int kInfinity = 1 << 29;

struct Candidate {
  std::string text;
  long count = 0;  // occurrences in the text, overlapping ones included
  long RawSavings() const { return count * long(text.size() - 1); }
};

// The text to be coded, with every substring that could be an entry found in
// advance: ids[6 * p + L - 1] is the candidate that starts at byte p and is L
// bytes long (or -1). Parsing with any set of entries is then a matter of
// testing membership, so the search can afford to re-parse the whole book
// many times.
class Corpus {
 public:
  Corpus(const std::vector<PlainLineParts>& lines, uint8_t page_break_char) {
    line_begin_.push_back(0);
    for (const PlainLineParts& l : lines) {
      if (l.force_verbatim || l.body.empty()) continue;
      text_ += l.body;
      line_begin_.push_back(uint32_t(text_.size()));
      max_line_ = std::max(max_line_, l.body.size());
    }
    ids_.assign(text_.size() * kMaxEntryLength, -1);
    std::unordered_map<uint64_t, int32_t> seen;
    seen.reserve(text_.size());
    auto id_of = [&](size_t p, size_t len) {
      std::string_view s(text_.data() + p, len);
      auto [it, inserted] = seen.emplace(PackEntry(s), int32_t(candidates_.size()));
      if (inserted) candidates_.push_back(Candidate{std::string(s), 0});
      ++candidates_[size_t(it->second)].count;
      return it->second;
    };
    for (size_t line = 0; line + 1 < line_begin_.size(); ++line) {
      size_t end = line_begin_[line + 1];
      for (size_t p = line_begin_[line]; p < end; ++p) {
        int32_t* row = &ids_[p * kMaxEntryLength];
        uint8_t b = uint8_t(text_[p]);
        if (IsHighByte(b)) {
          row[0] = id_of(p, 1);
          continue;
        }
        if (!EntryByteAllowed(b, page_break_char)) continue;
        for (size_t len = 2; len <= size_t(kMaxEntryLength) && p + len <= end; ++len) {
          if (!EntryByteAllowed(uint8_t(text_[p + len - 1]), page_break_char)) break;
          row[len - 1] = id_of(p, len);
        }
      }
    }
    cost_.resize(max_line_ + 1);
    choice_.resize(max_line_ + 1);
  }

  size_t LineCount() const { return line_begin_.size() - 1; }
  const std::vector<Candidate>& candidates() const { return candidates_; }

  // Bytes the line's body takes with the entries marked in in_dict; a body
  // that cannot be coded (a high byte without its entry) is stored verbatim:
  // the marker and every byte as it is. Adds the entries used to usage.
  int ParseLine(size_t line, const std::vector<uint8_t>& in_dict, std::vector<long>* usage) {
    size_t begin = line_begin_[line];
    size_t n = line_begin_[line + 1] - begin;
    cost_[n] = 0;
    for (size_t i = n; i-- > 0;) {
      size_t p = begin + i;
      int best = kInfinity;
      int32_t pick = -2;
      if (!IsHighByte(uint8_t(text_[p]))) {
        best = cost_[i + 1] + 1;
        pick = -1;
      }
      const int32_t* row = &ids_[p * kMaxEntryLength];
      size_t max_len = std::min<size_t>(kMaxEntryLength, n - i);
      for (size_t len = 1; len <= max_len; ++len) {
        int32_t id = row[len - 1];
        if (id >= 0 && in_dict[size_t(id)] && cost_[i + len] + 1 < best) {
          best = cost_[i + len] + 1;
          pick = id;
        }
      }
      cost_[i] = best;
      choice_[i] = pick;
    }
    if (cost_[0] >= kInfinity) return int(n) + 1;
    if (usage) {
      for (size_t i = 0; i < n;) {
        if (choice_[i] < 0) {
          ++i;
        } else {
          ++(*usage)[size_t(choice_[i])];
          i += candidates_[size_t(choice_[i])].text.size();
        }
      }
    }
    return cost_[0];
  }

  long ParseAll(const std::vector<uint8_t>& in_dict, std::vector<long>* usage, std::vector<int>* line_cost) {
    long total = 0;
    if (usage) usage->assign(candidates_.size(), 0);
    if (line_cost) line_cost->resize(LineCount());
    for (size_t l = 0; l < LineCount(); ++l) {
      int c = ParseLine(l, in_dict, usage);
      if (line_cost) (*line_cost)[l] = c;
      total += c;
    }
    return total;
  }

  // For each id in `wanted` (by flag), the lines holding it, in order.
  std::vector<std::vector<uint32_t>> LinesHolding(const std::vector<uint8_t>& wanted) const {
    std::vector<std::vector<uint32_t>> out(candidates_.size());
    std::vector<uint32_t> last(candidates_.size(), UINT32_MAX);
    for (size_t line = 0; line < LineCount(); ++line) {
      for (size_t p = line_begin_[line] * kMaxEntryLength; p < line_begin_[line + 1] * kMaxEntryLength; ++p) {
        int32_t id = ids_[p];
        if (id < 0 || !wanted[size_t(id)] || last[size_t(id)] == line) continue;
        last[size_t(id)] = uint32_t(line);
        out[size_t(id)].push_back(uint32_t(line));
      }
    }
    return out;
  }

 private:
  std::string text_;
  std::vector<uint32_t> line_begin_;
  size_t max_line_ = 0;
  std::vector<int32_t> ids_;
  std::vector<Candidate> candidates_;
  std::vector<int> cost_;
  std::vector<int32_t> choice_;
};

// Ids ordered by a score, largest first; ties by text so that the result does
// not depend on hash order.
template <typename Score>
void SortByScore(std::vector<int32_t>& ids, const std::vector<Candidate>& cands, Score score) {
  std::sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    long sa = score(a), sb = score(b);
    if (sa != sb) return sa > sb;
    return cands[size_t(a)].text < cands[size_t(b)].text;
  });
}

// Shrinks a large set of entries to the slots available: parse, keep what
// the parse leans on, repeat. Entries that only ever lose to better
// overlapping ones fall away in the early rounds.
std::vector<int32_t> Prune(Corpus& corpus, std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  std::vector<long> usage;
  while (int(set.size()) > slots) {
    corpus.ParseAll(in_dict, &usage, nullptr);
    SortByScore(set, cands, [&](int32_t id) { return usage[size_t(id)] * long(cands[size_t(id)].text.size() - 1); });
    size_t excess = set.size() - size_t(slots);
    size_t drop = std::max<size_t>(1, excess / 4);
    if (excess <= 8) drop = excess;  // the last few go together: one parse decides them
    for (size_t k = set.size() - drop; k < set.size(); ++k) in_dict[size_t(set[k])] = 0;
    set.resize(set.size() - drop);
  }
  return set;
}

}  // namespace

DictionaryChoice ChooseDictionary(const std::vector<PlainLineParts>& lines, uint8_t page_break_char) {
  Corpus corpus(lines, page_break_char);
  const auto& cands = corpus.candidates();

  std::vector<int32_t> multi;
  for (size_t id = 0; id < cands.size(); ++id)
    if (cands[id].text.size() >= 2 && cands[id].count >= 2) multi.push_back(int32_t(id));
  SortByScore(multi, cands, [&](int32_t id) { return cands[size_t(id)].RawSavings(); });

  constexpr size_t kPool = 1500;
  std::vector<int32_t> pool(multi.begin(), multi.begin() + std::min(kPool, multi.size()));
  std::vector<int32_t> chosen = Prune(corpus, pool, kSlots);

  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : chosen) in_dict[size_t(id)] = 1;
  std::vector<long> usage;
  DictionaryChoice result;
  result.estimated_body_bytes = corpus.ParseAll(in_dict, &usage, nullptr);

  // Longest first, as the format wants; among equals the most used first.
  std::sort(chosen.begin(), chosen.end(), [&](int32_t a, int32_t b) {
    const Candidate& ca = cands[size_t(a)];
    const Candidate& cb = cands[size_t(b)];
    if (ca.text.size() != cb.text.size()) return ca.text.size() > cb.text.size();
    if (usage[size_t(a)] != usage[size_t(b)]) return usage[size_t(a)] > usage[size_t(b)];
    return ca.text < cb.text;
  });
  for (int32_t id : chosen) result.entries.push_back(cands[size_t(id)].text);

  // A small text leaves slots over: single printable characters fill them
  // (the coder never prefers a one-character entry to the character itself),
  // then pairs of letters. Entries that never match change nothing.
  auto pad = [&](const std::string& e) {
    if (int(result.entries.size()) >= kSlots) return;
    if (e.find(char(page_break_char)) != std::string::npos) return;
    if (std::find(result.entries.begin(), result.entries.end(), e) == result.entries.end())
      result.entries.push_back(e);
  };
  for (int c = 'a'; c < 127; ++c) pad(std::string(1, char(c)));
  for (int c = ' '; c < 'a'; ++c) pad(std::string(1, char(c)));
  for (int a = 'a'; a <= 'z'; ++a)
    for (int b = 'a'; b <= 'z'; ++b) pad(std::string{char(a), char(b)});
  std::stable_sort(result.entries.begin(), result.entries.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return result;
}

}  // namespace bindery
