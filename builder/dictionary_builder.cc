#include "builder/dictionary_builder.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <span>
#include <thread>

#include "book/book_image.h"

namespace bindery {

namespace {

constexpr int kSlots = int(kDictionaryEntries);
constexpr int kInfinity = 1 << 29;
constexpr uint16_t kNoId = 0xFFFF;

struct Candidate {
  std::string text;
  long count = 0;  // occurrences in the text, overlapping ones included
  long RawSavings() const { return count * long(text.size() - 1); }
};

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

// The text to be coded, with the candidates the search weighs found in
// advance: the `pool_size` substrings of 2 to 6 bytes that would save the most
// bytes if every occurrence were coded (ids 0 on, strongest first), then every
// high character the text holds. ids_[6 * p + L - 1] is the candidate that
// starts at byte p and is L bytes long, lengths_[p] has bit L - 1 set when
// there is one. Parsing with any set of entries is then a matter of testing
// membership in a table of a few thousand flags, so the search can afford to
// re-parse the whole book many times; the table and the per-byte rows are
// small enough to stay in the processor's caches.
class Corpus {
 public:
  Corpus(const std::vector<PlainLineParts>& lines, uint8_t page_break_char, size_t pool_size) {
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
  }

  size_t LineCount() const { return line_begin_.size() - 1; }
  const std::vector<Candidate>& candidates() const { return candidates_; }
  // Ids below this are the substrings, strongest first; the rest are the high characters.
  size_t MultiCount() const { return multi_count_; }

  // For each candidate, the lines holding it, in order.
  std::vector<std::vector<uint32_t>> LinesHolding() const {
    std::vector<std::vector<uint32_t>> out(candidates_.size());
    for (size_t id = 0; id < candidates_.size(); ++id)
      for (const Occurrence& o : occurrences_[id])
        if (out[id].empty() || out[id].back() != o.line) out[id].push_back(o.line);
    return out;
  }

  // A change of one byte's mask: the entry of that length starting there
  // comes in or goes out.
  struct Flip {
    uint32_t position;
    uint8_t bits;
  };

  // Working space of one parse; one per thread.
  struct Scratch {
    std::vector<int> cost;
    std::vector<uint8_t> step;  // length of the entry the parse takes at each byte, 0 for the byte itself
    std::vector<Flip> flips;
    // The candidates met in the line being measured, and for each its
    // occurrences there as a list through next (seen and used mark the line
    // they were last set for).
    std::vector<int32_t> met;
    std::vector<uint32_t> seen, used;
    uint32_t generation = 0;
    std::vector<int32_t> head;
    std::vector<uint32_t> next, position;
  };
  Scratch MakeScratch() const {
    size_t c = candidates_.size(), slots = max_line_ * kMaxEntryLength + 1;
    return Scratch{std::vector<int>(max_line_ + 8), std::vector<uint8_t>(max_line_ + 1), {}, {},
                   std::vector<uint32_t>(c, 0), std::vector<uint32_t>(c, 0), 0,
                   std::vector<int32_t>(c), std::vector<uint32_t>(slots), std::vector<uint32_t>(slots)};
  }

  // A dictionary, and when parsed, its parse of the whole text: what the
  // search keeps between steps so that the effect of changing an entry or
  // two can be measured on a few bytes of each line they touch.
  struct Parse {
    std::vector<uint8_t> in_dict;
    std::vector<uint8_t> mask;  // per byte: bit L - 1 when the entry of length L starting there is in
                                // the dictionary, kNoLiteral when the byte cannot stand for itself
    std::vector<uint8_t> taken;  // per byte: the length of the entry the parse takes there, or 0
    std::vector<int> line_cost;
    struct Costs {
      int before;  // fewest bytes for the line's text up to this byte
      int after;   // fewest bytes for the line's text from this byte on
    };
    std::vector<Costs> costs;
  };

  Parse Start(const std::vector<uint8_t>& in_dict) const {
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

  // Takes an entry in or out of the dictionary; the parse of the lines it
  // touches is stale until they are parsed again.
  void Toggle(Parse& parse, int32_t id) const {
    parse.in_dict[size_t(id)] ^= 1;
    uint8_t bit = BitOf(id);
    for (const Occurrence& o : occurrences_[size_t(id)]) parse.mask[o.position] ^= bit;
  }

  // The text's cost under the dictionary, without keeping the parse; adds
  // the entries taken to usage.
  long ParseAll(const Parse& parse, std::vector<long>* usage) const {
    Scratch scratch = MakeScratch();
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

  // How often the parse takes each entry, kept line by line so that after a
  // change of dictionary only the lines it touched need parsing again.
  struct Usage {
    std::vector<std::vector<uint16_t>> of_line;  // the entries each line's parse takes
    std::vector<long> total;                     // per candidate
  };

  // Counts on the given lines (all of them when null).
  void CountUsage(const Parse& parse, const std::vector<uint32_t>* lines, Usage& usage) const {
    if (usage.total.empty()) {
      usage.total.assign(candidates_.size(), 0);
      usage.of_line.assign(LineCount(), {});
    }
    Scratch scratch = MakeScratch();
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

  void ParseEverything(Parse& parse) const {
    parse.line_cost.resize(LineCount());
    parse.taken.resize(text_.size());
    parse.costs.resize(text_.size());
    Scratch scratch = MakeScratch();
    for (size_t l = 0; l < LineCount(); ++l) Reparse(parse, l, scratch);
  }

  void Reparse(Parse& parse, size_t line, Scratch& scratch) const {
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

  // What toggling each wanted candidate alone would change the text's cost
  // by, kept line by line so that after a change of dictionary only the
  // lines it touched need measuring again.
  struct Deltas {
    struct Item {
      uint16_t id;
      int delta;
    };
    std::vector<std::vector<Item>> of_line;  // the candidates whose toggling changes the line
    std::vector<long> total;                 // per candidate
  };

  // Measures the given lines (ascending; all of them when null) under their
  // current parse. Each line is read once with all the candidates it holds,
  // so the bytes a measurement needs are the ones just read.
  void Measure(const Parse& parse, const std::vector<uint8_t>& wanted, const std::vector<uint32_t>* lines,
               Deltas& deltas, std::vector<Scratch>& scratch) const {
    if (deltas.total.empty()) {
      deltas.total.assign(candidates_.size(), 0);
      deltas.of_line.assign(LineCount(), {});
    }
    size_t count = lines ? lines->size() : LineCount();
    auto line_at = [&](size_t i) { return lines ? size_t((*lines)[i]) : i; };
    std::vector<std::vector<Deltas::Item>> fresh(count);
    constexpr size_t kChunk = 64;  // lines a thread takes at a time
    ParallelFor((count + kChunk - 1) / kChunk, scratch.size(), [&](size_t chunk, size_t t) {
      for (size_t i = chunk * kChunk; i < std::min(count, (chunk + 1) * kChunk); ++i)
        MeasureLine(parse, line_at(i), wanted, fresh[i], scratch[t]);
    });
    for (size_t i = 0; i < count; ++i) {
      std::vector<Deltas::Item>& kept = deltas.of_line[line_at(i)];
      for (const Deltas::Item& item : kept) deltas.total[item.id] -= item.delta;
      for (const Deltas::Item& item : fresh[i]) deltas.total[item.id] += item.delta;
      kept = std::move(fresh[i]);
    }
  }

  // What taking `in` into the dictionary and `out` out of it changes the
  // text's cost by, measured on the given lines (every line holding either).
  long DeltaOfExchange(const Parse& parse, int32_t in, int32_t out, const std::vector<uint32_t>& lines,
                       Scratch& scratch) const {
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

 private:
  struct Occurrence {
    uint32_t line;
    uint32_t position;
  };

  // One candidate's occurrences, line by line, lines ascending.
  class Cursor {
   public:
    Cursor(const Corpus& corpus, int32_t id)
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

  static constexpr uint8_t kLengthBits = 0x3F;
  static constexpr uint8_t kNoLiteral = 0x80;

  uint8_t BitOf(int32_t id) const { return uint8_t(1u << (candidates_[size_t(id)].text.size() - 1)); }

  int Finished(int raw, size_t line) const {
    return raw >= kInfinity ? int(line_begin_[line + 1] - line_begin_[line]) + 1 : raw;
  }

  // The fewest bytes for the n bytes under the masks, by an optimal parse;
  // scratch.cost[i] is the cost from byte i on and scratch.step[i] what the
  // parse takes there. Among parses of equal cost the same one is always
  // taken: the byte itself first, then shorter entries before longer ones,
  // a longer one only when strictly better. A body that cannot be coded (a
  // high byte without its entry) is stored verbatim: n + 1, the marker and
  // every byte as it is.
  int ParseMasked(const uint8_t* mask, size_t n, Scratch& scratch) const {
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
  void ForEachTaken(size_t begin, size_t n, const Scratch& scratch, Fn fn) const {
    for (size_t i = 0; i < n;) {
      if (scratch.step[i] == 0) {
        ++i;
      } else {
        fn(int32_t(ids_[(begin + i) * kMaxEntryLength + scratch.step[i] - 1]));
        i += scratch.step[i];
      }
    }
  }

  void MeasureLine(const Parse& parse, size_t line, const std::vector<uint8_t>& wanted,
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
  int CostWithOneMore(const Parse& parse, size_t line, size_t position, size_t length) const {
    size_t begin = line_begin_[line], end = line_begin_[line + 1];
    int rest = position + length == end ? 0 : parse.costs[position + length].after;
    return Finished(std::min(parse.costs[begin].after, parse.costs[position].before + 1 + rest), line);
  }

  // The line's cost with scratch.flips (ascending, all in this line) applied
  // to the masks. A parse of the changed dictionary reaches some byte in
  // first - 5 .. first (no entry is longer than six) by a path that no flip
  // touches, and goes on from any byte past the last flip as the kept parse
  // does; only the stretch between needs parsing again.
  int CostWithFlips(const Parse& parse, size_t line, Scratch& scratch) const {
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

  std::string text_;
  std::vector<uint32_t> line_begin_;
  size_t max_line_ = 0;
  std::vector<Candidate> candidates_;
  size_t multi_count_ = 0;
  std::vector<uint16_t> ids_;
  std::vector<uint8_t> lengths_;
  std::vector<std::vector<Occurrence>> occurrences_;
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
std::vector<int32_t> Prune(const Corpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
                           std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  Corpus::Parse parse = corpus.Start(in_dict);
  Corpus::Usage usage;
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
std::vector<int32_t> PruneExactly(const Corpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
                                  std::vector<int32_t> set, int slots) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0);
  for (int32_t id : set) in_dict[size_t(id)] = 1;
  size_t threads = WorkerCount();
  std::vector<Corpus::Scratch> scratch;
  for (size_t t = 0; t < threads; ++t) scratch.push_back(corpus.MakeScratch());
  Corpus::Parse parse = corpus.Start(in_dict);
  corpus.ParseEverything(parse);
  Corpus::Deltas deltas;
  corpus.Measure(parse, parse.in_dict, nullptr, deltas, scratch);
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
    for (uint32_t l : changed) corpus.Reparse(parse, l, scratch[0]);
    corpus.Measure(parse, parse.in_dict, &changed, deltas, scratch);
  }
  return set;
}

// Improves a full dictionary by exchanging an entry for a candidate while
// that shrinks the book. Estimates (the exact gain of adding a candidate
// alone, the exact loss of removing an entry alone) pick the pairs to try;
// each exchange is then measured exactly on the lines it touches and kept
// only when the total goes down.
void Exchange(const Corpus& corpus, const std::vector<std::vector<uint32_t>>& lines_holding,
              std::vector<int32_t>& chosen, const std::vector<int32_t>& candidates, int rounds) {
  const auto& cands = corpus.candidates();
  std::vector<uint8_t> in_dict(cands.size(), 0), tracked(cands.size(), 0);
  for (int32_t id : chosen) in_dict[size_t(id)] = tracked[size_t(id)] = 1;
  for (int32_t id : candidates) tracked[size_t(id)] = 1;
  // Lines holding each candidate (the only ones it can shorten) and lines
  // using each entry (the only ones that grow without it).
  Corpus::Parse parse = corpus.Start(in_dict);

  std::vector<int32_t> pool;  // everything that may be in the dictionary
  for (size_t id = 0; id < cands.size(); ++id)
    if (tracked[id]) pool.push_back(int32_t(id));
  size_t threads = WorkerCount();
  std::vector<Corpus::Scratch> scratch;
  for (size_t t = 0; t < threads; ++t) scratch.push_back(corpus.MakeScratch());
  Corpus::Scratch& main_scratch = scratch[0];

  corpus.ParseEverything(parse);
  Corpus::Deltas deltas;
  corpus.Measure(parse, tracked, nullptr, deltas, scratch);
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
        if (corpus.DeltaOfExchange(parse, c, e, lines, main_scratch) < 0) {
          corpus.Toggle(parse, e);
          corpus.Toggle(parse, c);
          for (uint32_t l : lines) corpus.Reparse(parse, l, main_scratch);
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
    corpus.Measure(parse, tracked, &changed, deltas, scratch);
  }
  chosen.clear();
  for (int32_t id : pool)
    if (parse.in_dict[size_t(id)]) chosen.push_back(id);
}

}  // namespace

DictionaryChoice ChooseDictionary(const std::vector<PlainLineParts>& lines, uint8_t page_break_char) {
  constexpr size_t kPool = 1500;
  const Corpus corpus(lines, page_break_char, kPool);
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
