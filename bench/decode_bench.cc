// Decoding every line of a full book: what each search pass, file send and
// printout pays before doing its own work.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/capacity_book.h"
#include "book/decoder.h"

namespace bindery::bench {
namespace {

void BM_DecodeEveryLine(benchmark::State& state) {
  const Book book = CapacityBook();
  const bool keep_codes = state.range(0) != 0;
  std::string text;
  size_t chars = 0;
  for (auto _ : state) {
    for (int n = 1; n <= book.LineCount(); ++n) {
      DecodeLine(book, n, keep_codes, text);
      chars += text.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * book.LineCount());
  state.counters["chars_per_book"] = double(chars) / double(state.iterations());
}
BENCHMARK(BM_DecodeEveryLine)->ArgName("keep_codes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadRunElements(benchmark::State& state) {
  // One 80-column rule of 40 two-column elements, some values escaped.
  std::string line(1, '\x1b');
  for (int i = 0; i < 40; ++i) line += i % 5 == 0 ? std::string("\x00\x00" "5" "=\x02", 5) : std::string("\x1f-\x02");
  line += '\r';
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(line.data()) + 1;
  const uint8_t* limit = begin + line.size() - 1;
  for (auto _ : state) {
    const uint8_t* p = begin;
    int columns = 0;
    for (RunElement e; (e = ReadRunElement(p, limit, true, 0x07)).bytes != 0;) columns += e.count;
    benchmark::DoNotOptimize(columns);
  }
}
BENCHMARK(BM_ReadRunElements);

}  // namespace
}  // namespace bindery::bench
