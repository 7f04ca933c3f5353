// Measures how the terminal back end tells a lone Esc from the start of a key
// sequence, which it can only do by time: how long a lone Esc takes to act,
// and which gaps between the bytes of one key still give that key, as a slow
// link delivers them.
//
//   bindery-keybench --keytest PATH [--book BOOK] [--repeats N]
//
// The keys are played on a pseudo-terminal to bindery-keytest, which logs each
// key it decodes. The time of a key is from writing its last byte to the
// first byte the program writes back. With --book (a book without sections,
// where Esc asks "Quit?") a lone Esc and a whole Down are timed in the reader
// too.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pty.h"

namespace bindery {
namespace {

struct Options {
  std::string keytest, book;
  int repeats = 5;
};

void SleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads what the program writes until `marker` shows (or 5 s pass).
bool ReadUntil(PtyChild& c, const std::string& marker) {
  std::string out;
  const double deadline = NowSeconds() + 5;
  while (NowSeconds() < deadline) {
    if (PtyRead(c, out, 50) < 0) return false;
    if (out.find(marker) != std::string::npos) return true;
  }
  return false;
}

// Reads until the program has written nothing for quiet_ms.
void Settle(PtyChild& c, int quiet_ms) {
  std::string sink;
  while (PtyRead(c, sink, quiet_ms) > 0) sink.clear();
}

// Milliseconds from now to the first byte the program writes (-1: none in 2 s).
double MsToFirstOutput(PtyChild& c, double since) {
  std::string out;
  const double deadline = since + 2;
  while (NowSeconds() < deadline) {
    if (PtyRead(c, out, 1) < 0) return -1;
    if (!out.empty()) return (NowSeconds() - since) * 1000;
  }
  return -1;
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// One key, written as `groups` with gap_ms between them. True when keytest
// logged exactly `expected` for it.
bool PlaySpaced(PtyChild& c, const std::string& log, const std::vector<std::string>& groups, double gap_ms,
                const std::string& expected) {
  const size_t before = ReadLines(log).size();
  std::string sink;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) SleepMs(gap_ms);
    PtyWrite(c, groups[i]);
  }
  // Wait for the first key it made of them; a wrong reading makes more keys
  // than one, which may take the longest wait to come out.
  std::vector<std::string> lines;
  const double deadline = NowSeconds() + 2;
  while (NowSeconds() < deadline) {
    PtyRead(c, sink, 1);
    sink.clear();
    lines = ReadLines(log);
    if (lines.size() > before) break;
  }
  if (lines.size() > before && lines[before] == expected) return true;
  size_t seen = lines.size();
  for (double quiet_since = NowSeconds(); NowSeconds() - quiet_since < 0.35;) {
    PtyRead(c, sink, 5);
    sink.clear();
    const size_t now_seen = ReadLines(log).size();
    if (now_seen != seen) {
      seen = now_seen;
      quiet_since = NowSeconds();
    }
  }
  return false;
}

std::vector<double> TimeKey(PtyChild& c, const std::string& key, const std::string& back, int repeats,
                            int settle_ms) {
  std::vector<double> ms;
  for (int i = 0; i < repeats; ++i) {
    const double t = NowSeconds();
    PtyWrite(c, key);
    const double first = MsToFirstOutput(c, t);
    if (first >= 0) ms.push_back(first);
    Settle(c, settle_ms);
    if (!back.empty()) {
      PtyWrite(c, back);
      Settle(c, settle_ms);
    }
  }
  return ms;
}

void PrintSpread(const char* what, const std::vector<double>& ms) {
  const Spread s = SpreadOf(ms);
  std::printf("%-44s %8.1f %8.1f %8.1f   (%zu runs)\n", what, s.min, s.median, s.max, ms.size());
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--keytest") o.keytest = v;
    else if (a == "--book") o.book = v;
    else if (a == "--repeats") o.repeats = std::max(1, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 1;
    }
  }
  if (o.keytest.empty()) {
    std::fprintf(stderr, "usage: bindery-keybench --keytest PATH [--book BOOK] [--repeats N]\n");
    return 1;
  }
  const std::vector<std::string> env = {"TERM=xterm-256color", "NO_COLOR="};
  const std::string log =
      (std::filesystem::temp_directory_path() / ("bindery-keybench-" + std::to_string(getpid()) + ".log")).string();
  std::filesystem::remove(log);
  auto child = SpawnInPty({o.keytest, "--log", log}, 25, 80, env);
  if (!child || !ReadUntil(*child, "press keys")) {
    std::fprintf(stderr, "cannot start %s\n", o.keytest.c_str());
    return 1;
  }
  PtyChild& c = *child;
  Settle(c, 100);

  std::printf("ms from the key's last byte to the first byte written back    min   median      max\n");
  PrintSpread("keytest: lone Esc", TimeKey(c, "\x1b", "", o.repeats, 150));
  PrintSpread("keytest: Down, whole", TimeKey(c, "\x1b[B", "", o.repeats, 150));
  PrintSpread("keytest: 8-bit meta Alt-C (byte E3), alone", TimeKey(c, "\xe3", "", o.repeats, 150));
  PrintSpread("keytest: meta-c in UTF-8, a with tilde (C3 A3)", TimeKey(c, "\xc3\xa3", "", o.repeats, 150));

  struct Split {
    const char* what;
    std::vector<std::string> groups;
    const char* expected;
  };
  const Split splits[] = {
      {"ESC | [B", {"\x1b", "[B"}, "Down"},
      {"ESC [ | B", {"\x1b[", "B"}, "Down"},
      {"ESC | [ | 1 | ; | 5 | D (Ctrl-Left)", {"\x1b", "[", "1", ";", "5", "D"}, "Ctrl-Left"},
  };
  const double gaps[] = {0, 20, 40, 60, 80, 100, 110, 115, 118, 122, 125, 150, 200, 250, 290, 310, 400};
  std::printf("\nkeys read right, of %d, by the gap between the parts (ms)\n%-36s", o.repeats, "");
  for (double g : gaps) std::printf(" %4.0f", g);
  std::printf("\n");
  for (const Split& s : splits) {
    std::printf("%-36s", s.what);
    for (double g : gaps) {
      int right = 0;
      for (int i = 0; i < o.repeats; ++i) right += PlaySpaced(c, log, s.groups, g, s.expected) ? 1 : 0;
      std::printf(" %4d", right);
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  PtyWrite(c, "q");
  FinishChild(c, 3000);
  std::filesystem::remove(log);

  if (!o.book.empty()) {
    std::error_code ec;
    const auto cfg = std::filesystem::path(o.book).replace_extension(".CFG");
    std::filesystem::remove(cfg, ec);
    auto reader = SpawnInPty({o.book}, 25, 80, env);
    if (!reader || !ReadUntil(*reader, "L:")) {
      std::fprintf(stderr, "cannot start %s\n", o.book.c_str());
      return 1;
    }
    Settle(*reader, 300);
    std::printf("\n");
    PrintSpread("reader: lone Esc (to the Quit? question)", TimeKey(*reader, "\x1b", "n", o.repeats, 200));
    PrintSpread("reader: Down, whole (a one-line scroll)", TimeKey(*reader, "\x1b[B", "", o.repeats, 200));
    PtyWrite(*reader, "Q");
    FinishChild(*reader, 3000);
    std::filesystem::remove(cfg, ec);
  }
  return 0;
}

}  // namespace
}  // namespace bindery

int main(int argc, char** argv) { return bindery::Main(argc, argv); }
