// The commands that read the whole book, driven on the headless back end with
// the keys a user types: a search that finds nothing (every line decoded and
// compared), a search whose only hit is the last line, and sending the whole
// book to a file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/capacity_book.h"
#include "output/send_to_file.h"
#include "platform/keys.h"
#include "search/find.h"
#include "tests/test_reader.h"
#include "viewer/colours.h"
#include "viewer/navigation.h"
#include "viewer/render.h"

namespace bindery::bench {
namespace {

void Type(testing::TestReader& tr, const std::string& text) {
  for (char c : text) tr.backend->Push(Char(uint8_t(c)));
}

void SearchWholeBook(benchmark::State& state, const char* word, bool expect_hit) {
  testing::TestReader tr(CapacityBook());
  Reader& r = tr.r();
  ApplyStartupColours(r);
  for (auto _ : state) {
    state.PauseTiming();
    StartOfBook(r);
    r.search.search_text.clear();
    Type(tr, word);
    tr.backend->Push({Char(ch::kEnter), Char('G')});
    state.ResumeTiming();
    Find(r);
  }
  // Every scripted key was used and the search ended where it should.
  if (tr.backend->Pending() != 0) state.SkipWithError("the search left keys unread");
  bool hit = r.search.last_hit_line == r.LineCount();
  if (hit != expect_hit) state.SkipWithError("the search did not end as expected");
  state.SetItemsProcessed(int64_t(state.iterations()) * r.LineCount());
}

void BM_SearchAbsentWord(benchmark::State& state) { SearchWholeBook(state, kAbsentWord, false); }
BENCHMARK(BM_SearchAbsentWord)->Unit(benchmark::kMillisecond);

void BM_SearchHitOnLastLine(benchmark::State& state) { SearchWholeBook(state, kLastLineWord, true); }
BENCHMARK(BM_SearchHitOnLastLine)->Unit(benchmark::kMillisecond);

void BM_SendWholeBookToFile(benchmark::State& state) {
  testing::TempDir dir;
  const std::filesystem::path was = std::filesystem::current_path();
  // A bare name keeps the typed text short whatever the temporary directory.
  std::filesystem::current_path(dir.path);
  const std::string name = "book.txt";
  testing::TestReader tr(CapacityBook());
  Reader& r = tr.r();
  ApplyStartupColours(r);
  for (auto _ : state) {
    state.PauseTiming();
    bool exists = std::filesystem::exists(name);
    r.send.send_file_name.clear();
    tr.backend->Push(Char('W'));
    Type(tr, name);
    tr.backend->Push(Char(ch::kEnter));
    if (exists) tr.backend->Push(Char('O'));
    state.ResumeTiming();
    SendToFile(r);
  }
  if (tr.backend->Pending() != 0) state.SkipWithError("sending left keys unread");
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(name, ec);
  if (ec || bytes < size_t(r.LineCount()) * 2) state.SkipWithError("the file does not hold the book");
  state.counters["file_bytes"] = double(ec ? 0 : bytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * r.LineCount());
  std::filesystem::current_path(was);
}
BENCHMARK(BM_SendWholeBookToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bindery::bench
