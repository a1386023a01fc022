// The contacts' sorted map: what a group of rows, a single contact and a
// removal leave in it, in id order, each id once.
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cacheMgr/buddyMap.h"

namespace {

using imsdk::buddyMap;
using imsdk::st_buddyBean;

st_buddyBean contact(int64 id, const std::string& remark) {
  st_buddyBean b;
  b.info.userid = id;
  b.remark = remark;
  return b;
}

// id -> remark, in the map's order (a repeated or unordered id fails).
std::map<int64, std::string> view(const buddyMap& map) {
  std::map<int64, std::string> out;
  int64 last = 0;
  bool first = true;
  for (const st_buddyBean& b : map) {
    EXPECT_TRUE(first || b.info.userid > last) << b.info.userid << " after " << last;
    first = false;
    last = b.info.userid;
    out[b.info.userid] = b.remark;
  }
  EXPECT_EQ(out.size(), map.size());
  return out;
}

struct takeCase {
  const char* name;
  std::vector<int64> held;
  std::vector<int64> rows;  // remark "new"
  std::vector<int64> gone;
  std::map<int64, std::string> after;
};

void PrintTo(const takeCase& c, std::ostream* os) { *os << c.name; }

class buddyMapTake : public ::testing::TestWithParam<takeCase> {};

TEST_P(buddyMapTake, ReplacesAddsAndDropsInOnePass) {
  const takeCase& c = GetParam();
  buddyMap map;
  std::map<int64, st_buddyBean> start;
  for (int64 id : c.held) start[id] = contact(id, "old");
  map.assign(start);
  std::vector<st_buddyBean> rows;
  for (int64 id : c.rows) rows.push_back(contact(id, "new"));
  map.take(rows, c.gone);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(view(map), c.after);
  for (const auto& e : c.after) {
    ASSERT_NE(map.find(e.first), nullptr) << e.first;
    EXPECT_EQ(map.find(e.first)->remark, e.second);
  }
}

const takeCase kTakes[] = {
    {"IntoNothing", {}, {30, 10, 20}, {}, {{10, "new"}, {20, "new"}, {30, "new"}}},
    {"Behind", {1, 2}, {4, 3}, {}, {{1, "old"}, {2, "old"}, {3, "new"}, {4, "new"}}},
    {"Between",
     {10, 30},
     {40, 20, 5},
     {},
     {{5, "new"}, {10, "old"}, {20, "new"}, {30, "old"}, {40, "new"}}},
    {"Replaced", {10, 20, 30}, {20}, {}, {{10, "old"}, {20, "new"}, {30, "old"}}},
    {"ReplacedAndAdded",
     {10, 20},
     {25, 10, 15},
     {},
     {{10, "new"}, {15, "new"}, {20, "old"}, {25, "new"}}},
    {"Dropped", {10, 20, 30}, {}, {20, 99}, {{10, "old"}, {30, "old"}}},
    {"DroppedAndAdded", {10, 20}, {15}, {10}, {{15, "new"}, {20, "old"}}},
};

INSTANTIATE_TEST_SUITE_P(cases, buddyMapTake, ::testing::ValuesIn(kTakes),
                         [](const ::testing::TestParamInfo<takeCase>& i) {
                           return i.param.name;
                         });

TEST(buddyMap, PutAndEraseKeepTheOrder) {
  buddyMap map;
  map.put(contact(20, "a"));
  map.put(contact(10, "b"));
  map.put(contact(30, "c"));
  map.put(contact(20, "d"));
  map.erase(10);
  map.erase(11);
  EXPECT_EQ(view(map), (std::map<int64, std::string>{{20, "d"}, {30, "c"}}));
  EXPECT_EQ(map.find(10), nullptr);
  EXPECT_EQ(map.count(30), 1u);
  EXPECT_EQ(map.copy().size(), 2u);
}

// A group's new rows stay where the group made them: the map takes their
// array over instead of copying each row.
TEST(buddyMap, TakesAGroupsNewRowsWithoutCopyingThem) {
  buddyMap map;
  std::vector<st_buddyBean> first{contact(10, "a"), contact(30, "b")};
  map.take(first);
  std::vector<st_buddyBean> rows{contact(20, "c"), contact(40, "d")};
  const st_buddyBean* made = rows.data();
  map.take(rows);
  EXPECT_EQ(map.find(20), made);
  EXPECT_EQ(map.find(40), made + 1);
  EXPECT_EQ(view(map),
            (std::map<int64, std::string>{{10, "a"}, {20, "c"}, {30, "b"}, {40, "d"}}));
}

// Many groups, single contacts, replacements and removals in turn leave
// the map as a plain ordered map would be, through its compactions.
TEST(buddyMap, FollowsAnOrderedMapThroughManyChanges) {
  buddyMap map;
  std::map<int64, std::string> model;
  for (int64 round = 0; round < 300; ++round) {
    const std::string tag = std::to_string(round);
    std::vector<st_buddyBean> rows;
    for (int64 k = 0; k < 3; ++k) rows.push_back(contact((round * 7 + k * 13) % 500, tag));
    std::vector<int64> gone{(round * 11) % 500, (round * 17 + 3) % 500};
    for (int64 id : gone) model.erase(id);
    for (const st_buddyBean& b : rows) model[b.info.userid] = tag;
    map.take(rows, gone);
    map.put(contact(1000 + round % 40, tag));
    model[1000 + round % 40] = tag;
    map.erase((round * 5) % 500);
    model.erase((round * 5) % 500);
  }
  EXPECT_EQ(view(map), model);
  for (const auto& e : model) {
    ASSERT_NE(map.find(e.first), nullptr) << e.first;
    EXPECT_EQ(map.find(e.first)->remark, e.second);
  }
}

// A synchronisation reserves room for its whole list and finds a few
// contacts new, again and again: the map's memory follows the contacts it
// holds, at every step, as it would with a list stored once.
TEST(buddyMap, MemoryFollowsItsContactsOverManySmallSynchronisations) {
  const size_t kListRoom = 2000;
  buddyMap map;
  std::map<int64, std::string> model;
  size_t peak = 0;
  for (int64 round = 0; round < 300; ++round) {
    const std::string tag = std::to_string(round);
    std::vector<st_buddyBean> rows;
    rows.reserve(kListRoom);
    rows.push_back(contact(2 * round, tag));
    rows.push_back(contact(2 * round + 1, tag));
    if (round > 0) rows.push_back(contact(round - 1, tag));
    std::vector<int64> gone;
    if (round % 3 == 0 && round > 0) gone.push_back(2 * round - 2);
    for (int64 id : gone) model.erase(id);
    for (const st_buddyBean& b : rows) model[b.info.userid] = tag;
    map.take(rows, gone);
    // An array that grows by doubling, holding at most as many dropped
    // rows as live ones (or a compaction's minimum), and a margin.
    const size_t bound = (6 * map.size() + 256) * sizeof(st_buddyBean);
    peak = std::max(peak, map.footprint());
    ASSERT_LE(map.footprint(), bound)
        << "round " << round << ", " << map.size() << " contacts";
  }
  EXPECT_EQ(view(map), model);
  EXPECT_LE(peak, (6 * map.size() + 256) * sizeof(st_buddyBean));
}

}  // namespace
