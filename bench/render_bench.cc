// Drawing the reading screen from the stored bytes on the headless back end:
// one full page, and paging or scrolling through the whole book the way a
// reader does.
#include <benchmark/benchmark.h>

#include "app/key_loop.h"
#include "bench/capacity_book.h"
#include "platform/keys.h"
#include "tests/test_reader.h"
#include "viewer/colours.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery::bench {
namespace {

void BM_RenderPage(benchmark::State& state) {
  testing::TestReader tr(CapacityBook(), int(state.range(0)));
  Reader& r = tr.r();
  ApplyStartupColours(r);
  const int page = r.view.screen_rows - 2;
  int top = 1;
  for (auto _ : state) {
    SetTopLine(r, uint16_t(top));
    Redraw(r);
    top += page;
    if (top > r.LineCount() - page) top = 1;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * page);
}
BENCHMARK(BM_RenderPage)->ArgName("rows")->Arg(25)->Arg(50);

// Page Down from the first line to the last, through the key loop.
void BM_PageThroughBook(benchmark::State& state) {
  testing::TestReader tr(CapacityBook());
  Session& r = tr.r();
  ApplyStartupColours(r);
  int64_t pages = 0;
  for (auto _ : state) {
    StartOfBook(r);
    for (int i = 0; r.BottomLine() < r.LineCount() && i < r.LineCount(); ++i, ++pages)
      HandleKey(r, key::kPgDn);
  }
  if (r.BottomLine() != r.LineCount()) state.SkipWithError("paging did not reach the end of the book");
  state.SetItemsProcessed(pages);
}
BENCHMARK(BM_PageThroughBook)->Unit(benchmark::kMillisecond);

// Cursor Down from the first line to the last: one-line scrolls.
void BM_ScrollThroughBook(benchmark::State& state) {
  testing::TestReader tr(CapacityBook());
  Session& r = tr.r();
  ApplyStartupColours(r);
  const int steps = r.LineCount() - (r.view.screen_rows - 2);
  for (auto _ : state) {
    StartOfBook(r);
    for (int i = 0; i < steps; ++i) HandleKey(r, key::kDown);
  }
  if (r.BottomLine() != r.LineCount()) state.SkipWithError("scrolling did not reach the end of the book");
  state.SetItemsProcessed(int64_t(state.iterations()) * steps);
}
BENCHMARK(BM_ScrollThroughBook)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bindery::bench
