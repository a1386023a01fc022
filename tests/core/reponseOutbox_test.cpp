// reponseOutbox: what a scope holds back reaches its post in order, as
// bytes the receiver can read as the record they hold.
#include "core/reponseOutbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/innerMsg.h"

namespace imsdk {
namespace {

struct posted {
  short cmd;
  std::string bytes;
  bool aligned;
};

std::vector<posted> g_posted;

void record(void*, short cmd, void* data, int len, int) {
  const char* bytes = static_cast<const char*>(data);
  bool aligned = reinterpret_cast<uintptr_t>(data) % alignof(innerMsg) == 0;
  g_posted.push_back(
      {cmd, bytes != nullptr ? std::string(bytes, len) : std::string(), aligned});
}

// Held messages of each size class (none, an innerMsg kept inside the
// entry, a long one kept apart) come out in order, whole, and aligned for
// the record they carry: the receiver reads an innerMsg in place.
TEST(reponseOutbox, HeldMessagesArePostedInOrderWholeAndAligned) {
  g_posted.clear();
  innerMsg msg;
  msg.len = 77;
  std::string big(300, 'x');
  {
    reponseOutbox box;
    box.keep(record, nullptr, 1, nullptr, 0, 0);
    box.keep(record, nullptr, 2, &msg, static_cast<int>(sizeof(msg)), 0);
    box.keep(record, nullptr, 3, big.data(), static_cast<int>(big.size()), 0);
    EXPECT_TRUE(g_posted.empty());
    box.flush();
  }
  ASSERT_EQ(g_posted.size(), 3u);
  EXPECT_EQ(g_posted[0].cmd, 1);
  EXPECT_TRUE(g_posted[0].bytes.empty());
  EXPECT_EQ(g_posted[1].cmd, 2);
  EXPECT_EQ(g_posted[1].bytes, std::string(reinterpret_cast<const char*>(&msg), sizeof(msg)));
  EXPECT_TRUE(g_posted[1].aligned);
  EXPECT_EQ(g_posted[2].bytes, big);
  EXPECT_TRUE(g_posted[2].aligned);
}

}  // namespace
}  // namespace imsdk
