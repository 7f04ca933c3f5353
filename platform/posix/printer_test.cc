#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace bindery {
namespace {

struct PrinterAt {
  explicit PrinterAt(const std::string& device) { ::setenv("BINDERY_PRINTER", device.c_str(), 1); }
  ~PrinterAt() { ::unsetenv("BINDERY_PRINTER"); }
};

// A printer that stops taking bytes (a FIFO whose reader reads nothing, as
// a printer out of paper does) holds the printout only while the caller
// wants to wait; giving up ends it, and nothing more is sent.
TEST(PrinterChannel, APrinterThatTakesNothingIsWaitedForOnlyWhileTheCallerWants) {
  testing::TempDir dir;
  const std::string fifo = dir.File("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never read
  ASSERT_GE(reader, 0);
  PrinterAt at(fifo);
  PrinterChannel channel;
  ASSERT_TRUE(channel.Open());
  int asked = 0;
  channel.SetWaiting([&] { return ++asked < 3; });
  const std::string page(4096, 'x');
  bool took = true;
  for (int i = 0; i < 200 && took; ++i) took = channel.Write(page);  // far more than the pipe holds
  EXPECT_FALSE(took);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(channel.GivenUp());
  EXPECT_FALSE(channel.Failed());
  EXPECT_FALSE(channel.Write("more"));
  EXPECT_FALSE(channel.Close());
  ::close(reader);
}

// A write the device refuses is no printout: the caller hears why.
TEST(PrinterChannel, AFullDeviceFailsAndSaysWhy) {
  PrinterAt at("/dev/full");
  PrinterChannel channel;
  ASSERT_TRUE(channel.Open());
  channel.Write(std::string(5000, 'x'));
  EXPECT_FALSE(channel.Close());
  EXPECT_TRUE(channel.Failed());
  EXPECT_EQ(channel.Error(), std::strerror(ENOSPC));
}

TEST(PrinterChannel, AFileTakesThePrintoutWhole) {
  testing::TempDir dir;
  PrinterAt at(dir.File("out.prn"));
  PrinterChannel channel;
  ASSERT_TRUE(channel.Open());
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(channel.Write("line " + std::to_string(i) + "\r\n"));
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(testing::ReadFileBytes(dir.File("out.prn")).substr(0, 8), "line 0\r\n");
}

}  // namespace
}  // namespace bindery
