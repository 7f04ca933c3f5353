// The bind step: the whole of `bindery build` short of writing the file
// (BM_BindText: reading, layout, dictionary search, line coding, the image),
// and the dictionary search alone (BM_ChooseDictionary), which also runs on
// texts longer than the classic layout holds, to show how its cost grows with
// the text.
//
// The manuscripts are the files named in BINDERY_BENCH_TEXTS, separated by
// ':'; with more than one, BM_ChooseDictionary also runs on all of them joined.
// Without it, generated prose of 200 kB, 800 kB and 3.2 MB stands in (the
// larger two only for the search), so that the cases always run, and always
// on the same text.
//
// BM_BindText/large_3MB.txt binds the 3 MB book of large_book.h (the corpus
// novels repeated, sections at the chapter lines) in the large layout.
//
// The search measures on several threads: the CPU column is the whole
// process's time, the figure to compare with a run on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "builder/bind/bind.h"
#include "builder/image/dictionary_builder.h"
#include "builder/image/image_writer.h"
#include "builder/image/line_coder.h"
#include "builder/readers/markdown/markdown_reader.h"
#include "builder/readers/plain/plain_text_reader.h"

namespace bindery::bench {
namespace {

struct Lcg {
  uint32_t state = 20260115u;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
};

// Prose with what the dictionary search feeds on: a few thousand words of
// very unequal frequency (the k-th about 1/k as often as the first),
// capitals, commas, full stops and paragraphs of a few sentences.
std::string GeneratedProse(size_t bytes) {
  static const char* const kSyllables[] = {"the", "an", "er", "in", "on", "at", "es", "or", "ti", "ar",
                                           "st", "en", "ed", "ng", "al", "it", "ou", "le", "de", "ve",
                                           "ra", "co", "me", "li", "ro", "ne", "se", "ha", "wi", "ly",
                                           "mo", "pe", "si", "ta", "bu", "gh", "ch", "wa", "fo", "ri"};
  Lcg rng;
  std::vector<std::string> words(3000);
  for (std::string& w : words) {
    int syllables = 1 + rng.Below(3) + (rng.Below(4) == 0 ? 1 : 0);
    for (int i = 0; i < syllables; ++i) w += kSyllables[rng.Below(40)];
  }
  std::vector<double> cumulative;
  double sum = 0;
  for (size_t k = 0; k < words.size(); ++k) cumulative.push_back(sum += 1.0 / double(k + 1));
  std::string text;
  while (text.size() < bytes) {
    int sentences = 2 + rng.Below(6);
    for (int s = 0; s < sentences; ++s) {
      int count = 6 + rng.Below(18);
      for (int i = 0; i < count; ++i) {
        double pick = sum * double(rng.Next()) / double(1u << 24);
        size_t k = size_t(std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
        std::string w = words[std::min(k, words.size() - 1)];
        if (i == 0) w[0] = char(w[0] - 'a' + 'A');
        text += w;
        text += i + 1 == count ? ". " : rng.Below(9) == 0 ? ", " : " ";
      }
    }
    text += "\n\n";
  }
  return text;
}

// A manuscript for the cases: files read, or prose generated, when a case
// first runs, so that a filtered run pays only for its own.
struct Sample {
  std::string name;                // as a file name: ".md" is read as Markdown
  std::vector<std::string> paths;  // joined in this order
  size_t generated_bytes = 0;      // when there are no paths
  bool large_book = false;         // the text of large_book.h instead
  ManuscriptOptions options;
};

// False (and the case skipped) when a file cannot be read.
bool TextOf(const Sample& sample, std::string& text, benchmark::State& state) {
  if (sample.large_book) {
    std::string error;
    if (!LargeBookText(text, error)) state.SkipWithError(error.c_str());
    return error.empty();
  }
  text = sample.paths.empty() ? GeneratedProse(sample.generated_bytes) : "";
  for (const std::string& path : sample.paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
      state.SkipWithError(("cannot read " + path).c_str());
      return false;
    }
    text += bytes.str();
  }
  return true;
}

std::vector<Sample> Samples() {
  std::vector<Sample> out;
  const char* list = std::getenv("BINDERY_BENCH_TEXTS");
  if (list == nullptr || *list == '\0') {
    for (size_t kb : {200, 800, 3200}) out.push_back({"generated_" + std::to_string(kb) + "kB.txt", {}, kb * 1000});
    return out;
  }
  std::stringstream names(list);
  std::vector<std::string> all;
  for (std::string path; std::getline(names, path, ':');) {
    out.push_back({path.substr(path.find_last_of('/') + 1), {path}, 0});
    all.push_back(path);
  }
  if (all.size() > 1) out.push_back({"all_joined.txt", all, 0});
  return out;
}

// The lines the dictionary search weighs, laid out and divided as the image
// writer does it (which then refuses a text this long for the layout).
bool CodableLines(const Sample& sample, std::vector<PlainLineParts>& parts, uint8_t& page_break,
                  benchmark::State& state) {
  std::string text;
  if (!TextOf(sample, text, state)) return false;
  Manuscript m;
  std::vector<Diagnostic> diagnostics;
  bool read = sample.name.ends_with(".md") ? ReadMarkdown(sample.name, text, ManuscriptOptions{}, m, diagnostics)
                                           : ReadPlainText(sample.name, text, ManuscriptOptions{}, m, diagnostics);
  if (!read) {
    state.SkipWithError("the manuscript was refused");
    return false;
  }
  std::vector<const ManuscriptLine*> lines;
  for (const ManuscriptLine& l : m.lines) lines.push_back(&l);
  page_break = ChoosePageBreakChar(lines);
  for (const ManuscriptLine* l : lines) {
    if (l->kind != ManuscriptLine::Kind::kText) continue;
    PlainLineParts p;
    std::string error;
    if (DividePlainLine(*l, page_break, p, error)) parts.push_back(std::move(p));
  }
  return true;
}

void ChooseDictionaryCase(benchmark::State& state, const Sample& sample) {
  std::vector<PlainLineParts> lines;
  uint8_t page_break = 0;
  if (!CodableLines(sample, lines, page_break, state)) return;
  long body_bytes = 0;
  for (const PlainLineParts& p : lines) body_bytes += long(p.body.size());
  DictionaryChoice choice;
  for (auto _ : state) {
    choice = ChooseDictionary(lines, page_break);
    benchmark::DoNotOptimize(choice);
  }
  if (choice.entries.size() != 128) state.SkipWithError("the dictionary does not have 128 entries");
  state.SetBytesProcessed(int64_t(state.iterations()) * body_bytes);
  state.counters["text_kB"] = double(body_bytes) / 1000.0;
  // What the bodies code to with the chosen entries, against their length.
  state.counters["body_ratio"] = double(choice.estimated_body_bytes) / double(body_bytes);
}

void BindTextCase(benchmark::State& state, const Sample& sample) {
  std::string text;
  if (!TextOf(sample, text, state)) return;
  ImageResult image;
  for (auto _ : state) {
    std::vector<Diagnostic> diagnostics;
    if (!BindText(sample.name, text, sample.options, image, diagnostics)) {
      state.SkipWithError("the manuscript does not bind (too long for the classic layout?)");
      return;
    }
    benchmark::DoNotOptimize(image);
  }
  if (sample.large_book && image.layout != ImageLayout::kLarge) {
    state.SkipWithError("the large book was bound in the classic layout");
    return;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["ratio"] = image.stats.Ratio();
}

const bool registered = [] {
  for (const Sample& sample : Samples()) {
    // The classic layout refuses the joined texts; only the search runs on them.
    if (sample.paths.size() == 1 || (sample.paths.empty() && sample.generated_bytes <= 200'000))
      benchmark::RegisterBenchmark(("BM_BindText/" + sample.name).c_str(), BindTextCase, sample)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(("BM_ChooseDictionary/" + sample.name).c_str(), ChooseDictionaryCase, sample)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
  }
  Sample large{"large_3MB.txt", {}, 0, true, {}};
  large.options.sections_regex = kLargeSections;
  benchmark::RegisterBenchmark("BM_BindText/large_3MB.txt", BindTextCase, large)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  return true;
}();

}  // namespace
}  // namespace bindery::bench
