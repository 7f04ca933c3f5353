// The commands that read the whole book, driven on the headless back end with
// the keys a user types: a search that finds nothing (every line decoded and
// compared), a search whose only hit is the last line, and sending the whole
// book to a file. Each runs on the capacity book (the classic layout full)
// and on the 3 MB book in the large layout (the cases named Large).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "bench/capacity_book.h"
#include "bench/large_book.h"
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

// The book a case runs on; nullptr (and the case skipped) when the large book
// cannot be made.
std::optional<Book> BookFor(benchmark::State& state, bool large) {
  if (!large) return CapacityBook();
  std::string error;
  const Book* book = LargeBook(error);
  if (book == nullptr) {
    state.SkipWithError(error.c_str());
    return std::nullopt;
  }
  return *book;
}

void SearchWholeBook(benchmark::State& state, const char* word, bool expect_hit, bool large) {
  std::optional<Book> book = BookFor(state, large);
  if (!book) return;
  testing::TestReader tr(std::move(*book));
  Session& r = tr.r();
  ApplyStartupColours(r);
  for (auto _ : state) {
    state.PauseTiming();
    StartOfBook(r);
    r.search.search_text.clear();
    Type(tr, word);
    tr.backend->Push({key::kEnter, Char('G')});
    state.ResumeTiming();
    Find(r, r.search);
  }
  // Every scripted key was used and the search ended where it should.
  if (tr.backend->Pending() != 0) state.SkipWithError("the search left keys unread");
  bool hit = r.search.last_hit_line == r.LineCount();
  if (hit != expect_hit) state.SkipWithError("the search did not end as expected");
  state.SetItemsProcessed(int64_t(state.iterations()) * r.LineCount());
}

void BM_SearchAbsentWord(benchmark::State& state) { SearchWholeBook(state, kAbsentWord, false, false); }
BENCHMARK(BM_SearchAbsentWord)->Unit(benchmark::kMillisecond);

void BM_SearchHitOnLastLine(benchmark::State& state) { SearchWholeBook(state, kLastLineWord, true, false); }
BENCHMARK(BM_SearchHitOnLastLine)->Unit(benchmark::kMillisecond);

void BM_LargeSearchAbsentWord(benchmark::State& state) { SearchWholeBook(state, kAbsentWord, false, true); }
BENCHMARK(BM_LargeSearchAbsentWord)->Unit(benchmark::kMillisecond);

void BM_LargeSearchHitOnLastLine(benchmark::State& state) { SearchWholeBook(state, kLastLineWord, true, true); }
BENCHMARK(BM_LargeSearchHitOnLastLine)->Unit(benchmark::kMillisecond);

bool FileEndsWithLastLine(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  const std::string tail = text.substr(text.size() - std::min<size_t>(text.size(), 64));
  return tail.find(kLastLineWord) != std::string::npos;
}

void SendWholeBookToFile(benchmark::State& state, bool large) {
  std::optional<Book> book = BookFor(state, large);
  if (!book) return;
  testing::TempDir dir;
  const std::filesystem::path was = std::filesystem::current_path();
  // A bare name keeps the typed text short whatever the temporary directory.
  std::filesystem::current_path(dir.path);
  const std::string name = "book.txt";
  testing::TestReader tr(std::move(*book));
  Session& r = tr.r();
  ApplyStartupColours(r);
  for (auto _ : state) {
    state.PauseTiming();
    bool exists = std::filesystem::exists(name);
    r.send.send_file_name.clear();
    tr.backend->Push(Char('W'));
    Type(tr, name);
    tr.backend->Push(key::kEnter);
    if (exists) tr.backend->Push(Char('O'));
    state.ResumeTiming();
    SendToFile(r, r.range, r.send);
  }
  if (tr.backend->Pending() != 0) state.SkipWithError("sending left keys unread");
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(name, ec);
  if (ec || bytes < size_t(r.LineCount()) * 2) state.SkipWithError("the file does not hold the book");
  // The book's last line ends the file: it was written to the end.
  else if (!FileEndsWithLastLine(name)) state.SkipWithError("the file does not end with the book's last line");
  state.counters["file_bytes"] = double(ec ? 0 : bytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * r.LineCount());
  std::filesystem::current_path(was);
}

void BM_SendWholeBookToFile(benchmark::State& state) { SendWholeBookToFile(state, false); }
BENCHMARK(BM_SendWholeBookToFile)->Unit(benchmark::kMillisecond);

void BM_LargeSendWholeBookToFile(benchmark::State& state) { SendWholeBookToFile(state, true); }
BENCHMARK(BM_LargeSendWholeBookToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bindery::bench
