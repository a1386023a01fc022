// The page-stamp comparison and the ordered merge walk of the paged
// synchronisations.
#include <gtest/gtest.h>

#include <string>

#include "logic/syncWalk.h"

using namespace imsdk;

TEST(PageStampDiff, PagesAreMatchedByNumber) {
  struct {
    const char* name;
    std::map<int, int64> stored;
    std::vector<int64> server;
    std::vector<int> changed;
    std::vector<int> removed;
  } cases[] = {
      {"nothing stored", {}, {5, 6, 7}, {0, 1, 2}, {}},
      {"all equal", {{0, 5}, {1, 6}}, {5, 6}, {}, {}},
      {"one stale", {{0, 5}, {1, 9}}, {5, 6}, {1}, {}},
      {"second missing", {{0, 10}}, {10, 20}, {1}, {}},
      // A stamp for page 2 but none for page 1: the count of stored stamps
      // equals the server's, yet page 1 was never fetched.
      {"gap", {{0, 5}, {2, 7}}, {5, 6, 7}, {1}, {}},
      {"pages beyond the server", {{0, 5}, {1, 6}, {2, 7}, {4, 8}}, {5, 6, 7}, {}, {4}},
      {"negative page ignored", {{-1, 3}, {0, 5}}, {5}, {}, {}},
      {"server empty", {{0, 5}}, {}, {}, {0}},
  };
  for (const auto& c : cases) {
    pageStampChanges got = pageStampDiff(c.stored, c.server);
    EXPECT_EQ(got.changed, c.changed) << c.name;
    EXPECT_EQ(got.removed, c.removed) << c.name;
  }
}

TEST(MergeWalk, ReportsEachIdOnceInOrder) {
  struct {
    const char* name;
    std::vector<int64> local;
    std::vector<int64> server;
    std::string walk;
  } cases[] = {
      {"both empty", {}, {}, ""},
      {"local only", {1, 2}, {}, "L1 L2 "},
      {"server only", {}, {3}, "S3 "},
      {"interleaved", {1, 3, 5}, {2, 3, 6}, "L1 S2 B3 L5 S6 "},
      {"local tail", {1, 7, 8}, {1}, "B1 L7 L8 "},
      // Signed ids: negative ones sort first.
      {"signed", {-5, 4}, {-5, 2}, "B-5 S2 L4 "},
  };
  for (const auto& c : cases) {
    std::string walk;
    auto id = [](int64 v) { return v; };
    mergeWalk(
        c.local, c.server, id, id,
        [&](int64 l, int64 s) {
          EXPECT_EQ(l, s);
          walk += "B" + std::to_string(l) + " ";
        },
        [&](int64 l) { walk += "L" + std::to_string(l) + " "; },
        [&](int64 s) { walk += "S" + std::to_string(s) + " "; });
    EXPECT_EQ(walk, c.walk) << c.name;
  }
}
