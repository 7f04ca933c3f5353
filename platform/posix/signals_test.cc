#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/pty.h"

namespace bindery {
namespace {

bool Readable(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Each case runs in a child process: a pending termination signal stays
// pending for good, as it should, and must not leak into other tests.
TEST(TerminationSignals, NotedWokenAndThrown) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        const int wake = TerminationWakeFd();
        if (wake < 0 || Readable(wake) || PendingTermination() != 0) std::_Exit(11);
        ThrowIfTerminationPending();  // nothing pending: no throw
        raise(SIGHUP);
        if (PendingTermination() != SIGHUP || !Readable(wake)) std::_Exit(12);
        try {
          ThrowIfTerminationPending();
          std::_Exit(13);
        } catch (const TerminationRequested& t) {
          if (t.signal != SIGHUP) std::_Exit(14);
        }
        // Still pending after the throw: later waits end at once too.
        if (PendingTermination() != SIGHUP || !Readable(wake)) std::_Exit(15);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without SA_RESTART a blocking call returns when a signal arrives, so that
// the reader can act on it; with it, this read would wait for ever.
TEST(TerminationSignals, ABlockingReadEndsWhenOneArrives) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(10);
        struct itimerval soon = {};
        soon.it_value.tv_usec = 50 * 1000;
        setitimer(ITIMER_REAL, &soon, nullptr);
        char c;
        if (read(fds[0], &c, 1) != -1 || errno != EINTR) std::_Exit(11);
        if (PendingTermination() != SIGALRM) std::_Exit(12);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TerminationSignals, TheFirstSignalIsTheOneThatCounts) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        raise(SIGUSR1);
        raise(SIGTERM);
        std::_Exit(PendingTermination() == SIGUSR1 ? 0 : 10);
      },
      ::testing::ExitedWithCode(0), "");
}

// After the orderly end the process dies of the signal itself, as if it had
// never been caught, and leaves no core file behind.
TEST(TerminationSignals, TheEndIsByTheSignalItself) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGXCPU}) {
    SCOPED_TRACE(strsignal(sig));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallTerminationHandlers();
      raise(sig);  // noted, not acted on
      if (PendingTermination() != sig) std::_Exit(10);
      EndBySignal(sig);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(WCOREDUMP(status));
  }
}

// Ctrl-C and Ctrl-\ typed at a terminal in cooked mode reach every process
// of the job: they are the child's that has the terminal. The same signals
// sent to the reader by kill still count.
TEST(TerminationSignals, TypedInterruptsAreTheChildsButKilledOnesCount) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallTerminationHandlers();
    if (write(STDOUT_FILENO, "ready\n", 6) != 6) std::_Exit(10);
    // The typed signals are sent as the keys arrive, before the line after them.
    char line[16];
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, line, sizeof line);
      if (n > 0 && line[0] == 'x') break;
      if (n < 0 && errno != EINTR) std::_Exit(11);
    }
    if (PendingTermination() != 0 || Readable(TerminationWakeFd())) std::_Exit(12);
    kill(getpid(), SIGINT);
    if (PendingTermination() != SIGINT) std::_Exit(13);
    std::_Exit(0);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string out;
  PtyChild child{master, pid};
  auto read_until = [&](const std::string& marker) {
    const double deadline = NowSeconds() + 10;
    while (out.find(marker) == std::string::npos && NowSeconds() < deadline && PtyRead(child, out, 50) >= 0) {
    }
    return out.find(marker) != std::string::npos;
  };
  ASSERT_TRUE(read_until("ready"));
  // One key at a time, each seen echoed: a signal key flushes what the
  // terminal holds after it.
  ASSERT_TRUE(PtyWrite(child, "\x03"));
  ASSERT_TRUE(read_until("^C"));
  ASSERT_TRUE(PtyWrite(child, "\x1c"));
  ASSERT_TRUE(read_until("^\\"));
  ASSERT_TRUE(PtyWrite(child, "x\n"));
  EXPECT_EQ(FinishChild(child, 10000), 0);
}

// A stop request is noted and wakes a wait; StopAsJob stops the process until
// it is continued.
TEST(JobControl, AStopIsNotedThenTakenAsAJob) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A group of its own, whose parent is in another one of the same session:
    // not orphaned, so a stop really stops it.
    setpgid(0, 0);
    InstallTerminationHandlers();
    raise(SIGTSTP);
    if (!Readable(TerminationWakeFd())) std::_Exit(10);
    if (!TakeStopRequest() || TakeStopRequest()) std::_Exit(11);
    if (Readable(TerminationWakeFd()) || PendingTermination() != 0) std::_Exit(12);
    StopAsJob();
    // Continued: the handler is back, so the next SIGTSTP is a request again.
    raise(SIGTSTP);
    std::_Exit(TakeStopRequest() ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A terminal on a pseudo-terminal pair: cooked when saved, raw when the
// child dies or exits; afterwards the reset bytes must have been written and
// the saved modes be back.
class TerminalRestore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  void SaveCookedThenGoRaw() const {
    SaveTerminalModes(slave_);
    struct termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    ArmTerminalRestore(slave_, "<reset>");
  }
  std::string Written() const {
    std::string out;
    char buf[256];
    while (Readable(master_)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  bool Cooked() const {
    struct termios t;
    tcgetattr(slave_, &t);
    return (t.c_lflag & ECHO) && (t.c_lflag & ICANON);
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalRestore, ACrashGivesTheTerminalBackAndStillDies) {
  ASSERT_TRUE(Cooked());
  EXPECT_EXIT(
      {
        SaveCookedThenGoRaw();
        abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(Cooked());
  EXPECT_NE(Written().find("<reset>"), std::string::npos);
}

TEST_F(TerminalRestore, AnExitWithoutShutdownGivesItBackToo) {
  EXPECT_EXIT(
      {
        SaveCookedThenGoRaw();
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(Cooked());
  EXPECT_NE(Written().find("<reset>"), std::string::npos);
}

TEST_F(TerminalRestore, DisarmedAfterAProperShutdown) {
  EXPECT_EXIT(
      {
        SaveCookedThenGoRaw();
        DisarmTerminalRestore();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Cooked());  // nobody touched the modes again
  EXPECT_EQ(Written().find("<reset>"), std::string::npos);
}

}  // namespace
}  // namespace bindery
