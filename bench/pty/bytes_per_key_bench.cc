// What the reader writes to its terminal for one key: a novel bound from the
// corpus (The Time Machine from its first chapter, as a reader meets it),
// shown on an 80 x 25 pseudo-terminal as xterm-256color, keys pressed one at a
// time. Each case reports `bytes_per_key` (the figure to watch: it says what
// a slow link carries) and the time from the key to the last byte of the
// update. bindery-ptybench sets the same figures beside less's.
//
//   build/bindery_bytes_bench [--benchmark_filter=Down]
//
// BINDERY_BENCH_RUNTIME names another runtime to bind the novel with (an
// older build's, to compare). A case that does not reach its first screen, or whose keys bring no update
// (the book ended under it), reports an error rather than a figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "builder/bind/bind.h"
#include "platform/fallback_terminfo.h"
#include "platform/posix/screen_writer.h"
#include "tests/headless_backend.h"
#include "tests/pty.h"
#include "tests/test_support.h"

namespace bindery {
namespace {

// The book, bound once for the whole run; "" with `error` set when it cannot be.
const std::string& Novel(std::string& error) {
  static testing::TempDir dir;
  static std::string path;
  static std::string problem;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string text = testing::ReadTestData("corpus/time_machine.txt");
    const size_t start = text.find("The Time Traveller (for so");
    if (start == std::string::npos) {
      problem = "tests/data/corpus/time_machine.txt is missing";
    } else {
      testing::WriteFileBytes(dir.File("novel.txt"), text.substr(start));
      BuildRequest request;
      request.manuscript = dir.File("novel.txt");
      request.output = dir.File("novel");
      const char* runtime = std::getenv("BINDERY_BENCH_RUNTIME");
      request.runtime = runtime != nullptr ? runtime : std::string(BINDERY_BINARY_DIR) + "/bindery-reader";
      std::string messages, summary;
      if (BuildBook(request, messages, summary))
        path = request.output;
      else
        problem = "the novel did not bind: " + messages;
    }
  }
  error = problem;
  return path;
}

// What the program writes until it has been quiet for quiet_ms.
long Settle(PtyChild& child, int quiet_ms, double* last) {
  long bytes = 0;
  std::string sink;
  for (;;) {
    const long n = PtyRead(child, sink, quiet_ms);
    if (n <= 0) return bytes;
    bytes += n;
    *last = NowSeconds();
    sink.clear();
  }
}

// Presses `key` once per iteration after `before` (to put the view where the
// key has room to act).
void BytesPerKey(benchmark::State& state, const std::string& before, const std::string& key) {
  std::string error;
  const std::string& book = Novel(error);
  if (book.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::remove((book + ".CFG").c_str());
  std::optional<PtyChild> child =
      SpawnInPty({book}, 25, 80, {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "NO_COLOR=", "ESCDELAY="});
  if (!child) {
    state.SkipWithError("the book did not start");
    return;
  }
  double last = 0;
  if (Settle(*child, 300, &last) < 25 * 4) {
    state.SkipWithError("no first screen");
    FinishChild(*child, 0);
    return;
  }
  if (!before.empty()) {
    PtyWrite(*child, before);
    Settle(*child, 300, &last);
  }
  long bytes = 0, updates = 0;
  for (auto _ : state) {
    const double pressed = NowSeconds();
    PtyWrite(*child, key);
    const long n = Settle(*child, 30, &last);
    bytes += n;
    updates += n > 0;
    state.SetIterationTime(n > 0 ? last - pressed : 0);
  }
  PtyWrite(*child, "Q");
  FinishChild(*child, 3000);
  if (updates < state.iterations()) {
    state.SkipWithError("a key brought no update: the view reached the end");
    return;
  }
  state.counters["bytes_per_key"] = double(bytes) / double(state.iterations());
}

// Keys as an xterm sends them in keypad mode.
void BM_Down(benchmark::State& s) { BytesPerKey(s, "", "\x1bOB"); }
void BM_Up(benchmark::State& s) { BytesPerKey(s, "\x1bOF", "\x1bOA"); }
void BM_PgDn(benchmark::State& s) { BytesPerKey(s, "", "\x1b[6~"); }
void BM_PgUp(benchmark::State& s) { BytesPerKey(s, "\x1bOF", "\x1b[5~"); }
// Sideways by one column, there and back.
void BM_RightLeft(benchmark::State& s) { BytesPerKey(s, "", "\x1bOC\x1bOD"); }

BENCHMARK(BM_Down)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Up)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgDn)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgUp)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RightLeft)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Two pages of prose in turn, as PgDn shows them.
void FillPage(Console& con, int page) {
  static const char* const kWords[] = {"It", "was", "the", "best", "of", "times,", "worst", "age", "wisdom,",
                                       "foolishness,", "epoch", "belief,", "incredulity,", "season", "Light,"};
  for (int r = 2; r <= 24; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) con.At(c, r) = Cell{U' ', 0x07};
    std::string line;
    for (int w = 0; w < 11; ++w) line += std::string(kWords[size_t(page * 7 + r * 3 + w) % 15]) + " ";
    PutText(con, 9, r, 0x07, line.substr(0, 70));
  }
}

void BM_WriterPage(benchmark::State& state) {
  const std::optional<TerminalDescription> d = TerminalDescription::FromCompiled(BuiltInTerminfoEntry());
  Console con(std::make_unique<HeadlessBackend>(25));
  ScreenWriter writer(*d, ScreenWriterOptions{}, 25, kScreenColumns);
  std::string out;
  long bytes = 0;
  int page = 0;
  for (auto _ : state) {
    FillPage(con, ++page % 2);
    out.clear();
    writer.Update(con, out);
    bytes += long(out.size());
  }
  state.counters["bytes_per_update"] = double(bytes) / double(state.iterations());
}

void BM_WriterUnchanged(benchmark::State& state) {
  const std::optional<TerminalDescription> d = TerminalDescription::FromCompiled(BuiltInTerminfoEntry());
  Console con(std::make_unique<HeadlessBackend>(25));
  ScreenWriter writer(*d, ScreenWriterOptions{}, 25, kScreenColumns);
  FillPage(con, 0);
  std::string out;
  writer.Update(con, out);
  for (auto _ : state) {
    out.clear();
    writer.Update(con, out);
    benchmark::DoNotOptimize(out);
  }
  if (!out.empty()) state.SkipWithError("an unchanged screen was sent again");
}

BENCHMARK(BM_WriterPage);
BENCHMARK(BM_WriterUnchanged);

}  // namespace
}  // namespace bindery
