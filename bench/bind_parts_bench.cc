// Where the time of a bind goes: each part of `bindery build` on its own, on
// the corpus novels at three sizes, so that the parts can be compared with
// the whole (BM_BindPart/bind) and with one another.
//
//   read_utf8, read_cp437  the plain-text reader in each character set (a
//                          book code page 437 can hold is read in both)
//   dictionary             choosing the classic and large layouts' 128 entries
//                          (from a sample of the lines, as the writer does)
//   code                   dividing and coding every line with the chosen
//                          dictionary
//   image                  the whole of the code page 437 writer: checks,
//                          dictionary, coding, placing, the statistics
//   unicode_image          the whole of the Unicode writer
//   bind                   BindText: the layout chosen, all of the above that
//                          it needs, short of writing the file
//
// The texts are the novels in turn behind their chapter lines (large_book.h):
// alice.txt alone (a classic book), 1 MB and 3 MB (large books, the 3 MB one
// with its chapters as sections). Run them on one core:
//
//   taskset -c 5 build/bench/bindery_bench --benchmark_filter=BindPart
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/large_book.h"
#include "builder/bind/bind.h"
#include "builder/image/image_writer.h"
#include "builder/image/line_coder.h"
#include "builder/image/unicode_writer.h"
#include "builder/readers/plain/plain_text_reader.h"

namespace bindery::bench {
namespace {

struct PartText {
  const char* name;
  size_t bytes;  // 0: alice.txt as it is
  bool sections;
};

constexpr PartText kTexts[] = {{"alice", 0, false}, {"novels_1MB", 1'000'000, false}, {"novels_3MB", 3'000'000, true}};

ManuscriptOptions OptionsFor(const PartText& t) {
  ManuscriptOptions o;
  if (t.sections) o.sections_regex = kLargeSections;
  return o;
}

// The text, made once per process and kept for every part.
const std::string* TextOf(const PartText& t, benchmark::State& state) {
  static std::map<std::string, std::string> made;
  auto found = made.find(t.name);
  if (found != made.end()) return &found->second;
  std::string text, error;
  if (t.bytes == 0) {
    std::ifstream in(CorpusDirectory() + "/alice.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) error = "cannot read alice.txt of the corpus (set BINDERY_BENCH_CORPUS)";
    text = bytes.str();
  } else {
    CorpusNovelsText(t.bytes, text, error);
  }
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return &made.emplace(t.name, std::move(text)).first->second;
}

bool Read(const PartText& t, const std::string& text, BookEncoding encoding, Manuscript& m,
          benchmark::State& state) {
  ManuscriptOptions o = OptionsFor(t);
  o.encoding = encoding;
  std::vector<Diagnostic> diagnostics;
  if (ReadPlainText("novels.txt", text, o, m, diagnostics)) return true;
  state.SkipWithError("the text was refused");
  return false;
}

std::vector<const ManuscriptLine*> LinesOf(const Manuscript& m) {
  std::vector<const ManuscriptLine*> lines;
  for (const ManuscriptLine& l : m.lines) lines.push_back(&l);
  return lines;
}

void ReadPart(benchmark::State& state, PartText t, BookEncoding encoding) {
  const std::string* text = TextOf(t, state);
  if (!text) return;
  for (auto _ : state) {
    Manuscript m;
    if (!Read(t, *text, encoding, m, state)) return;
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void DictionaryPart(benchmark::State& state, PartText t) {
  const std::string* text = TextOf(t, state);
  Manuscript m;
  if (!text || !Read(t, *text, BookEncoding::kCp437, m, state)) return;
  const std::vector<const ManuscriptLine*> lines = LinesOf(m);
  const uint8_t page_break = ChoosePageBreakChar(lines);
  for (auto _ : state) benchmark::DoNotOptimize(ChooseBookDictionary(lines, page_break));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void CodePart(benchmark::State& state, PartText t) {
  const std::string* text = TextOf(t, state);
  Manuscript m;
  if (!text || !Read(t, *text, BookEncoding::kCp437, m, state)) return;
  const std::vector<const ManuscriptLine*> lines = LinesOf(m);
  const uint8_t page_break = ChoosePageBreakChar(lines);
  const DictionaryIndex dictionary(ChooseBookDictionary(lines, page_break));
  for (auto _ : state) {
    long stored = 0;
    PlainLineParts parts;
    std::string out, error;
    for (const ManuscriptLine* l : lines) {
      if (l->kind != ManuscriptLine::Kind::kText) continue;
      out.clear();
      DividePlainLine(*l, page_break, parts, error);
      EncodePlainLine(parts, dictionary, true, out, error);
      stored += long(out.size());
    }
    benchmark::DoNotOptimize(stored);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void ImagePart(benchmark::State& state, PartText t, bool unicode) {
  const std::string* text = TextOf(t, state);
  Manuscript m;
  if (!text || !Read(t, *text, unicode ? BookEncoding::kUtf8 : BookEncoding::kCp437, m, state)) return;
  ImageResult image;
  for (auto _ : state) {
    std::vector<Diagnostic> diagnostics;
    const bool ok = unicode ? WriteUnicodeImage(m, "novels.txt", image, diagnostics)
                            : WriteImage(m, "novels.txt", image, diagnostics);
    if (!ok) {
      state.SkipWithError("the book was refused");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
  state.counters["ratio"] = image.stats.Ratio();
}

void BindPart(benchmark::State& state, PartText t) {
  const std::string* text = TextOf(t, state);
  if (!text) return;
  ImageResult image;
  for (auto _ : state) {
    std::vector<Diagnostic> diagnostics;
    if (!BindText("novels.txt", *text, OptionsFor(t), image, diagnostics)) {
      state.SkipWithError("the book was refused");
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
  state.counters["ratio"] = image.stats.Ratio();
}

const bool registered = [] {
  for (const PartText& t : kTexts) {
    const std::string name = t.name;
    auto add = [&](const std::string& part, auto fn) {
      benchmark::RegisterBenchmark(("BM_BindPart/" + part + "/" + name).c_str(), fn)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    };
    add("read_utf8", [t](benchmark::State& s) { ReadPart(s, t, BookEncoding::kUtf8); });
    add("read_cp437", [t](benchmark::State& s) { ReadPart(s, t, BookEncoding::kCp437); });
    add("dictionary", [t](benchmark::State& s) { DictionaryPart(s, t); });
    add("code", [t](benchmark::State& s) { CodePart(s, t); });
    add("image", [t](benchmark::State& s) { ImagePart(s, t, false); });
    add("unicode_image", [t](benchmark::State& s) { ImagePart(s, t, true); });
    add("bind", [t](benchmark::State& s) { BindPart(s, t); });
  }
  return true;
}();

}  // namespace
}  // namespace bindery::bench
