// The text the dictionary search weighs, and what it measures on it.
//
// A DictionaryCorpus holds the bodies of the lines (those not forced
// verbatim) and the candidates for entries: the `pool_size` substrings of 2
// to 6 entry bytes that would save the most if every occurrence were coded
// (ids from 0, strongest first, ties by text), then each high character the
// text holds (ids from MultiCount()). What it holds depends on the text alone.
//
// A Parse is one set of entries (a flag per candidate) and, once parsed, the
// optimal parse of every line under it, costed as the line coder codes a body:
// a byte for a character or an entry, and for a body that holds a high
// character without its entry the verbatim marker and every byte. Toggle
// takes an entry in or out; the lines holding it are then stale until
// reparsed, and every other line keeps its parse.
//
// Every measurement is exact, the figure a full parse of the changed
// dictionary gives, but is made on the few bytes around the changed entries'
// occurrences; and after a change only the lines holding what changed need
// measuring again. The search's cost therefore grows with the text's length,
// not with the number of candidates times the length.
//
// One thread at a time uses a corpus (Measure runs threads of its own); the
// corpus keeps the working space of its parses.
#ifndef BINDERY_BUILDER_IMAGE_DICTIONARY_CORPUS_H_
#define BINDERY_BUILDER_IMAGE_DICTIONARY_CORPUS_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "builder/image/line_coder.h"

namespace bindery {

class DictionaryCorpus {
 public:
  struct Candidate {
    std::string text;
    long count = 0;  // occurrences in the text, overlapping ones included
  };

  DictionaryCorpus(const std::vector<PlainLineParts>& lines, uint8_t page_break_char, size_t pool_size);

  size_t LineCount() const { return line_begin_.size() - 1; }
  const std::vector<Candidate>& candidates() const { return candidates_; }
  size_t MultiCount() const { return multi_count_; }  // the substrings; the high characters follow
  // For each candidate, the lines holding it, ascending.
  std::vector<std::vector<uint32_t>> LinesHolding() const;

  struct Parse {
    std::vector<uint8_t> in_dict;
    std::vector<uint8_t> mask;   // per byte: which of the entries starting there are in
    std::vector<uint8_t> taken;  // per byte: the length of the entry the parse takes there, or 0
    std::vector<int> line_cost;
    struct Costs {
      int before;  // fewest bytes for the line's text up to this byte
      int after;   // and from this byte on
    };
    std::vector<Costs> costs;
  };
  // The dictionary in_dict, not parsed yet.
  Parse Start(const std::vector<uint8_t>& in_dict) const;
  void Toggle(Parse& parse, int32_t id) const;
  void ParseEverything(Parse& parse);
  void Reparse(Parse& parse, size_t line);

  // The text's cost under parse's dictionary (parsed or not) by a full parse
  // of every line; adds the entries taken to usage.
  long ParseAll(const Parse& parse, std::vector<long>* usage);

  // How often the parse takes each entry, kept line by line.
  struct Usage {
    std::vector<std::vector<uint16_t>> of_line;
    std::vector<long> total;  // per candidate
  };
  // Counts again on the given lines (ascending; all when null), from the
  // masks: the lines need not be reparsed.
  void CountUsage(const Parse& parse, const std::vector<uint32_t>* lines, Usage& usage);

  // For the wanted candidates, what toggling each alone would change the
  // text's cost by, kept line by line.
  struct Deltas {
    struct Item {
      uint16_t id;
      int delta;
    };
    std::vector<std::vector<Item>> of_line;  // the wanted candidates whose toggling changes the line
    std::vector<long> total;                 // per candidate
  };
  // Measures again on the given lines (ascending; all when null), which must
  // be parsed; the others keep their figures.
  void Measure(const Parse& parse, const std::vector<uint8_t>& wanted, const std::vector<uint32_t>* lines,
               Deltas& deltas);

  // What taking `in` into the dictionary and `out` out of it would change the
  // text's cost by, on the given lines (ascending; every line holding either
  // must be among them). The lines must be parsed.
  long DeltaOfExchange(const Parse& parse, int32_t in, int32_t out, const std::vector<uint32_t>& lines);

 private:
  struct Flip {  // one byte's entry of one length comes in or goes out
    uint32_t position;
    uint8_t bits;
  };
  struct Scratch {  // the working space of one thread
    std::vector<int> cost;
    std::vector<uint8_t> step;
    std::vector<Flip> flips;
    std::vector<int32_t> met;  // the candidates of the line being measured, listed through head and next
    std::vector<uint32_t> seen, used;
    uint32_t generation = 0;
    std::vector<int32_t> head;
    std::vector<uint32_t> next, position;
  };
  struct Occurrence {
    uint32_t line;
    uint32_t position;
  };
  class Cursor;

  uint8_t BitOf(int32_t id) const { return uint8_t(1u << (candidates_[size_t(id)].text.size() - 1)); }
  int Finished(int raw, size_t line) const;
  int ParseMasked(const uint8_t* mask, size_t n, Scratch& scratch) const;
  template <typename Fn>
  void ForEachTaken(size_t begin, size_t n, const Scratch& scratch, Fn fn) const;
  void MeasureLine(const Parse& parse, size_t line, const std::vector<uint8_t>& wanted,
                   std::vector<Deltas::Item>& out, Scratch& scratch) const;
  int CostWithOneMore(const Parse& parse, size_t line, size_t position, size_t length) const;
  int CostWithFlips(const Parse& parse, size_t line, Scratch& scratch) const;

  std::string text_;                  // the bodies, one after the other
  std::vector<uint32_t> line_begin_;  // where each starts, and the end
  size_t max_line_ = 0;
  std::vector<Candidate> candidates_;
  size_t multi_count_ = 0;
  std::vector<uint16_t> ids_;     // ids_[6 * p + L - 1]: the candidate L bytes long at byte p
  std::vector<uint8_t> lengths_;  // per byte: bit L - 1 when there is one
  std::vector<std::vector<Occurrence>> occurrences_;  // per candidate, ascending
  std::vector<Scratch> scratch_;                      // one per thread
};

}  // namespace bindery

#endif  // BINDERY_BUILDER_IMAGE_DICTIONARY_CORPUS_H_
