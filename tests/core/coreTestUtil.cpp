// Helpers of the core tests.
#include "coreTestUtil.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include "cmd/recBase.h"

// Runs the current test again in a child process when the run holds several tests, taking the
// child's exit status as the result, and keeps host callbacks as plain values.
extern char** environ;

bool runsAloneInThisProcess() {
  const testing::UnitTest* unit = testing::UnitTest::GetInstance();
  // The child's filter names one test, so it returns here and spawns nothing further.
  if (unit->test_to_run_count() == 1) return true;
  const testing::TestInfo* info = unit->current_test_info();
  std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  char exe[PATH_MAX] = {0};
  // readlink writes no terminator; the zeroed array and the byte held back supply it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) {
    ADD_FAILURE() << "no path of this program to run " << info->name() << " alone";
    return false;
  }
  char* argv[] = {exe, &filter[0], nullptr};
  // Puts output still buffered here ahead of what the child prints.
  std::fflush(stdout);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, exe, nullptr, nullptr, argv, environ) != 0 ||
      waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "could not run " << info->name() << " alone";
    return false;
  }
  // A child killed by a signal fails too, not just a nonzero exit code.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << info->name() << " failed in a process of its own (its output above)";
  return false;
}

int KeepCallback::onMsg(unsigned short cmd, void* record, int len) {
  delivery d{cmd, record != nullptr, 0, 0, len};
  if (record != nullptr) {
    auto* resp =
        static_cast<imsdk::_sdkrespcmd_base*>(static_cast<imsdk::_sdkcmd_base*>(record));
    d.code = resp->code;
    d.localID = resp->localID;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  m_got.push_back(d);
  return 0;
}
