#include "builder/image/dictionary_builder.h"

#include <algorithm>
#include <numeric>

#include "book/book_image.h"
#include "builder/image/dictionary_corpus.h"

namespace bindery {

namespace {

constexpr int kSlots = int(kDictionaryEntries);

// Ids ordered by a score, largest first; ties by text so that the result does
// not depend on hash order.
template <typename Score>
void SortByScore(std::vector<int32_t>& ids, const std::vector<DictionaryCorpus::Candidate>& cands, Score score) {
  std::sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    long sa = score(a), sb = score(b);
    if (sa != sb) return sa > sb;
    return cands[size_t(a)].text < cands[size_t(b)].text;
  });
}

// The lines holding any of the candidates, ascending.
std::vector<uint32_t> LinesOfAny(const std::vector<std::vector<uint32_t>>& lines_holding,
                                 const std::vector<int32_t>& ids, size_t line_count) {
  std::vector<uint8_t> marked(line_count, 0);
  for (int32_t id : ids)
    for (uint32_t l : lines_holding[size_t(id)]) marked[l] = 1;
  std::vector<uint32_t> lines;
  for (size_t l = 0; l < line_count; ++l)
    if (marked[l]) lines.push_back(uint32_t(l));
  return lines;
}

// Shrinks a large set of entries to the slots available: parse, keep what
// the parse leans on, repeat. Entries that only ever lose to better
// overlapping ones fall away in the early rounds.
std::vector<int32_t> Prune(DictionaryCorpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
                           std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  DictionaryCorpus::Usage usage;
  corpus.CountUsage(parse, nullptr, usage);
  while (int(set.size()) > slots) {
    SortByScore(set, cands,
                [&](int32_t id) { return usage.total[size_t(id)] * long(cands[size_t(id)].text.size() - 1); });
    size_t excess = set.size() - size_t(slots);
    size_t drop = std::max<size_t>(1, excess / 4);
    if (excess <= 8) drop = excess;  // the last few go together: one parse decides them
    std::vector<int32_t> gone(set.end() - long(drop), set.end());
    for (int32_t id : gone) corpus.Toggle(parse, id);
    set.resize(set.size() - drop);
    if (int(set.size()) <= slots) break;
    // Only the lines holding what went can have changed.
    std::vector<uint32_t> changed = LinesOfAny(lines_holding, gone, corpus.LineCount());
    corpus.CountUsage(parse, &changed, usage);
  }
  return set;
}


// The last steps of pruning measure instead of estimating: an entry's loss
// is what the book grows by when that entry alone is taken out.
std::vector<int32_t> PruneExactly(DictionaryCorpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
                                  std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  corpus.ParseEverything(parse);
  DictionaryCorpus::Deltas deltas;
  corpus.Measure(parse, parse.in_dict, nullptr, deltas);
  while (int(set.size()) > slots) {
    std::vector<long> loss(set.size(), 0);
    for (size_t i = 0; i < set.size(); ++i) loss[i] = deltas.total[size_t(set[i])];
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
    std::vector<int32_t> kept, gone;
    for (size_t i = 0; i < set.size(); ++i) (dropped[i] ? gone : kept).push_back(set[i]);
    set = std::move(kept);
    for (int32_t id : gone) corpus.Toggle(parse, id);
    if (int(set.size()) <= slots) break;
    // Only the lines holding what went can have changed.
    std::vector<uint32_t> changed = LinesOfAny(lines_holding, gone, corpus.LineCount());
    for (uint32_t l : changed) corpus.Reparse(parse, l);
    corpus.Measure(parse, parse.in_dict, &changed, deltas);
  }
  return set;
}

// Improves a full dictionary by exchanging an entry for a candidate while
// that shrinks the book. Estimates (the exact gain of adding a candidate
// alone, the exact loss of removing an entry alone) pick the pairs to try;
// each exchange is then measured exactly on the lines it touches and kept
// only when the total goes down.
void Exchange(DictionaryCorpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
              std::vector<int32_t>& chosen, const std::vector<int32_t>& candidates, int rounds) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0), tracked(cands.size(), 0);
  for (int32_t id : chosen) in_dict[size_t(id)] = tracked[size_t(id)] = 1;
  for (int32_t id : candidates) tracked[size_t(id)] = 1;
  std::vector<int32_t> pool;  // everything that may be in the dictionary
  for (size_t id = 0; id < cands.size(); ++id)
    if (tracked[id]) pool.push_back(int32_t(id));

  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  corpus.ParseEverything(parse);
  DictionaryCorpus::Deltas deltas;
  corpus.Measure(parse, tracked, nullptr, deltas);
  for (int round = 0; round < rounds; ++round) {
    // For an entry: bytes lost without it; for a candidate: bytes won with it.
    std::vector<long> value(pool.size(), 0);
    for (size_t i = 0; i < pool.size(); ++i) {
      int32_t id = pool[i];
      value[i] = parse.in_dict[size_t(id)] ? deltas.total[size_t(id)] : -deltas.total[size_t(id)];
    }
    std::vector<size_t> entries, outside;
    for (size_t i = 0; i < pool.size(); ++i) (parse.in_dict[size_t(pool[i])] ? entries : outside).push_back(i);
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
    std::vector<int32_t> swapped;
    std::vector<uint32_t> lines;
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
        if (corpus.DeltaOfExchange(parse, c, e, lines) < 0) {
          corpus.Toggle(parse, e);
          corpus.Toggle(parse, c);
          for (uint32_t l : lines) corpus.Reparse(parse, l);
          swapped.push_back(c);
          swapped.push_back(e);
          gone[ei] = 1;
          ++swaps;
          break;
        }
      }
    }
    if (swaps == 0 || round + 1 == rounds) break;
    // The exchanges kept the parse current; only the lines they touched
    // need measuring again.
    std::vector<uint32_t> changed = LinesOfAny(lines_holding, swapped, corpus.LineCount());
    corpus.Measure(parse, tracked, &changed, deltas);
  }
  chosen.clear();
  for (int32_t id : pool)
    if (parse.in_dict[size_t(id)]) chosen.push_back(id);
}

}  // namespace

std::vector<uint32_t> DictionarySample(std::span<const uint32_t> sizes, size_t budget) {
  uint64_t total = 0;
  for (uint32_t s : sizes) total += s;
  std::vector<uint32_t> lines;
  if (total <= budget) {
    for (size_t i = 0; i < sizes.size(); ++i)
      if (sizes[i] > 0) lines.push_back(uint32_t(i));
    return lines;
  }
  // Runs rather than single lines: the sample keeps the text's own
  // neighbourhoods (a chapter's names, a table's words) as the book has them.
  const uint64_t runs = (sizes.size() + kDictionarySampleRun - 1) / kDictionarySampleRun;
  const uint64_t taken = std::clamp<uint64_t>((uint64_t(budget) * runs + total - 1) / total, 1, runs);
  for (uint64_t k = 0; k < taken; ++k) {
    const size_t first = size_t(k * runs / taken) * kDictionarySampleRun;
    for (size_t i = first; i < std::min(sizes.size(), first + kDictionarySampleRun); ++i)
      if (sizes[i] > 0) lines.push_back(uint32_t(i));
  }
  return lines;
}

DictionaryChoice ChooseDictionary(const std::vector<PlainLineParts>& lines, uint8_t page_break_char) {
  constexpr size_t kPool = 1500;
  DictionaryCorpus corpus(lines, page_break_char, kPool);
  const auto& cands = corpus.candidates();

  // The substrings, strongest first.
  std::vector<int32_t> multi(corpus.MultiCount());
  std::iota(multi.begin(), multi.end(), 0);
  const std::vector<int32_t>& pool = multi;
  constexpr int kMeasuredExcess = 48;
  const std::vector<std::vector<uint32_t>> lines_holding = corpus.LinesHolding();
  std::vector<int32_t> chosen =
      PruneExactly(corpus, lines_holding, Prune(corpus, lines_holding, pool, kSlots + kMeasuredExcess), kSlots);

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
  for (size_t id = corpus.MultiCount(); id < cands.size(); ++id) others.push_back(int32_t(id));
  Exchange(corpus, lines_holding, chosen, others, 5);

  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : chosen) in_dict[size_t(id)] = 1;
  std::vector<long> usage;
  DictionaryChoice result;
  result.estimated_body_bytes = corpus.ParseAll(corpus.Start(in_dict), &usage);

  // Longest first, as the format wants; among equals the most used first.
  std::sort(chosen.begin(), chosen.end(), [&](int32_t a, int32_t b) {
    const DictionaryCorpus::Candidate& ca = cands[size_t(a)];
    const DictionaryCorpus::Candidate& cb = cands[size_t(b)];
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
