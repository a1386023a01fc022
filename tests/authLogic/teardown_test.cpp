// A host frees its client while the synchronisation after a login still
// runs (the login answers before it starts): uninitClient at once and 20,
// 40 and 80 ms after the answer, a few times each. The client's worker
// channels stop before its network manager closes, so no listening thread
// starts after the close; every thread has ended before the record pools,
// locks and sinks go (the sanitizer builds check the memory and the locks).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/loginWorld.h"

namespace logintest {
namespace {

struct teardownCase {
  const char* name;
  int delayMs;  // from the login's answer to uninitClient
};

const teardownCase kDelays[] = {
    {"AtOnce", 0},
    {"After20ms", 20},
    {"After40ms", 40},
    {"After80ms", 80},
};

const int kRounds = 3;

bool contains(const std::string& line, const char* text) {
  return line.find(text) != std::string::npos;
}

class TeardownDuringSync : public ::testing::TestWithParam<teardownCase> {};

TEST_P(TeardownDuringSync, NoListenerStartsAfterTheNetworkManagerClosed) {
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE(round);
    loginFlow f;
    ASSERT_EQ(f.login(round + 1).code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().delayMs));
    f.stopClient();
    const std::vector<std::string> lines = f.log.lines();
    auto closed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return contains(l, "notify closed");
    });
    ASSERT_NE(closed, lines.end());
    // A listening thread logs its time-outs first thing.
    EXPECT_EQ(
        std::count_if(closed, lines.end(),
                      [](const std::string& l) { return contains(l, "notify设置超时"); }),
        0);
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, TeardownDuringSync, ::testing::ValuesIn(kDelays),
                         [](const ::testing::TestParamInfo<teardownCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace logintest
