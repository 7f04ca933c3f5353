#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

TEST(TerminationSignals, AnInterruptForAChildIsForgottenButTermIsNot) {
  EXPECT_EXIT(
      {
        InstallTerminationHandlers();
        const int wake = TerminationWakeFd();
        raise(SIGINT);
        if (PendingTermination() != SIGINT) std::_Exit(10);
        ForgetPendingInterrupt();
        if (PendingTermination() != 0 || Readable(wake)) std::_Exit(11);
        raise(SIGINT);
        raise(SIGTERM);  // outranks the interrupt
        ForgetPendingInterrupt();
        if (PendingTermination() != SIGTERM || !Readable(wake)) std::_Exit(12);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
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
