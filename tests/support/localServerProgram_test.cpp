// im_local_server as a program: what ends it. A stop and continue of its
// process (SIGSTOP, SIGCONT) interrupts its wait without being the end of
// its time limit; the stop signal that came meanwhile still ends it as
// "stopped".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "support/childProcess.h"
#include "support/waitUntil.h"

namespace imtest {
namespace {

// Only ends a hang: the server starts and stops within a few seconds.
const int kHangMs = 60000;

TEST(LocalServerProgram, AStopAndContinueIsNoTimeLimit) {
  childProcess server({IMTEST_LOCAL_SERVER_PROGRAM, "--time-limit", "600"},
                      childProcess::linesOnStdout);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.waitLine("ready", kHangMs)) << server.last;
  ASSERT_TRUE(server.signal(SIGSTOP));
  // Stopped: its wait for the stop signals was interrupted on the way.
  ASSERT_TRUE(waitUntil([&] { return server.state() == 'T'; }, kHangMs));
  // SIGTERM waits while the process stands still; continued, the process
  // meets the interrupted wait first, and then the signal.
  ASSERT_TRUE(server.signal(SIGTERM));
  ASSERT_TRUE(server.signal(SIGCONT));
  ASSERT_TRUE(server.drain(kHangMs));
  EXPECT_EQ(server.last, "stopped");
  int status = 0;
  ASSERT_TRUE(server.waitExit(kHangMs, &status));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace imtest
