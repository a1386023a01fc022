// A transfer's host path resolved as text: what "." and ".." leave of it,
// and which paths spelt under the root leave it.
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

TEST(hostPath, RefusesOnlyAPathSpeltUnderTheRootThatLeavesIt) {
  const std::string root = "/data/im/";
  const struct {
    std::string given;
    bool ok;
    const char* path;
  } cases[] = {
      {root + "x/../f", true, "/data/im/f"},
      {root + "a/b/../../f", true, "/data/im/f"},
      {root + "..", false, ""},
      {root + "../f", false, ""},
      {root + "a/../../im2/f", false, ""},
      {root + "a/../../im/f", true, "/data/im/f"},
      {"/data/other/../im/f", true, "/data/im/f"},
      {"/home/u/x/../f", true, "/home/u/f"},
      {"/data/im", true, "/data/im"},
  };
  for (const auto& c : cases) {
    hostPath path(root, c.given);
    EXPECT_EQ(path.ok(), c.ok) << c.given;
    EXPECT_EQ(path.path(), c.path) << c.given;
  }
}

}  // namespace
