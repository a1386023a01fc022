// The engine at the host's edge waits for nothing the host owns: a
// standard output that nobody reads, a callback that does not keep up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "coreTestUtil.h"
#include "support/childProcess.h"

namespace {

// Hang checks: ten times the bound of a stop, and of the exit.
const int kHangMs = 20000;

// Lines of a day file that contain text, and the lines its writer
// dropped (which it counts in lines of their own).
struct dayFileCount {
  size_t with = 0;
  size_t dropped = 0;
};

dayFileCount linesWith(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  dayFileCount n;
  const std::string droppedMark = "<log> ";
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) ++n.with;
    const size_t mark = line.find(droppedMark);
    if (mark != std::string::npos && line.find(" log lines dropped") != std::string::npos)
      n.dropped += std::stoul(line.substr(mark + droppedMark.size()));
  }
  return n;
}

std::string todaysFile(const std::string& root) {
  const time_t now = time(nullptr);
  tm day{};
  localtime_r(&now, &day);
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1,
                day.tm_mday);
  return root + "public/" + name;
}

long long msSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - began)
      .count();
}

// A host whose standard output is a pipe that nobody reads logs far more
// than the pipe holds: neither its engine threads nor uninitClient wait for
// the pipe, and the day file gets every line. Once the reader has gone, a
// second client's lines fail to reach it without a SIGPIPE ending the
// host, and its process ends. The stop's and the exit's times are printed;
// the checks are hang checks far above them.
TEST(HostOutput, AStandardOutputNobodyReadsHoldsNothingUp) {
  const int kLines = 20000;  // about a megabyte, far more than a pipe holds
  RootDir root;
  imtest::childProcess host({IMTEST_UNREAD_OUTPUT_HOST, root.path(), std::to_string(kLines)},
                            imtest::childProcess::unreadOutput);
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(host.waitLine("logged", kHangMs)) << host.last;
  ASSERT_TRUE(host.waitLine("stopped", kHangMs)) << host.last;
  std::printf("[ log ] output unread: uninitClient %s ms\n", host.last.c_str() + 5);
  host.closeOutput();
  ASSERT_TRUE(host.tell("again"));
  ASSERT_TRUE(host.waitLine("logged again", kHangMs)) << host.last;
  const auto exiting = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_TRUE(host.waitExit(kHangMs, &status));
  std::printf("[ log ] output closed: the process ended %lld ms after main returned\n",
              msSince(exiting));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every line, or the count of those the day file's writer could not
  // take in time (a loaded machine).
  const dayFileCount logged =
      linesWith(todaysFile(root.path()), "<sdklog_warn><comm><app> sdk cmd erro");
  EXPECT_EQ(logged.with + logged.dropped, 2u * kLines);
  std::printf("[ log ] the day file: %zu lines, %zu dropped\n", logged.with, logged.dropped);
}

}  // namespace
