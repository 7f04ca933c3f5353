// Running a program on a pseudo-terminal of a given size and talking to it as
// a terminal would: the benchmark harnesses drive the reader and other
// terminal programs with keys through it and count what they write, and the
// tests of signals and the terminal back end type at a child through it.
#ifndef BINDERY_TESTS_PTY_H_
#define BINDERY_TESTS_PTY_H_

#include <optional>
#include <string>
#include <vector>

namespace bindery {

struct PtyChild {
  int fd = -1;   // the terminal's master side
  int pid = -1;
};

// Starts argv[0] (searched along PATH) with the given environment additions
// (NAME=value) on a new terminal of rows x cols.
std::optional<PtyChild> SpawnInPty(const std::vector<std::string>& argv, int rows, int cols,
                                   const std::vector<std::string>& env);
bool PtyWrite(const PtyChild& child, const std::string& bytes);
// Appends what the program writes within timeout_ms; returns the number of
// bytes read, or -1 once the program has closed the terminal.
long PtyRead(const PtyChild& child, std::string& out, int timeout_ms);

struct ProcessStats {
  double cpu_seconds = 0;  // user + system so far
  long peak_rss_kb = 0;    // high-water mark of resident memory
};
ProcessStats ReadProcessStats(int pid);
// Waits up to timeout_ms for the child to end; kills it after that. Returns
// its exit status, or -1 when it had to be killed.
int FinishChild(PtyChild& child, int timeout_ms);
// Monotonic clock in seconds.
double NowSeconds();

}  // namespace bindery

#endif  // BINDERY_TESTS_PTY_H_
