#include "builder/dictionary_builder.h"

#include <algorithm>
#include <numeric>
#include <thread>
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
  }

  // Working space of one parse; one per thread.
  struct Scratch {
    std::vector<int> cost;
    std::vector<int32_t> choice;
    bool record_used = false;
    std::vector<int32_t> used;  // entries the parse took, when record_used
  };
  Scratch MakeScratch() const { return Scratch{std::vector<int>(max_line_ + 1), std::vector<int32_t>(max_line_ + 1)}; }

  size_t LineCount() const { return line_begin_.size() - 1; }
  const std::vector<Candidate>& candidates() const { return candidates_; }

  // Bytes the line's body takes with the entries marked in in_dict; a body
  // that cannot be coded (a high byte without its entry) is stored verbatim:
  // the marker and every byte as it is. Adds the entries used to usage.
  int ParseLine(size_t line, const std::vector<uint8_t>& in_dict, std::vector<long>* usage, Scratch& scratch) const {
    std::vector<int>& cost = scratch.cost;
    std::vector<int32_t>& choice = scratch.choice;
    size_t begin = line_begin_[line];
    size_t n = line_begin_[line + 1] - begin;
    cost[n] = 0;
    for (size_t i = n; i-- > 0;) {
      size_t p = begin + i;
      int best = kInfinity;
      int32_t pick = -2;
      if (!IsHighByte(uint8_t(text_[p]))) {
        best = cost[i + 1] + 1;
        pick = -1;
      }
      const int32_t* row = &ids_[p * kMaxEntryLength];
      size_t max_len = std::min<size_t>(kMaxEntryLength, n - i);
      for (size_t len = 1; len <= max_len; ++len) {
        int32_t id = row[len - 1];
        if (id >= 0 && in_dict[size_t(id)] && cost[i + len] + 1 < best) {
          best = cost[i + len] + 1;
          pick = id;
        }
      }
      cost[i] = best;
      choice[i] = pick;
    }
    if (cost[0] >= kInfinity) return int(n) + 1;
    if (usage || scratch.record_used) {
      for (size_t i = 0; i < n;) {
        if (choice[i] < 0) {
          ++i;
        } else {
          if (usage) ++(*usage)[size_t(choice[i])];
          if (scratch.record_used) scratch.used.push_back(choice[i]);
          i += candidates_[size_t(choice[i])].text.size();
        }
      }
    }
    return cost[0];
  }

  // Parses every line; for each entry, the lines whose best parse uses it.
  // Only those lines can grow when the entry is taken out.
  std::vector<std::vector<uint32_t>> LinesUsing(const std::vector<uint8_t>& in_dict, std::vector<int>& line_cost) const {
    Scratch scratch = MakeScratch();
    scratch.record_used = true;
    std::vector<std::vector<uint32_t>> out(candidates_.size());
    line_cost.resize(LineCount());
    for (size_t l = 0; l < LineCount(); ++l) {
      scratch.used.clear();
      line_cost[l] = ParseLine(l, in_dict, nullptr, scratch);
      for (int32_t id : scratch.used)
        if (out[size_t(id)].empty() || out[size_t(id)].back() != l) out[size_t(id)].push_back(uint32_t(l));
    }
    return out;
  }

  long ParseAll(const std::vector<uint8_t>& in_dict, std::vector<long>* usage, std::vector<int>* line_cost) const {
    Scratch scratch = MakeScratch();
    long total = 0;
    if (usage) usage->assign(candidates_.size(), 0);
    if (line_cost) line_cost->resize(LineCount());
    for (size_t l = 0; l < LineCount(); ++l) {
      int c = ParseLine(l, in_dict, usage, scratch);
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


// Threads for the measuring steps; each has its own working space.
size_t WorkerCount() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8); }

// Runs fn(i, thread) for i in [0, n) on up to WorkerCount() threads. Each call writes only its own
// results, so the outcome does not depend on the scheduling.
template <typename Fn>
void ParallelFor(size_t n, Fn fn) {
  size_t threads = WorkerCount();
  threads = std::min(threads, std::max<size_t>(1, n / 8));
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i, 0);
    return;
  }
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (size_t i = t; i < n; i += threads) fn(i, t);
    });
  for (std::thread& th : pool) th.join();
}

// The last steps of pruning measure instead of estimating: an entry's loss
// is what the book grows by when that entry alone is taken out.
std::vector<int32_t> PruneExactly(const Corpus& corpus, std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  size_t threads = WorkerCount();
  std::vector<Corpus::Scratch> scratch;
  for (size_t t = 0; t < threads; ++t) scratch.push_back(corpus.MakeScratch());
  std::vector<int> line_cost;
  while (int(set.size()) > slots) {
    std::vector<std::vector<uint32_t>> lines_of = corpus.LinesUsing(in_dict, line_cost);
    std::vector<long> loss(set.size(), 0);
    std::vector<std::vector<uint8_t>> flags(threads, in_dict);  // each thread toggles its own copy
    ParallelFor(set.size(), [&](size_t i, size_t t) {
      flags[t][size_t(set[i])] = 0;
      long sum = 0;
      for (uint32_t l : lines_of[size_t(set[i])]) sum += corpus.ParseLine(l, flags[t], nullptr, scratch[t]) - line_cost[l];
      flags[t][size_t(set[i])] = 1;
      loss[i] = sum;
    });
    std::vector<size_t> order(set.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (loss[a] != loss[b]) return loss[a] < loss[b];
      return cands[size_t(set[a])].text < cands[size_t(set[b])].text;
    });
    size_t excess = set.size() - size_t(slots);
    size_t drop = std::max<size_t>(1, excess / 3);
    std::vector<uint8_t> dropped(set.size(), 0);
    for (size_t k = 0; k < drop; ++k) dropped[order[k]] = 1;
    std::vector<int32_t> kept;
    for (size_t i = 0; i < set.size(); ++i) {
      if (dropped[i])
        in_dict[size_t(set[i])] = 0;
      else
        kept.push_back(set[i]);
    }
    set = std::move(kept);
  }
  return set;
}

// Improves a full dictionary by exchanging an entry for a candidate while
// that shrinks the book. Estimates (the exact gain of adding a candidate
// alone, the exact loss of removing an entry alone) pick the pairs to try;
// each exchange is then measured exactly on the lines it touches and kept
// only when the total goes down.
void Exchange(const Corpus& corpus, std::vector<int32_t>& chosen, const std::vector<int32_t>& candidates,
              int rounds) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0), tracked(cands.size(), 0);
  for (int32_t id : chosen) in_dict[size_t(id)] = tracked[size_t(id)] = 1;
  for (int32_t id : candidates) tracked[size_t(id)] = 1;
  // Lines holding each candidate (the only ones it can shorten) and lines
  // using each entry (the only ones that grow without it).
  std::vector<std::vector<uint32_t>> lines_holding = corpus.LinesHolding(tracked);
  std::vector<std::vector<uint32_t>> lines_using;
  std::vector<int> line_cost;

  std::vector<int32_t> pool;  // everything that may be in the dictionary
  for (size_t id = 0; id < cands.size(); ++id)
    if (tracked[id]) pool.push_back(int32_t(id));
  size_t threads = WorkerCount();
  std::vector<Corpus::Scratch> scratch;
  for (size_t t = 0; t < threads; ++t) scratch.push_back(corpus.MakeScratch());
  Corpus::Scratch& main_scratch = scratch[0];

  for (int round = 0; round < rounds; ++round) {
    lines_using = corpus.LinesUsing(in_dict, line_cost);
    auto lines_of = [&](int32_t id) -> const std::vector<uint32_t>& {
      return in_dict[size_t(id)] ? lines_using[size_t(id)] : lines_holding[size_t(id)];
    };
    // For an entry: bytes lost without it; for a candidate: bytes won with it.
    std::vector<long> value(pool.size(), 0);
    std::vector<std::vector<uint8_t>> flags(threads, in_dict);  // each thread toggles its own copy
    ParallelFor(pool.size(), [&](size_t i, size_t t) {
      int32_t id = pool[i];
      bool member = in_dict[size_t(id)];
      flags[t][size_t(id)] = !member;
      long sum = 0;
      for (uint32_t l : lines_of(id)) {
        int c = corpus.ParseLine(l, flags[t], nullptr, scratch[t]);
        sum += member ? c - line_cost[l] : line_cost[l] - c;
      }
      flags[t][size_t(id)] = member;
      value[i] = sum;
    });
    std::vector<size_t> entries, outside;
    for (size_t i = 0; i < pool.size(); ++i) (in_dict[size_t(pool[i])] ? entries : outside).push_back(i);
    auto by = [&](bool ascending) {
      return [&, ascending](size_t a, size_t b) {
        if (value[a] != value[b]) return ascending ? value[a] < value[b] : value[a] > value[b];
        return cands[size_t(pool[a])].text < cands[size_t(pool[b])].text;
      };
    };
    std::sort(entries.begin(), entries.end(), by(true));
    std::sort(outside.begin(), outside.end(), by(false));


    int swaps = 0;
    std::vector<uint8_t> gone(pool.size(), 0);
    std::vector<uint32_t> lines;
    std::vector<int> fresh;
    for (size_t ci : outside) {
      if (value[ci] <= 0) break;
      int tries = 0;
      for (size_t ei : entries) {
        if (gone[ei]) continue;
        if (value[ei] >= value[ci] || ++tries > 4) break;
        int32_t c = pool[ci], e = pool[ei];
        lines.clear();
        // Only the lines that hold c or e can change. (Lines holding e, not
        // only those using it at the start of the round: earlier exchanges
        // may have put it to use elsewhere.)
        std::set_union(lines_holding[size_t(c)].begin(), lines_holding[size_t(c)].end(),
                       lines_holding[size_t(e)].begin(), lines_holding[size_t(e)].end(), std::back_inserter(lines));
        in_dict[size_t(e)] = 0;
        in_dict[size_t(c)] = 1;
        long delta = 0;
        fresh.resize(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
          fresh[k] = corpus.ParseLine(lines[k], in_dict, nullptr, main_scratch);
          delta += fresh[k] - line_cost[lines[k]];
        }
        if (delta < 0) {
          for (size_t k = 0; k < lines.size(); ++k) line_cost[lines[k]] = fresh[k];
          gone[ei] = 1;
          ++swaps;
          break;
        }
        in_dict[size_t(e)] = 1;
        in_dict[size_t(c)] = 0;
      }
    }
    if (swaps == 0) break;
  }
  chosen.clear();
  for (int32_t id : pool)
    if (in_dict[size_t(id)]) chosen.push_back(id);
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
  constexpr int kMeasuredExcess = 48;
  std::vector<int32_t> chosen = PruneExactly(corpus, Prune(corpus, pool, kSlots + kMeasuredExcess), kSlots);

  // Candidates for the exchanges: the strongest substrings left out, and
  // every high character (its entry can spare whole lines the verbatim
  // marker and keep them compressed).
  std::vector<uint8_t> is_chosen(cands.size(), 0);
  for (int32_t id : chosen) is_chosen[size_t(id)] = 1;
  std::vector<int32_t> others;
  constexpr size_t kExchangePool = 1000;
  for (int32_t id : multi) {
    if (others.size() >= kExchangePool) break;
    if (!is_chosen[size_t(id)]) others.push_back(id);
  }
  for (size_t id = 0; id < cands.size(); ++id)
    if (cands[id].text.size() == 1) others.push_back(int32_t(id));
  Exchange(corpus, chosen, others, 5);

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
