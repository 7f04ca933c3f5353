/*
 * Checks what TerminalProgress writes, byte for byte, by giving it the write end of a pipe and a
 * clock that moves only when a test changes now_. Each Drawn() empties the pipe, so an expectation
 * covers just what was written since the call before it.
 */
#include "builder/cli/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace bindery {
namespace {

// A figure drawn into a pipe, on a clock the test moves.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // The write end stays open, so a blocking read of an empty pipe would hang; this way it fails
    // at once and Drawn() returns "".
    ASSERT_EQ(fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Drawn() {
    std::string s;
    char buf[512];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    return s;
  }
  TerminalProgress Make(std::string what, bool terminal = true) {
    // The clock captures the fixture, not the time, so later changes of now_ reach a figure
    // already made.
    return TerminalProgress(std::move(what), fds_[1], terminal, [this] { return now_; });
  }

  int fds_[2] = {-1, -1};
  double now_ = 100;
};

TEST_F(ProgressTest, AShortBindShowsNothingALongOneAFigureErasedAtTheEnd) {
  {
    TerminalProgress p = Make("binding short.txt");
    p.Step("reading", 0.2);
    now_ += 0.4;
    p.Step("writing", 0.9);
  }
  EXPECT_EQ(Drawn(), "") << "within half a second";

  now_ = 100;
  TerminalProgress p = Make("binding novel.txt");
  now_ += 0.6;
  p.Step("reading", 0.423);
  EXPECT_EQ(Drawn(), "\rbindery: binding novel.txt: 42% (reading)\x1b[K");
  // Steps come far more often than a terminal needs them.
  now_ += 0.05;
  // 0.05 s after the last drawing, under the 0.1 s between two; the next step comes at 0.15 s.
  p.Step("reading", 0.5);
  EXPECT_EQ(Drawn(), "");
  now_ += 0.1;
  p.Step("writing", 1.0);
  EXPECT_EQ(Drawn(), "\rbindery: binding novel.txt: 99% (writing)\x1b[K") << "100% is the end, which erases it";
  p.Clear();
  EXPECT_EQ(Drawn(), "\r\x1b[K");
  p.Clear();
  EXPECT_EQ(Drawn(), "") << "erased once";
}

TEST_F(ProgressTest, NothingIsDrawnWhereStandardErrorIsNoTerminal) {
  {
    TerminalProgress p = Make("binding novel.txt", false);
    now_ += 5;
    p.Step("reading", 0.5);
  }
  EXPECT_EQ(Drawn(), "");
}

TEST_F(ProgressTest, ALongNameIsCutSoTheFigureStaysOneRow) {
  // Two-byte letters: the cut never falls inside one.
  std::string name;
  for (int i = 0; i < 100; ++i) name += "\xC3\xA9";
  TerminalProgress p = Make("binding " + name);
  now_ += 1;
  p.Step("laying out", 0.07);
  const std::string drawn = Drawn();
  ASSERT_TRUE(drawn.starts_with("\rbindery: binding \xC3\xA9")) << drawn;
  ASSERT_TRUE(drawn.ends_with("\xC3\xA9: 7% (laying out)\x1b[K")) << drawn;
  // Drops the leading "\r" and the three bytes of "\x1b[K", four in all.
  const std::string figure = drawn.substr(1, drawn.size() - 4);
  EXPECT_LE(figure.size(), TerminalProgress::kWidest);
  // The tail takes 17 of 79 bytes, leaving 62 for the head: 17 of prefix and 45 of name. That is
  // 22 whole letters, so 44 bytes remain here, an even number.
  EXPECT_EQ((figure.size() - std::string("bindery: binding : 7% (laying out)").size()) % 2, 0u);
}

}  // namespace
}  // namespace bindery
