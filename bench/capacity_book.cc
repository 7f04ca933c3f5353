#include "bench/capacity_book.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/test_support.h"

namespace bindery::bench {

namespace {

// A small fixed-sequence generator: the book must not change between runs or
// between standard libraries.
struct Lcg {
  uint32_t state = 20240601u;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
};

// 128 entries with the length profile of a real dictionary (longest first).
std::vector<std::string> MakeDictionary() {
  static const char* const kSyllables[] = {"th", "er", "on", "an", "re", "he", "in", "ed", "nd", "ha",
                                           "at", "en", "es", "of", "or", "nt", "ea", "ti", "to", "it"};
  const int lengths[][2] = {{6, 5}, {5, 19}, {4, 24}, {3, 38}, {2, 42}};
  std::vector<std::string> dict;
  Lcg rng;
  for (const auto& [len, count] : lengths) {
    for (int i = 0; i < count; ++i) {
      std::string s;
      while (int(s.size()) < len) s += kSyllables[rng.Below(20)];
      s.resize(size_t(len));
      if (rng.Below(3) == 0) s.back() = ' ';
      dict.push_back(s);
    }
  }
  return dict;
}

std::string PlainLine(Lcg& rng) {
  std::string s;
  int stored = 2 + rng.Below(9);  // 2..10 stored bytes
  bool open = false;
  for (int i = 0; i < stored; ++i) {
    int pick = rng.Below(100);
    if (pick < 72) {
      s.push_back(char(127 + rng.Below(128)));
    } else if (pick < 92) {
      s.push_back(char('a' + rng.Below(26)));
    } else if (pick < 96) {
      s.push_back(' ');
    } else {
      s.push_back(char(open ? 0x05 : 0x06));
      open = !open;
    }
  }
  if (open) s.push_back(0x05);
  return s;
}

}  // namespace

Book CapacityBook() {
  testing::RawBook raw;
  raw.title = "Capacity";
  raw.dictionary = MakeDictionary();
  Lcg rng;
  size_t stored_bytes = 0;
  for (int n = 1; n <= kMaxStoredLines; ++n) {
    std::string line;
    int kind = rng.Below(100);
    if (n == kMaxStoredLines) {
      line = std::string("The end: ") + kLastLineWord;
    } else if (kind < 12) {
      line = "";
    } else if (kind < 15) {
      line = std::string("\x00", 1) + char('-') + char(40 + rng.Below(30));  // a rule
    } else if (kind < 17) {
      line = std::string("\x1b\x1f", 2) + char(0xCD) + char(20) + char(0x07) + " " + char(10);
    } else if (kind < 18) {
      line = std::string("\x01", 1) + char(0xC4) + char(0xC4) + char(0xB3);  // line drawing
    } else if (kind < 20) {
      line = "\t" + PlainLine(rng);
    } else {
      line = PlainLine(rng);
    }
    stored_bytes += line.size() + 1;
    raw.lines.push_back(std::move(line));
  }
  for (int k = 1; k <= kMaxSectionNames; ++k)
    raw.sections.push_back({"Section " + std::to_string(k), 1 + (k - 1) * (kMaxStoredLines / kMaxSectionNames)});
  // RawBook lays the lines out but trusts them to fit: a book that cannot be
  // stored would measure nothing real.
  if (stored_bytes > 2 * kTextBlockSize - 64) throw std::length_error("capacity book does not fit");
  return raw.Build();
}

}  // namespace bindery::bench
