// A transfer's host path: what "." and ".." leave of one spelt under the
// root, which of those leave it, and what is refused whatever the root.
#include <gtest/gtest.h>

#include <string>

#include "logic/hostPath.h"

namespace {

using imsdk::hostPath;

TEST(hostPath, ResolvesDotsAsText) {
  const struct {
    const char* given;
    const char* resolved;
  } cases[] = {
      {"/r/x/../f", "/r/f"},
      {"/r/./a//b/../c", "/r/a/c"},
      {"/r/a/b/../../f", "/r/f"},
      {"/..", "/"},
      {"/../f", "/f"},
      {"/r/a/", "/r/a/"},
      {"/r/a/..", "/r"},
      {"x/..", "."},
      {"a/../../b", "../b"},
      {"../../b", "../../b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hostPath::resolve(c.given), c.resolved) << c.given;
}

// Only a path spelt under the root is resolved, and refused when it leaves
// it; any other path is the host's, used as given (the system resolves it,
// through whatever "x" is). An empty path, and one with a NUL byte, are
// refused wherever they point.
TEST(hostPath, ResolvesOnlyAPathSpeltUnderTheRoot) {
  const std::string root = "/data/im/";
  const struct {
    std::string given;
    bool ok;
    std::string path;
  } cases[] = {
      {root + "x/../f", true, "/data/im/f"},
      {root + "a/b/../../f", true, "/data/im/f"},
      {root + "..", false, ""},
      {root + "../f", false, ""},
      {root + "a/../../im2/f", false, ""},
      {root + "a/../../im/f", true, "/data/im/f"},
      {"/data/other/../im/f", true, "/data/other/../im/f"},
      {"/home/u/x/../f", true, "/home/u/x/../f"},
      {"/a/link/../f", true, "/a/link/../f"},
      {"x/../f", true, "x/../f"},
      {"/data/im", true, "/data/im"},
      {"", false, ""},
      {root + std::string("f\0/../../etc", 12), false, ""},
      {std::string("/tmp/f\0x", 8), false, ""},
  };
  for (const auto& c : cases) {
    hostPath path(root, c.given);
    EXPECT_EQ(path.ok(), c.ok) << c.given;
    EXPECT_EQ(path.path(), c.path) << c.given;
    EXPECT_EQ(path.why().empty(), c.ok) << c.given;
  }
}

}  // namespace
