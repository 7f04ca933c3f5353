#include "builder/image/dictionary_builder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <sstream>

#include "book/decoder.h"
#include "builder/image/image_writer.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

std::vector<PlainLineParts> Parts(const std::vector<std::string>& texts) {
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

// A manuscript of these lines, as a reader of manuscripts would give it.
Manuscript LinesOf(const std::vector<std::string>& texts, const std::string& title) {
  Manuscript m;
  m.settings.title = title;
  for (const std::string& t : texts) {
    ManuscriptLine l;
    l.text = t;
    m.lines.push_back(l);
  }
  return m;
}

const char* const kWords[] = {"the", "rabbit", "said", "Alice", "and", "then", "she", "went", "down", "into",
                              "hole", "of", "a", "very", "curious", "garden", "where", "queen", "was", "there"};

std::vector<std::string> Prose(int lines) {
  std::vector<std::string> out;
  unsigned seed = 7;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    while (line.size() < 60) {
      seed = seed * 1103515245u + 12345u;
      line += std::string(kWords[(seed >> 16) % 20]) + (seed % 7 == 0 ? ", " : " ");
    }
    out.push_back(line);
  }
  return out;
}

// Prose with lines that take the search's measuring to its edges: entries
// at the very start and end of a line, one entry overlapping itself all
// along a line, lines of one byte and of 240, high characters that some
// lines cannot be coded without, and control bytes that no entry may hold.
std::vector<std::string> StressLines() {
  std::vector<std::string> out = Prose(150);
  unsigned seed = 11;
  auto word = [&] {
    seed = seed * 1103515245u + 12345u;
    return std::string(kWords[(seed >> 16) % 20]);
  };
  for (int i = 0; i < 320; ++i) {
    std::string w = word();
    switch (i % 8) {
      case 0: out.push_back(std::string(1 + (i * 7) % 50, 'a')); break;
      case 1: {
        std::string s;
        while (s.size() < size_t(30 + i % 40)) s += "ab";
        out.push_back(s + w);
        break;
      }
      case 2: out.push_back(w.substr(0, 1)); break;
      case 3: {
        std::string s = w;
        while (s.size() < 240) s += " " + word();
        out.push_back(s.substr(0, 240));
        break;
      }
      case 4: out.push_back("\xC4\xC4\xC4 " + w + " \xC4\xC4"); break;
      case 5: out.push_back("caf\x82 " + w + " caf\x82"); break;
      case 6: out.push_back(w + " " + word() + "\xB3"); break;
      default: out.push_back("\x06" + w + "\x05 " + word() + "\t" + w + "~" + w); break;
    }
  }
  return out;
}

// What the bodies take coded with the entries (a body that cannot be coded
// is stored verbatim: one byte more).
long CodedBytes(const std::vector<PlainLineParts>& parts, const std::vector<std::string>& entries) {
  DictionaryIndex index(entries);
  long total = 0;
  for (const PlainLineParts& p : parts) {
    std::optional<std::string> body = CodeBody(p.body, index);
    total += body ? long(body->size()) : long(p.body.size()) + 1;
  }
  return total;
}

TEST(ChooseDictionary, EntriesAreSafeOrderedAndMatchTheCoder) {
  std::vector<std::string> texts = Prose(400);
  texts.push_back("\x06" "bold\x05 text\twith a tab and \x10" "codes\x11 in it");
  texts.push_back("-C-the screen-only line of the rabbit");
  texts.push_back("[Xprog -P]the program entry of the rabbit");
  std::vector<PlainLineParts> parts = Parts(texts);
  DictionaryChoice choice = ChooseDictionary(parts, '~');

  ASSERT_EQ(choice.entries.size(), 128u);
  std::set<std::string> unique(choice.entries.begin(), choice.entries.end());
  EXPECT_EQ(unique.size(), 128u);
  for (size_t k = 0; k < choice.entries.size(); ++k) {
    const std::string& e = choice.entries[k];
    ASSERT_GE(e.size(), 1u);
    ASSERT_LE(e.size(), 6u);
    if (k > 0) {
      EXPECT_LE(e.size(), choice.entries[k - 1].size()) << "not longest first at " << k;
    }
    for (char c : e) {
      uint8_t b = uint8_t(c);
      // No control byte (colour codes, tab), no page-break character, and
      // high bytes only as single-character entries.
      EXPECT_TRUE(b >= 32 && b != '~' && (b < 127 || e.size() == 1)) << "entry " << k << " holds byte " << int(b);
    }
  }

  // What the search believes the entries save is what the coder makes of them.
  DictionaryIndex index(choice.entries);
  long coded = 0, text = 0;
  for (const PlainLineParts& p : parts) {
    std::optional<std::string> body = CodeBody(p.body, index);
    ASSERT_TRUE(body);
    coded += long(body->size());
    text += long(p.body.size());
  }
  EXPECT_EQ(coded, choice.estimated_body_bytes);
  EXPECT_LT(coded * 10, text * 5);  // this repetitive text packs to under half
}

TEST(ChooseDictionary, FrequentAccentedLetterGetsAnEntryOfItsOwn) {
  // Many lines need the e-acute (0x82); an entry for it keeps them coded.
  std::vector<std::string> texts = Prose(300);
  for (int i = 0; i < 300; i += 2) texts[size_t(i)] += "caf\x82";
  const Manuscript m = LinesOf(texts, "T");
  ImageResult r;
  std::vector<Diagnostic> diags;
  ASSERT_TRUE(WriteImage(m, "b.txt", r, diags));
  EXPECT_EQ(r.stats.verbatim_lines, 0);
  Book book(r.payload);
  bool found = false;
  for (int k = 0; k < 128; ++k) found |= book.DictionaryEntry(k) == "\x82";
  EXPECT_TRUE(found);
}

TEST(ChooseDictionary, TinyAndEmptyTextsStillGetAFullDictionary) {
  // The last: lines, but no string that occurs twice.
  for (const std::vector<std::string>& texts :
       {std::vector<std::string>{}, std::vector<std::string>{"ab ab"}, std::vector<std::string>{"a", "b", "cd"}}) {
    DictionaryChoice choice = ChooseDictionary(Parts(texts), '~');
    ASSERT_EQ(choice.entries.size(), 128u);
    std::set<std::string> unique(choice.entries.begin(), choice.entries.end());
    EXPECT_EQ(unique.size(), 128u);
    for (const std::string& e : choice.entries) EXPECT_EQ(e.find('~'), std::string::npos);
  }
}

TEST(ChooseDictionary, StressTextCostsWhatTheCoderMakesOfItAndRoundTrips) {
  std::vector<std::string> texts = StressLines();
  std::vector<PlainLineParts> parts = Parts(texts);
  DictionaryChoice choice = ChooseDictionary(parts, '~');
  ASSERT_EQ(choice.entries.size(), 128u);
  // The search's own count of the bytes is the coder's.
  EXPECT_EQ(choice.estimated_body_bytes, CodedBytes(parts, choice.entries));
  // The same text, the same dictionary, whatever the threads did.
  DictionaryChoice again = ChooseDictionary(parts, '~');
  EXPECT_EQ(again.entries, choice.entries);
  EXPECT_EQ(again.estimated_body_bytes, choice.estimated_body_bytes);

  // Bound and read back, every line is what it was (tabs as eight spaces).
  const Manuscript m = LinesOf(texts, "Stress");
  ImageResult r;
  std::vector<Diagnostic> diags;
  ASSERT_TRUE(WriteImage(m, "stress.txt", r, diags)) << (diags.empty() ? "" : diags[0].Format());
  Book book(r.payload);
  ASSERT_EQ(book.LineCount(), int(texts.size()));
  for (int n = 1; n <= book.LineCount(); ++n) {
    std::string expected;
    for (char c : texts[size_t(n - 1)]) expected += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    ASSERT_EQ(testing::DecodedCp437(book, n, true), expected) << "line " << n;
  }
}

TEST(DictionarySample, ShortBooksWhollyLongOnesInEvenRuns) {
  // A short book: every line that has bytes, nothing else.
  const std::vector<uint32_t> shortbook = {10, 0, 30, 5};
  EXPECT_EQ(DictionarySample(shortbook, 45), (std::vector<uint32_t>{0, 2, 3}));

  // A long one: runs of whole consecutive lines from the start to the end of
  // the book, about the budget in all, the same each time.
  std::vector<uint32_t> sizes(100'000, 50);
  for (size_t i = 7; i < sizes.size(); i += 13) sizes[i] = 0;  // lines the coder leaves alone
  const size_t budget = 100'000;
  const std::vector<uint32_t> sample = DictionarySample(sizes, budget);
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(sample, DictionarySample(sizes, budget));
  uint64_t bytes = 0;
  for (uint32_t i : sample) {
    ASSERT_GT(sizes[i], 0u);
    bytes += sizes[i];
  }
  EXPECT_GE(bytes, budget - budget / 10);
  EXPECT_LE(bytes, budget + 50 * kDictionarySampleRun);
  EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
  EXPECT_LT(sample.front(), kDictionarySampleRun);
  EXPECT_GT(sample.back(), sizes.size() * 9 / 10);
  for (size_t k = 1; k < sample.size(); ++k) {
    // Inside a run every line with bytes is taken.
    if (sample[k] / kDictionarySampleRun != sample[k - 1] / kDictionarySampleRun) continue;
    for (uint32_t i = sample[k - 1] + 1; i < sample[k]; ++i) EXPECT_EQ(sizes[i], 0u) << "line " << i << " left out";
  }
}

// The lines of two corpus novels as a code page 437 book holds them (the
// few lines with other characters left out), more text than the sample takes.
std::vector<ManuscriptLine> NovelLines() {
  std::vector<ManuscriptLine> lines;
  for (const char* name : {"corpus/alice.txt", "corpus/christmas_carol.txt"}) {
    std::istringstream text(testing::ReadTestData(name));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (std::any_of(line.begin(), line.end(), [](char c) { return uint8_t(c) >= 0x80 || uint8_t(c) < 0x20; }))
        continue;
      ManuscriptLine l;
      l.text = line;
      lines.push_back(l);
    }
  }
  return lines;
}

TEST(DictionarySample, EntriesChosenOnTheSamplePackTheWholeBookNearlyAsWell) {
  const std::vector<ManuscriptLine> lines = NovelLines();
  std::vector<const ManuscriptLine*> all;
  std::vector<PlainLineParts> parts;
  for (const ManuscriptLine& l : lines) {
    all.push_back(&l);
    PlainLineParts p;
    std::string error;
    ASSERT_TRUE(DividePlainLine(l, '~', p, error));
    parts.push_back(p);
  }
  const long text = std::accumulate(parts.begin(), parts.end(), 0L,
                                    [](long n, const PlainLineParts& p) { return n + long(p.body.size()); });
  ASSERT_GT(text, long(2 * kDictionarySampleBytes));
  const long whole = CodedBytes(parts, ChooseDictionary(parts, '~').entries);
  const long sampled = CodedBytes(parts, ChooseBookDictionary(all, '~'));
  EXPECT_LE(sampled, whole + whole / 100) << "whole " << whole << ", sampled " << sampled;
}

}  // namespace
}  // namespace bindery
