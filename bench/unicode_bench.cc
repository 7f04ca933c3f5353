// The Unicode work the reader does on every byte: folding a whole book for a
// search, and walking grapheme clusters and their widths as it draws. Both on
// 20 MB of text, line by line into reused buffers as the reader goes:
// English prose (the corpus novels over and over: ASCII, the quick path),
// and text in a dozen languages and scripts with accents composed and
// decomposed, CJK and emoji (the table and the slow path).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/large_book.h"
#include "unicode/grapheme.h"
#include "unicode/search_fold.h"
#include "unicode/width.h"

namespace bindery::bench {
namespace {

constexpr size_t kBookBytes = 20'000'000;

// Written for this benchmark: a line or two in each language, some letters
// decomposed as macOS writes them.
constexpr const char* kMixedParagraphs[] = {
    "Zażółć gęślą jaźń: Jagiełło przybył do Łodzi, a potem wrócił do Gdańska.",
    "Le café était déjà fermé ; à côté, l'hôtel Cafe\u0301 Noël restait ouvert à l'été.",
    "Über die Straße gingen fünf Männer, größer als die Bäume am Fluß.",
    "Příliš žluťoučký kůň úpěl ďábelské ódy, řekl Čapek.",
    "Em São João não há configuração que não se resolva com paciência.",
    "Român: București și Iași sunt orașe frumoase, ţară și ţărm.",
    "Dansk: Ærø og Øresund, blåbær på bordet.",
    "Москва — столица России; съешь же ещё этих мягких французских булок.",
    "Ελληνικά: Ο Οδυσσέας ταξίδεψε στην Ιθάκη με τους συντρόφους του.",
    "日本語の文章は、漢字と平仮名と片仮名を組み合わせて書きます。",
    "中文的句子没有空格，每个字占两个格子。",
    "한국어 문장은 띄어쓰기를 합니다. 조합형 \u1112\u1161\u11AB\u1100\u116E\u11A8 도 있습니다.",
    "Emoji: \u2705 done, \U0001F44D\U0001F3FD, \U0001F1EB\U0001F1F7, \U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F.",
};

std::string RepeatToBook(const std::vector<std::string>& pieces) {
  std::string text;
  text.reserve(kBookBytes + 4096);
  while (text.size() < kBookBytes) {
    for (const std::string& p : pieces) {
      text += p;
      text += '\n';
    }
  }
  return text;
}

const std::string& EnglishBook() {
  static const std::string text = [] {
    std::string novels, error;
    if (!LargeBookText(novels, error)) return std::string();
    return RepeatToBook({novels});
  }();
  return text;
}

const std::string& MixedBook() {
  static const std::string text = RepeatToBook({std::begin(kMixedParagraphs), std::end(kMixedParagraphs)});
  return text;
}

std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.emplace_back(text.data() + at, end - at);
    at = end + 1;
  }
  return lines;
}

// The lines of the book the case's first argument names (0 English, 1
// mixed), made once; null, with the case skipped, when the corpus is missing.
const std::vector<std::string_view>* BookLines(benchmark::State& state) {
  static const std::vector<std::string_view> english = Lines(EnglishBook()), mixed = Lines(MixedBook());
  const bool is_english = state.range(0) == 0;
  if (is_english && EnglishBook().empty()) {
    state.SkipWithError("the corpus could not be read");
    return nullptr;
  }
  return is_english ? &english : &mixed;
}

int64_t BookBytes(benchmark::State& state) {
  return int64_t((state.range(0) == 0 ? EnglishBook() : MixedBook()).size());
}

void SetLabel(benchmark::State& state) {
  state.SetLabel(std::string(state.range(0) == 0 ? "english" : "mixed") +
                 (state.range(1) == 0 ? ", accents kept" : ", accents removed"));
}

void BM_FoldBookForSearch(benchmark::State& state) {
  const std::vector<std::string_view>* lines = BookLines(state);
  if (lines == nullptr) return;
  const Accents accents = state.range(1) == 0 ? Accents::kMatch : Accents::kIgnore;
  std::string folded;
  size_t bytes = 0;
  for (auto _ : state) {
    for (std::string_view line : *lines) {
      FoldForSearch(line, accents, folded);
      bytes += folded.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * BookBytes(state));
  SetLabel(state);
}
BENCHMARK(BM_FoldBookForSearch)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The same with the offsets back to the original, as a hit's line needs.
void BM_FoldBookWithSources(benchmark::State& state) {
  const std::vector<std::string_view>* lines = BookLines(state);
  if (lines == nullptr) return;
  const Accents accents = state.range(1) == 0 ? Accents::kMatch : Accents::kIgnore;
  FoldedText folded;
  size_t bytes = 0;
  for (auto _ : state) {
    for (std::string_view line : *lines) {
      FoldForSearch(line, accents, folded);
      bytes += folded.source.back();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * BookBytes(state));
  SetLabel(state);
}
BENCHMARK(BM_FoldBookWithSources)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);

// Every cluster and its width: what drawing each character costs on top of
// putting it in a cell.
void BM_WalkClustersAndWidths(benchmark::State& state) {
  const std::vector<std::string_view>* lines = BookLines(state);
  if (lines == nullptr) return;
  int64_t columns = 0, clusters = 0;
  for (auto _ : state) {
    for (std::string_view line : *lines) {
      for (size_t i = 0; i < line.size();) {
        const size_t end = NextGraphemeBoundary(line, i);
        columns += GraphemeWidth(line.substr(i, end - i));
        ++clusters;
        i = end;
      }
    }
    benchmark::DoNotOptimize(columns);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * BookBytes(state));
  state.counters["clusters"] = benchmark::Counter(double(clusters), benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) == 0 ? "english" : "mixed");
}
BENCHMARK(BM_WalkClustersAndWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bindery::bench
