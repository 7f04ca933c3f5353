#include "builder/image/dictionary_corpus.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace bindery {

namespace {

constexpr int kInfinity = 1 << 29;
constexpr uint16_t kNoId = 0xFFFF;
constexpr uint8_t kLengthBits = 0x3F;  // in a mask: bit L - 1 for the entry of length L
constexpr uint8_t kNoLiteral = 0x80;   // in a mask: the byte cannot stand for itself

// A substring of up to six bytes as one number, first byte highest and the
// rest zero: numeric order is the strings' order, and a shorter string never
// equals a longer one (no entry byte is zero).
uint64_t SortKey(std::string_view s) {
  uint64_t key = 0;
  for (size_t i = 0; i < s.size(); ++i) key |= uint64_t(uint8_t(s[i])) << (56 - 8 * i);
  return key;
}

uint64_t KeyPrefix(uint64_t key, size_t len) { return key & (~uint64_t(0) << (64 - 8 * len)); }

// Candidate ids by key, for the few thousand candidates the search weighs.
class KeyTable {
 public:
  explicit KeyTable(size_t count) {
    size_t size = 16;
    while (size < 4 * count) size *= 2;
    keys_.assign(size, 0);
    ids_.assign(size, kNoId);
    shift_ = 64 - std::countr_zero(size);
  }
  void Add(uint64_t key, uint16_t id) {
    size_t i = Slot(key);
    while (keys_[i] != 0) i = (i + 1) & (keys_.size() - 1);
    keys_[i] = key;
    ids_[i] = id;
  }
  uint16_t Find(uint64_t key) const {
    for (size_t i = Slot(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == key) return ids_[i];
      if (keys_[i] == 0) return kNoId;
    }
  }

 private:
  size_t Slot(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  std::vector<uint64_t> keys_;
  std::vector<uint16_t> ids_;
  int shift_ = 0;
};

// Threads for the measuring steps; each has its own working space.
size_t WorkerCount() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8); }

// Runs fn(i, thread) for i in [0, n) on up to `threads` threads. Each call writes only its own
// results, so the outcome does not depend on the scheduling.
template <typename Fn>
void ParallelFor(size_t n, size_t threads, Fn fn) {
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

}  // namespace

DictionaryCorpus::DictionaryCorpus(const std::vector<PlainLineParts>& lines, uint8_t page_break_char,
                                   size_t pool_size) {
  line_begin_.push_back(0);
  for (const PlainLineParts& l : lines) {
    if (l.force_verbatim || l.body.empty()) continue;
    text_ += l.body;
    line_begin_.push_back(uint32_t(text_.size()));
    max_line_ = std::max(max_line_, l.body.size());
  }
  auto allowed = [&](size_t p) { return EntryByteAllowed(uint8_t(text_[p]), page_break_char); };

  // Every position's longest entry-shaped substring, sorted: the
  // occurrences of any substring are then one run of the sorted keys.
  std::vector<uint64_t> keys;
  std::vector<long> high_count(256, 0);
  for (size_t line = 0; line < LineCount(); ++line) {
    size_t end = line_begin_[line + 1];
    for (size_t p = line_begin_[line]; p < end; ++p) {
      if (IsHighByte(uint8_t(text_[p]))) ++high_count[uint8_t(text_[p])];
      size_t len = 0;
      while (len < size_t(kMaxEntryLength) && p + len < end && allowed(p + len)) ++len;
      if (len >= 2) keys.push_back(SortKey(std::string_view(text_.data() + p, len)));
    }
  }
  std::sort(keys.begin(), keys.end());
  struct Counted {
    long score;
    uint64_t key;
    long count;
  };
  std::vector<Counted> counted;
  for (size_t len = 2; len <= size_t(kMaxEntryLength); ++len) {
    for (size_t i = 0; i < keys.size();) {
      uint64_t prefix = KeyPrefix(keys[i], len);
      size_t j = i + 1;
      while (j < keys.size() && KeyPrefix(keys[j], len) == prefix) ++j;
      long count = long(j - i);
      // A key shorter than len has a zero byte at len - 1.
      if (count >= 2 && ((prefix >> (64 - 8 * len)) & 0xFF) != 0)
        counted.push_back(Counted{count * long(len - 1), prefix, count});
      i = j;
    }
  }
  keys = std::vector<uint64_t>();
  // Strongest first; ties by text, so that the result does not depend on
  // the order the substrings were met in.
  auto stronger = [](const Counted& a, const Counted& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.key < b.key;
  };
  size_t kept = std::min(pool_size, counted.size());
  std::partial_sort(counted.begin(), counted.begin() + long(kept), counted.end(), stronger);
  counted.resize(kept);
  for (const Counted& c : counted) {
    std::string s;
    for (int shift = 56; shift >= 0 && uint8_t(c.key >> shift) != 0; shift -= 8) s.push_back(char(c.key >> shift));
    candidates_.push_back(Candidate{s, c.count});
  }
  multi_count_ = candidates_.size();
  for (int b = 0; b < 256; ++b)
    if (high_count[size_t(b)] > 0) candidates_.push_back(Candidate{std::string(1, char(b)), high_count[size_t(b)]});

  KeyTable table(candidates_.size());
  for (size_t id = 0; id < candidates_.size(); ++id) table.Add(SortKey(candidates_[id].text), uint16_t(id));
  ids_.assign(text_.size() * kMaxEntryLength, kNoId);
  lengths_.assign(text_.size(), 0);
  occurrences_.resize(candidates_.size());
  for (size_t line = 0; line < LineCount(); ++line) {
    size_t end = line_begin_[line + 1];
    for (size_t p = line_begin_[line]; p < end; ++p) {
      auto put = [&](size_t len, uint16_t id) {
        if (id == kNoId) return;
        ids_[p * kMaxEntryLength + len - 1] = id;
        lengths_[p] |= uint8_t(1u << (len - 1));
        occurrences_[id].push_back(Occurrence{uint32_t(line), uint32_t(p)});
      };
      if (IsHighByte(uint8_t(text_[p]))) {
        put(1, table.Find(SortKey(std::string_view(text_.data() + p, 1))));
        continue;
      }
      if (!allowed(p)) continue;
      uint64_t key = uint64_t(uint8_t(text_[p])) << 56;
      for (size_t len = 2; len <= size_t(kMaxEntryLength) && p + len <= end && allowed(p + len - 1); ++len) {
        key |= uint64_t(uint8_t(text_[p + len - 1])) << (64 - 8 * len);
        put(len, table.Find(key));
      }
    }
  }
  scratch_.resize(WorkerCount());
  for (Scratch& s : scratch_) {
    size_t c = candidates_.size(), slots = max_line_ * kMaxEntryLength + 1;
    s.cost.resize(max_line_ + 8);
    s.step.resize(max_line_ + 1);
    s.seen.assign(c, 0);
    s.used.assign(c, 0);
    s.head.resize(c);
    s.next.resize(slots);
    s.position.resize(slots);
  }
}

std::vector<std::vector<uint32_t>> DictionaryCorpus::LinesHolding() const {
  std::vector<std::vector<uint32_t>> out(candidates_.size());
  for (size_t id = 0; id < candidates_.size(); ++id)
    for (const Occurrence& o : occurrences_[id])
      if (out[id].empty() || out[id].back() != o.line) out[id].push_back(o.line);
  return out;
}

DictionaryCorpus::Parse DictionaryCorpus::Start(const std::vector<uint8_t>& in_dict) const {
  Parse parse;
  parse.in_dict = in_dict;
  parse.mask.resize(text_.size());
  for (size_t p = 0; p < text_.size(); ++p) {
    uint8_t m = IsHighByte(uint8_t(text_[p])) ? kNoLiteral : 0;
    for (unsigned all = lengths_[p]; all != 0; all &= all - 1) {
      unsigned len = unsigned(std::countr_zero(all)) + 1;
      if (in_dict[ids_[p * kMaxEntryLength + len - 1]]) m |= uint8_t(1u << (len - 1));
    }
    parse.mask[p] = m;
  }
  return parse;
}

void DictionaryCorpus::Toggle(Parse& parse, int32_t id) const {
  parse.in_dict[size_t(id)] ^= 1;
  uint8_t bit = BitOf(id);
  for (const Occurrence& o : occurrences_[size_t(id)]) parse.mask[o.position] ^= bit;
}

void DictionaryCorpus::ParseEverything(Parse& parse) {
  parse.line_cost.resize(LineCount());
  parse.taken.resize(text_.size());
  parse.costs.resize(text_.size());
  for (size_t l = 0; l < LineCount(); ++l) Reparse(parse, l);
}

void DictionaryCorpus::Reparse(Parse& parse, size_t line) {
  Scratch& scratch = scratch_[0];
  size_t begin = line_begin_[line], n = line_begin_[line + 1] - begin;
  const uint8_t* mask = &parse.mask[begin];
  int cost = ParseMasked(mask, n, scratch);
  parse.line_cost[line] = cost;
  Parse::Costs* costs = &parse.costs[begin];
  uint8_t* taken = &parse.taken[begin];
  std::fill(taken, taken + n, uint8_t(0));
  for (size_t i = 0; i < n; ++i) costs[i] = Parse::Costs{kInfinity, scratch.cost[i]};
  if (cost <= int(n)) {
    for (size_t i = 0; i < n; i += scratch.step[i] ? scratch.step[i] : 1) taken[i] = scratch.step[i];
  }
  // The same edges forwards.
  costs[0].before = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    int next = costs[i].before + 1;
    if (!(mask[i] & kNoLiteral) && next < costs[i + 1].before) costs[i + 1].before = next;
    for (unsigned m = mask[i] & kLengthBits; m != 0; m &= m - 1) {
      size_t len = size_t(std::countr_zero(m)) + 1;
      if (i + len < n && next < costs[i + len].before) costs[i + len].before = next;
    }
  }
}

long DictionaryCorpus::ParseAll(const Parse& parse, std::vector<long>* usage) {
  Scratch& scratch = scratch_[0];
  long total = 0;
  if (usage) usage->assign(candidates_.size(), 0);
  for (size_t l = 0; l < LineCount(); ++l) {
    size_t begin = line_begin_[l], n = line_begin_[l + 1] - begin;
    int cost = ParseMasked(&parse.mask[begin], n, scratch);
    if (usage && cost <= int(n)) ForEachTaken(begin, n, scratch, [&](int32_t id) { ++(*usage)[size_t(id)]; });
    total += cost;
  }
  return total;
}

void DictionaryCorpus::CountUsage(const Parse& parse, const std::vector<uint32_t>* lines, Usage& usage) {
  if (usage.of_line.size() != LineCount()) {
    usage.total.assign(candidates_.size(), 0);
    usage.of_line.assign(LineCount(), {});
  }
  Scratch& scratch = scratch_[0];
  size_t count = lines ? lines->size() : LineCount();
  for (size_t i = 0; i < count; ++i) {
    size_t l = lines ? size_t((*lines)[i]) : i;
    std::vector<uint16_t>& taken = usage.of_line[l];
    for (uint16_t id : taken) --usage.total[id];
    taken.clear();
    size_t begin = line_begin_[l], n = line_begin_[l + 1] - begin;
    if (ParseMasked(&parse.mask[begin], n, scratch) <= int(n))
      ForEachTaken(begin, n, scratch, [&](int32_t id) { taken.push_back(uint16_t(id)); });
    for (uint16_t id : taken) ++usage.total[id];
  }
}

void DictionaryCorpus::Measure(const Parse& parse, const std::vector<uint8_t>& wanted,
                               const std::vector<uint32_t>* lines, Deltas& deltas) {
  if (deltas.of_line.size() != LineCount()) {
    deltas.total.assign(candidates_.size(), 0);
    deltas.of_line.assign(LineCount(), {});
  }
  size_t count = lines ? lines->size() : LineCount();
  auto line_at = [&](size_t i) { return lines ? size_t((*lines)[i]) : i; };
  // Each line is read once with all the candidates it holds, so the bytes a
  // measurement needs are the ones just read.
  std::vector<std::vector<Deltas::Item>> fresh(count);
  constexpr size_t kChunk = 64;  // lines a thread takes at a time
  ParallelFor((count + kChunk - 1) / kChunk, scratch_.size(), [&](size_t chunk, size_t t) {
    for (size_t i = chunk * kChunk; i < std::min(count, (chunk + 1) * kChunk); ++i)
      MeasureLine(parse, line_at(i), wanted, fresh[i], scratch_[t]);
  });
  for (size_t i = 0; i < count; ++i) {
    std::vector<Deltas::Item>& kept = deltas.of_line[line_at(i)];
    for (const Deltas::Item& item : kept) deltas.total[item.id] -= item.delta;
    for (const Deltas::Item& item : fresh[i]) deltas.total[item.id] += item.delta;
    kept = std::move(fresh[i]);
  }
}

// One candidate's occurrences, line by line, lines ascending.
class DictionaryCorpus::Cursor {
 public:
  Cursor(const DictionaryCorpus& corpus, int32_t id)
      : occ_(corpus.occurrences_[size_t(id)]),
        length_(corpus.candidates_[size_t(id)].text.size()),
        bit_(corpus.BitOf(id)) {}
  std::span<const Occurrence> In(uint32_t line) {
    while (k_ < occ_.size() && occ_[k_].line < line) ++k_;
    size_t first = k_;
    while (k_ < occ_.size() && occ_[k_].line == line) ++k_;
    return std::span<const Occurrence>(occ_.data() + first, k_ - first);
  }
  size_t length() const { return length_; }
  uint8_t bit() const { return bit_; }

 private:
  const std::vector<Occurrence>& occ_;
  size_t length_;
  uint8_t bit_;
  size_t k_ = 0;
};

long DictionaryCorpus::DeltaOfExchange(const Parse& parse, int32_t in, int32_t out,
                                       const std::vector<uint32_t>& lines) {
  Scratch& scratch = scratch_[0];
  Cursor added(*this, in), removed(*this, out);
  long delta = 0;
  for (uint32_t l : lines) {
    std::span<const Occurrence> a = added.In(l), r = removed.In(l);
    int cost;
    if (r.empty() && a.size() == 1) {
      cost = CostWithOneMore(parse, l, a[0].position, added.length());
    } else {
      // Both lists ascend; merged, the flips ascend too.
      scratch.flips.clear();
      size_t i = 0, j = 0;
      while (i < a.size() || j < r.size()) {
        if (j == r.size() || (i < a.size() && a[i].position < r[j].position))
          scratch.flips.push_back(Flip{a[i++].position, added.bit()});
        else
          scratch.flips.push_back(Flip{r[j++].position, removed.bit()});
      }
      cost = CostWithFlips(parse, l, scratch);
    }
    delta += cost - parse.line_cost[l];
  }
  return delta;
}

// A raw cost of kInfinity or more: no parse codes the body, which is then
// stored verbatim, the marker and every byte.
int DictionaryCorpus::Finished(int raw, size_t line) const {
  return raw >= kInfinity ? int(line_begin_[line + 1] - line_begin_[line]) + 1 : raw;
}

// The fewest bytes for the n bytes under the masks, by an optimal parse;
// scratch.cost[i] is the cost from byte i on and scratch.step[i] the length
// of the entry the parse takes there (0: the byte itself). Among parses of
// equal cost the same one is always taken: the byte itself first, then
// shorter entries before longer ones, a longer one only when strictly
// better, as the line coder does.
int DictionaryCorpus::ParseMasked(const uint8_t* mask, size_t n, Scratch& scratch) const {
  int* cost = scratch.cost.data();
  uint8_t* step = scratch.step.data();
  cost[n] = 0;
  for (size_t i = n; i-- > 0;) {
    unsigned m = mask[i];
    int best = kInfinity;
    uint8_t pick = 0;
    if (!(m & kNoLiteral)) best = cost[i + 1] + 1;
    for (m &= kLengthBits; m != 0; m &= m - 1) {
      size_t len = size_t(std::countr_zero(m)) + 1;
      if (cost[i + len] + 1 < best) {
        best = cost[i + len] + 1;
        pick = uint8_t(len);
      }
    }
    cost[i] = best;
    step[i] = pick;
  }
  return cost[0] >= kInfinity ? int(n) + 1 : cost[0];
}

template <typename Fn>
void DictionaryCorpus::ForEachTaken(size_t begin, size_t n, const Scratch& scratch, Fn fn) const {
  for (size_t i = 0; i < n;) {
    if (scratch.step[i] == 0) {
      ++i;
    } else {
      fn(int32_t(ids_[(begin + i) * kMaxEntryLength + scratch.step[i] - 1]));
      i += scratch.step[i];
    }
  }
}

void DictionaryCorpus::MeasureLine(const Parse& parse, size_t line, const std::vector<uint8_t>& wanted,
                                 std::vector<Deltas::Item>& out, Scratch& scratch) const {
  size_t begin = line_begin_[line], end = line_begin_[line + 1];
  uint32_t stamp = ++scratch.generation;
  scratch.met.clear();
  size_t slots = 0;
  // From the end back, so that each list runs forwards.
  for (size_t p = end; p-- > begin;) {
    for (unsigned all = lengths_[p]; all != 0; all &= all - 1) {
      unsigned len = unsigned(std::countr_zero(all)) + 1;
      int32_t id = ids_[p * kMaxEntryLength + len - 1];
      if (!wanted[size_t(id)]) continue;
      if (scratch.seen[size_t(id)] != stamp) {
        scratch.seen[size_t(id)] = stamp;
        scratch.head[size_t(id)] = -1;
        scratch.met.push_back(id);
      }
      if (parse.taken[p] == len) scratch.used[size_t(id)] = stamp;
      scratch.position[slots] = uint32_t(p);
      scratch.next[slots] = uint32_t(scratch.head[size_t(id)]);
      scratch.head[size_t(id)] = int32_t(slots++);
    }
  }
  for (int32_t id : scratch.met) {
    bool member = parse.in_dict[size_t(id)];
    // An entry the parse does not take costs nothing to lose.
    if (member && scratch.used[size_t(id)] != stamp) continue;
    int32_t k = scratch.head[size_t(id)];
    int cost;
    if (!member && scratch.next[size_t(k)] == UINT32_MAX) {
      cost = CostWithOneMore(parse, line, scratch.position[size_t(k)], candidates_[size_t(id)].text.size());
    } else {
      scratch.flips.clear();
      for (; k >= 0; k = int32_t(scratch.next[size_t(k)])) scratch.flips.push_back(Flip{scratch.position[size_t(k)], BitOf(id)});
      cost = CostWithFlips(parse, line, scratch);
    }
    if (cost != parse.line_cost[line]) out.push_back(Deltas::Item{uint16_t(id), cost - parse.line_cost[line]});
  }
}

// The line's cost with one more entry, found once in it at `position`: a
// parse either leaves it (the kept cost) or takes it, reaching it by the
// kept parse of the bytes before and going on by the kept parse of the
// bytes after, which cannot take it.
int DictionaryCorpus::CostWithOneMore(const Parse& parse, size_t line, size_t position, size_t length) const {
  size_t begin = line_begin_[line], end = line_begin_[line + 1];
  int rest = position + length == end ? 0 : parse.costs[position + length].after;
  return Finished(std::min(parse.costs[begin].after, parse.costs[position].before + 1 + rest), line);
}

// The line's cost with scratch.flips (ascending, all in this line) applied
// to the masks. A parse of the changed dictionary reaches some byte in
// first - 5 .. first (no entry is longer than six) by a path that no flip
// touches, and goes on from any byte past the last flip as the kept parse
// does; only the stretch between needs parsing again.
int DictionaryCorpus::CostWithFlips(const Parse& parse, size_t line, Scratch& scratch) const {
  const std::vector<Flip>& flips = scratch.flips;
  size_t begin = line_begin_[line], end = line_begin_[line + 1];
  size_t first = flips.front().position, last = flips.back().position;
  size_t lo = std::max(begin, first >= 5 ? first - 5 : 0);
  size_t hi = std::min(last + size_t(kMaxEntryLength), end);
  int* d = scratch.cost.data();  // d[j - lo] for j in lo .. hi
  for (size_t j = last + 1; j < hi; ++j) d[j - lo] = parse.costs[j].after;
  d[hi - lo] = hi == end ? 0 : parse.costs[hi].after;
  const uint8_t* mask = parse.mask.data();
  size_t k = flips.size() - 1;  // the next flip down
  for (size_t j = last + 1; j-- > lo;) {
    unsigned m = mask[j];
    if (j == flips[k].position) {
      m ^= flips[k].bits;
      while (k > 0 && flips[k - 1].position == j) m ^= flips[--k].bits;
      if (k > 0) --k;
    }
    int* here = d + (j - lo);
    int best = m & kNoLiteral ? kInfinity : here[1] + 1;
    for (m &= kLengthBits; m != 0; m &= m - 1) best = std::min(best, here[std::countr_zero(m) + 1] + 1);
    here[0] = best;
  }
  int result = kInfinity;
  for (size_t v = lo; v <= first; ++v) result = std::min(result, parse.costs[v].before + d[v - lo]);
  return Finished(result, line);
}

}  // namespace bindery
