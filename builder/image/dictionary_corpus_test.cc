#include "builder/image/dictionary_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace bindery {
namespace {

// Lines that take the measurements to their edges: candidates at the very
// start and end of a line, one candidate overlapping itself all along a line,
// lines of one byte and of 240, high characters that a line cannot be coded
// without, and bytes no entry may hold.
std::vector<PlainLineParts> EdgeLines() {
  const char* const words[] = {"the", "rabbit", "said", "Alice", "and", "then", "she", "went",
                               "down", "hole", "of", "a", "curious", "garden", "queen", "was"};
  unsigned seed = 5;
  auto word = [&] {
    seed = seed * 1103515245u + 12345u;
    return std::string(words[(seed >> 16) % 16]);
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 160; ++i) {
    std::string w = word(), s;
    switch (i % 9) {
      case 0: s = std::string(1 + (i * 7) % 40, 'a'); break;
      case 1:
        while (s.size() < size_t(10 + i % 30)) s += "ab";
        s += w;
        break;
      case 2: s = w.substr(0, 1); break;
      case 3:
        while (s.size() < 240) s += word() + " ";
        s.resize(240);
        break;
      case 4: s = "\xC4\xC4\xC4 " + w + " \xC4\xC4"; break;
      case 5: s = "caf\x82 " + w + " " + word() + " caf\x82"; break;
      case 6: s = i % 2 ? w + " " + word() + "\xB3" : "\xB3" + w + " " + word(); break;
      case 7: s = "\x06" + w + "\x05 " + word() + "\t" + w + "~" + w; break;
      default:
        while (s.size() < 60) s += word() + (i % 4 ? " " : ", ");
        break;
    }
    texts.push_back(s);
  }
  std::vector<PlainLineParts> parts;
  for (const std::string& t : texts) {
    ManuscriptLine l;
    l.text = t;
    PlainLineParts p;
    std::string error;
    EXPECT_TRUE(DividePlainLine(l, '~', p, error));
    parts.push_back(p);
  }
  return parts;
}

// The plain way to the same figures: the text's cost under a dictionary by
// a full parse of every line.
long FullCost(DictionaryCorpus& corpus, const std::vector<uint8_t>& in_dict) {
  return corpus.ParseAll(corpus.Start(in_dict), nullptr);
}

std::vector<uint32_t> LinesHoldingEither(const DictionaryCorpus& corpus, int32_t a, int32_t b) {
  std::vector<std::vector<uint32_t>> holding = corpus.LinesHolding();
  std::vector<uint32_t> lines;
  std::set_union(holding[size_t(a)].begin(), holding[size_t(a)].end(), holding[size_t(b)].begin(),
                 holding[size_t(b)].end(), std::back_inserter(lines));
  return lines;
}

class DictionaryCorpusTest : public ::testing::Test {
 protected:
  DictionaryCorpusTest() : corpus(EdgeLines(), '~', 60) {
    // Every third candidate, high characters among them: some lines cannot
    // be coded until an entry comes in.
    in_dict.assign(corpus.candidates().size(), 0);
    for (size_t id = 0; id < in_dict.size(); id += 3) in_dict[id] = 1;
    all.assign(in_dict.size(), 1);
  }

  // Every candidate's delta as kept, against a full parse with it toggled.
  void ExpectDeltasExact(const DictionaryCorpus::Parse& parse, const DictionaryCorpus::Deltas& deltas) {
    long base = FullCost(corpus, parse.in_dict);
    for (size_t id = 0; id < in_dict.size(); ++id) {
      std::vector<uint8_t> toggled = parse.in_dict;
      toggled[id] ^= 1;
      EXPECT_EQ(deltas.total[id], FullCost(corpus, toggled) - base)
          << "candidate \"" << corpus.candidates()[id].text << "\"" << (parse.in_dict[id] ? " (in)" : "");
    }
  }

  DictionaryCorpus corpus;
  std::vector<uint8_t> in_dict, all;
};

TEST_F(DictionaryCorpusTest, HoldsTheStrongestSubstringsAndEveryHighCharacter) {
  // Counted the plain way: every substring of 2 to 6 entry bytes, overlapping
  // ones included, ranked by what coding every occurrence would save.
  std::map<std::string, long> count;
  for (const PlainLineParts& p : EdgeLines())
    for (size_t i = 0; i < p.body.size(); ++i)
      for (size_t len = 1; len <= 6 && i + len <= p.body.size(); ++len) {
        if (!EntryByteAllowed(uint8_t(p.body[i + len - 1]), '~')) break;
        if (len >= 2) ++count[p.body.substr(i, len)];
      }
  std::vector<std::pair<long, std::string>> ranked;
  for (const auto& [text, n] : count)
    if (n >= 2) ranked.push_back({-n * long(text.size() - 1), text});
  std::sort(ranked.begin(), ranked.end());

  // A pool large enough for all of them.
  DictionaryCorpus everything(EdgeLines(), '~', 100000);
  const auto& c = everything.candidates();
  ASSERT_EQ(everything.MultiCount(), ranked.size());
  for (size_t id = 0; id < everything.MultiCount(); ++id) {
    EXPECT_EQ(c[id].text, ranked[id].second) << id;
    EXPECT_EQ(c[id].count, count[c[id].text]) << c[id].text;
  }
  EXPECT_EQ(corpus.MultiCount(), 60u);
  std::vector<std::string> high;
  for (size_t id = everything.MultiCount(); id < c.size(); ++id) high.push_back(c[id].text);
  EXPECT_EQ(high, (std::vector<std::string>{"\x82", "\xB3", "\xC4"}));
}

TEST_F(DictionaryCorpusTest, DeltasAreWhatAFullParseGivesAndStaySoAfterChanges) {
  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  corpus.ParseEverything(parse);
  DictionaryCorpus::Deltas deltas;
  corpus.Measure(parse, all, nullptr, deltas);
  ExpectDeltasExact(parse, deltas);

  // Entries out and in, the high characters among them; only the lines
  // holding them are parsed and measured again.
  std::vector<int32_t> changed_ids = {0, 3, 4, 7, int32_t(corpus.candidates().size()) - 1};
  std::vector<uint8_t> marked(corpus.LineCount(), 0);
  std::vector<std::vector<uint32_t>> holding = corpus.LinesHolding();
  for (int32_t id : changed_ids) {
    corpus.Toggle(parse, id);
    for (uint32_t l : holding[size_t(id)]) marked[l] = 1;
  }
  std::vector<uint32_t> changed;
  for (uint32_t l = 0; l < corpus.LineCount(); ++l)
    if (marked[l]) changed.push_back(l);
  for (uint32_t l : changed) corpus.Reparse(parse, l);
  corpus.Measure(parse, all, &changed, deltas);
  ExpectDeltasExact(parse, deltas);
}

TEST_F(DictionaryCorpusTest, ExchangesAreWhatAFullParseGives) {
  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  corpus.ParseEverything(parse);
  long base = FullCost(corpus, in_dict);
  size_t n = in_dict.size();
  for (size_t out = 0; out < n; ++out) {
    if (!in_dict[out]) continue;
    for (size_t in = 0; in < n; in += 2) {
      if (in_dict[in]) continue;
      std::vector<uint8_t> swapped = in_dict;
      swapped[out] = 0;
      swapped[in] = 1;
      std::vector<uint32_t> lines = LinesHoldingEither(corpus, int32_t(in), int32_t(out));
      ASSERT_EQ(corpus.DeltaOfExchange(parse, int32_t(in), int32_t(out), lines), FullCost(corpus, swapped) - base)
          << "\"" << corpus.candidates()[in].text << "\" for \"" << corpus.candidates()[out].text << "\"";
    }
  }
}

TEST_F(DictionaryCorpusTest, UsageCountedAgainOnTheChangedLinesIsTheFullCount) {
  DictionaryCorpus::Parse parse = corpus.Start(in_dict);
  DictionaryCorpus::Usage usage;
  corpus.CountUsage(parse, nullptr, usage);
  std::vector<std::vector<uint32_t>> holding = corpus.LinesHolding();
  for (int32_t id : {0, 6, 9}) {
    corpus.Toggle(parse, id);
    corpus.CountUsage(parse, &holding[size_t(id)], usage);
  }
  std::vector<long> full;
  corpus.ParseAll(parse, &full);
  EXPECT_EQ(usage.total, full);
}

}  // namespace
}  // namespace bindery
