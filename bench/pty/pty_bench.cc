// Drives two terminal programs on pseudo-terminals of the same size with the
// same keys and prints, side by side, what each wrote and how long each took
// to settle: the bound reader against less on the same text.
//
//   bindery-ptybench --book BOOK --text TEXT --hit PHRASE [--miss WORD] [--rows N] [--cols N]
//   bindery-ptybench --book BOOK --text TEXT --starts N
//
// "Settled" means no output for a quiet period after the last byte; the time
// reported is from the key (or the start) to that last byte.
//
// With --starts, only the start-up is measured, N times for each program in
// turn (reader, less, reader, ...: both see the same load), and the lowest,
// median and highest are printed: one start is a few milliseconds, less than
// what a shared machine varies by between two of them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty.h"

namespace bindery {
namespace {

struct Options {
  std::string book, text, hit, miss = "zqxjvkw", less = "less";
  int rows = 25, cols = 80, repeats = 10;
  int starts = 0;  // > 0: measure the start-up alone, this many times
  int quiet_ms = 150;
};

struct Sample {
  double seconds = 0;
  long bytes = 0;
};

// Reads until the program has been quiet for quiet_ms (or max_s passed).
Sample Settle(PtyChild& c, double since, int quiet_ms, double max_s = 8.0) {
  Sample s;
  double last = since;
  std::string buf;
  for (;;) {
    long n = PtyRead(c, buf, quiet_ms);
    double now = NowSeconds();
    if (n > 0) {
      s.bytes += n;
      last = now;
      buf.clear();
    } else {
      break;  // quiet for quiet_ms, or the program ended
    }
    if (now - since > max_s) break;
  }
  s.seconds = last - since;
  return s;
}

Sample Key(PtyChild& c, const std::string& keys, int quiet_ms) {
  double t = NowSeconds();
  PtyWrite(c, keys);
  return Settle(c, t, quiet_ms);
}

Sample Average(PtyChild& c, const std::string& keys, int n, int quiet_ms) {
  Sample sum;
  for (int i = 0; i < n; ++i) {
    Sample s = Key(c, keys, quiet_ms);
    sum.seconds += s.seconds;
    sum.bytes += s.bytes;
  }
  sum.seconds /= n;
  sum.bytes /= n;
  return sum;
}

// What each program needs pressed for one measured action.
struct Keys {
  std::string down, pgdn, home, end, quit;
  std::function<std::string(const std::string&)> search;
  std::string auto_scroll_start, auto_scroll_stop;
  double auto_scroll_step_s = 0;  // the reader's pause per step; 0: one key per step
};

using Results = std::map<std::string, Sample>;

Results Measure(const Options& o, const std::vector<std::string>& argv, const Keys& k) {
  Results r;
  std::vector<std::string> env = {"TERM=xterm-256color", "LESSHISTFILE=-", "LESS=", "NO_COLOR="};
  double t0 = NowSeconds();
  auto child = SpawnInPty(argv, o.rows, o.cols, env);
  if (!child) {
    std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
    std::exit(1);
  }
  PtyChild& c = *child;
  r["start-up"] = Settle(c, t0, 300);
  r["one-line scroll"] = Average(c, k.down, o.repeats, o.quiet_ms);
  r["PgDn"] = Average(c, k.pgdn, o.repeats, o.quiet_ms);
  Key(c, k.home, o.quiet_ms);

  // Automatic scrolling: bytes per step over two seconds of steps.
  if (k.auto_scroll_step_s > 0) {
    double t = NowSeconds();
    ProcessStats cpu_before = ReadProcessStats(c.pid);
    PtyWrite(c, k.auto_scroll_start);
    Sample s;
    std::string buf;
    while (NowSeconds() - t < 2.0) {
      long n = PtyRead(c, buf, 50);
      if (n > 0) s.bytes += n;
      buf.clear();
    }
    double elapsed = NowSeconds() - t;
    // The pauses between steps must sleep, not spin: the CPU used while
    // scrolling is that of the steps alone.
    r["auto-scroll CPU (s in 2 s)"] = Sample{ReadProcessStats(c.pid).cpu_seconds - cpu_before.cpu_seconds, 0};
    PtyWrite(c, k.auto_scroll_stop);
    Settle(c, NowSeconds(), o.quiet_ms);
    long steps = std::max(1L, long(elapsed / k.auto_scroll_step_s));
    // The time of a step is the reader's own pause, not a cost: leave it out.
    r["auto-scroll step"] = Sample{0, s.bytes / steps};
  } else {
    r["auto-scroll step"] = Average(c, k.down, o.repeats, o.quiet_ms);
  }
  Key(c, k.home, o.quiet_ms);

  // A search through a long book may be silent for longer than a key's
  // quiet time (less says nothing until it has found the line), so it is
  // over after a second without a byte: longer than less's search of the
  // 20 MB text, shorter than the 1.5 s the reader's "not found" message
  // stays, whose end is no part of the search.
  constexpr int kSearchQuietMs = 1000;
  r["search hit deep in the book"] = Key(c, k.search(o.hit), kSearchQuietMs);
  Key(c, k.home, o.quiet_ms);
  r["unsuccessful search"] = Key(c, k.search(o.miss), kSearchQuietMs);
  Settle(c, NowSeconds(), 2000);  // let a timed message run out
  r["jump to the end"] = Key(c, k.end, o.quiet_ms);

  ProcessStats before = ReadProcessStats(c.pid);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ProcessStats after = ReadProcessStats(c.pid);
  r["idle CPU (s per 3 s)"] = Sample{after.cpu_seconds - before.cpu_seconds, 0};
  r["peak memory (KiB)"] = Sample{0, after.peak_rss_kb};
  PtyWrite(c, k.quit);
  FinishChild(c, 3000);
  return r;
}

// One start: the time to the settled first screen and the peak memory then
// (the CPU time is counted in clock ticks, too coarse for a start). Every start must show a screen and
// end when asked; a figure without them would measure a failure.
struct Start {
  double seconds = 0;
  long peak_kb = 0;
};

std::optional<Start> StartOnce(const Options& o, const std::vector<std::string>& argv, const Keys& k) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LESSHISTFILE=-", "LESS=", "NO_COLOR="};
  double t0 = NowSeconds();
  auto child = SpawnInPty(argv, o.rows, o.cols, env);
  if (!child) return std::nullopt;
  Sample s = Settle(*child, t0, 300);
  ProcessStats stats = ReadProcessStats(child->pid);
  PtyWrite(*child, k.quit);
  int status = FinishChild(*child, 3000);
  if (s.bytes < o.rows * 4 || status != 0) return std::nullopt;
  return Start{s.seconds, stats.peak_rss_kb};
}

int MeasureStarts(const Options& o, const std::filesystem::path& cfg, const Keys& reader, const Keys& less) {
  std::vector<Start> rs, ls;
  for (int i = 0; i < o.starts; ++i) {
    std::error_code ec;
    std::filesystem::remove(cfg, ec);
    auto r = StartOnce(o, {o.book}, reader);
    auto l = StartOnce(o, {o.less, o.text}, less);
    if (!r || !l) {
      std::fprintf(stderr, "%s did not show a screen and end\n", !r ? o.book.c_str() : o.less.c_str());
      return 1;
    }
    rs.push_back(*r);
    ls.push_back(*l);
  }
  auto row = [](const char* name, std::vector<Start> v, double Start::*field, double scale, const char* format) {
    std::sort(v.begin(), v.end(), [&](const Start& a, const Start& b) { return a.*field < b.*field; });
    std::printf("%-28s", name);
    for (const Start* s : {&v.front(), &v[v.size() / 2], &v.back()}) std::printf(format, s->*field * scale);
    std::printf("\n");
  };
  auto memory = [](const char* name, std::vector<Start> v) {
    std::sort(v.begin(), v.end(), [](const Start& a, const Start& b) { return a.peak_kb < b.peak_kb; });
    std::printf("%-28s %10ld %10ld %10ld\n", name, v.front().peak_kb, v[v.size() / 2].peak_kb, v.back().peak_kb);
  };
  std::printf("%d starts each, %d x %d terminal\n\n%-28s %10s %10s %10s\n", o.starts, o.cols, o.rows, "", "lowest",
              "median", "highest");
  row("reader start-up ms", rs, &Start::seconds, 1000, " %10.1f");
  row("less start-up ms", ls, &Start::seconds, 1000, " %10.1f");
  memory("reader peak memory KiB", rs);
  memory("less peak memory KiB", ls);
  return 0;
}

std::string Ratio(double a, double b) {
  if (b <= 0) return a <= 0 ? "=" : "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", a / b);
  return buf;
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--book") o.book = v;
    else if (a == "--text") o.text = v;
    else if (a == "--hit") o.hit = v;
    else if (a == "--miss") o.miss = v;
    else if (a == "--rows") o.rows = std::atoi(v.c_str());
    else if (a == "--cols") o.cols = std::atoi(v.c_str());
    else if (a == "--less") o.less = v;
    else if (a == "--repeats") o.repeats = std::atoi(v.c_str());
    else if (a == "--starts") o.starts = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 1;
    }
  }
  if (o.book.empty() || o.text.empty() || (o.hit.empty() && o.starts <= 0)) {
    std::fprintf(stderr,
                 "usage: bindery-ptybench --book BOOK --text TEXT --hit PHRASE [--miss WORD] [--rows N] [--cols N]\n"
                 "       bindery-ptybench --book BOOK --text TEXT --starts N\n");
    return 1;
  }
  // Start the reader fresh: without its ConfigFile it opens on the first page.
  std::filesystem::path cfg = std::filesystem::path(o.book).replace_extension(".CFG");
  std::error_code ec;
  std::filesystem::remove(cfg, ec);

  // Keys as an xterm sends them in keypad mode.
  Keys reader{"\x1bOB", "\x1b[6~", "\x1bOH", "\x1bOF", "Q",
              [](const std::string& p) { return "F" + p + "\r\r"; }, "9", " ", 0.198};
  // less is driven with its own command keys: it does not take the keypad
  // sequences under every terminal type, and j / f are the same moves.
  Keys less{"j", "f", "g", ">", "q",
            [](const std::string& p) { return "/" + p + "\r"; }, "", "", 0};

  if (o.starts > 0) return MeasureStarts(o, cfg, reader, less);

  Results rr = Measure(o, {o.book}, reader);
  std::filesystem::remove(cfg, ec);
  Results lr = Measure(o, {o.less, o.text}, less);

  std::printf("%d x %d terminal; times in ms to the settled screen, bytes written to the terminal\n\n", o.cols,
              o.rows);
  std::printf("%-30s %10s %10s %8s   %10s %10s %8s\n", "", "reader ms", "less ms", "ratio", "reader B", "less B",
              "ratio");
  for (const auto& name : {"start-up", "one-line scroll", "PgDn", "auto-scroll step", "search hit deep in the book",
                           "unsuccessful search", "jump to the end"}) {
    Sample a = rr[name], b = lr[name];
    std::printf("%-30s %10.1f %10.1f %8s   %10ld %10ld %8s\n", name, a.seconds * 1000, b.seconds * 1000,
                Ratio(a.seconds, b.seconds).c_str(), a.bytes, b.bytes, Ratio(double(a.bytes), double(b.bytes)).c_str());
  }
  std::printf("%-30s %10.3f %10.3f %8s\n", "idle CPU (s in 3 s)", rr["idle CPU (s per 3 s)"].seconds,
              lr["idle CPU (s per 3 s)"].seconds,
              Ratio(rr["idle CPU (s per 3 s)"].seconds, lr["idle CPU (s per 3 s)"].seconds).c_str());
  std::printf("%-30s %10.3f %10s\n", "auto-scroll CPU at speed 9", rr["auto-scroll CPU (s in 2 s)"].seconds,
              "-");
  std::printf("%-30s %10ld %10ld %8s\n", "peak memory (KiB)", rr["peak memory (KiB)"].bytes,
              lr["peak memory (KiB)"].bytes,
              Ratio(double(rr["peak memory (KiB)"].bytes), double(lr["peak memory (KiB)"].bytes)).c_str());
  std::printf("\nratio = reader / less (below 1: the reader is faster or writes less)\n");
  return 0;
}

}  // namespace
}  // namespace bindery

int main(int argc, char** argv) { return bindery::Main(argc, argv); }
