// Timestamp table: stamps by kind and name, set by name, compared by name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// Exercises the timestamp store: setting stamps in batches, reading them by kind or all together,
// updating them and comparing a stored value with an expected one. A set inserts or overwrites,
// while an update only touches a row that already exists and still reports success when none
// matches. Results are checked through the store itself and through direct SQL on im_gtimestamp.
class TimestampTest : public dbtest::StoreTest {};

TEST_F(TimestampTest, SetReadAndCompare) {
  dbTimestamp stamps(&db);
  std::vector<st_dbTimestampBean> rows = {{STAMP_TYPE_BUDDY, 10, "buddy1"},
                                          {STAMP_TYPE_BUDDY, 20, "buddy2"},
                                          {STAMP_TYPE_GROUP, 30, "<<group>>"},
                                          {STAMP_TYPE_USER, 40, MyselfTs},
                                          {STAMP_TYPE_OUTGROUP, 50, "it's \"quoted\""}};
  ASSERT_TRUE(stamps.request(eSetDatas, &rows, nullptr));
  // buddy1 exists and moves from 10 to 11, while ExtendedField is new, so five rows become six and
  // not seven.
  std::vector<st_dbTimestampBean> again = {{STAMP_TYPE_BUDDY, 11, "buddy1"},
                                           {STAMP_TYPE_EXTENDEDFIELD, 60, ExtendedField}};
  ASSERT_EQ(stamps.setTimestamp(again), 1);
  EXPECT_EQ(dbtest::rowCount(db, "im_gtimestamp"), 6);
  EXPECT_EQ(dbtest::rowCount(db, "im_gtimestamp where stampName = 'buddy1'"), 1);

  std::map<std::string, int64> buddies;
  // The table holds 20 for buddy2, so finding -1 afterwards proves that the read adds missing
  // names without overwriting present ones.
  buddies["buddy2"] = -1;  // an entry already in the map stays
  int kind = STAMP_TYPE_BUDDY;
  ASSERT_TRUE(stamps.request(eGetDatas, &buddies, &kind));
  EXPECT_EQ(buddies, (std::map<std::string, int64>{{"buddy1", 11}, {"buddy2", -1}}));

  std::vector<st_dbTimestampBean> all;
  ASSERT_TRUE(stamps.request(eGetAllDatas, &all, nullptr));
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[2].type, STAMP_TYPE_GROUP);
  EXPECT_EQ(all[2].stampName, "<<group>>");
  EXPECT_EQ(all[2].timestamp, 30);

  // A comparison succeeds only when the name exists and its stamp is equal: 41 against a stored 40
  // fails, and so does an unknown name. The name containing SQL must be taken as plain text;
  // spliced into a condition, it could match rows it does not name.
  struct Case {
    const char* name;
    int64 ts;
    bool same;
  } cases[] = {
      {"myslef", 40, true},          {"myslef", 41, false},      {"missing", 40, false},
      {"it's \"quoted\"", 50, true}, {"' or '1'='1", 50, false}, {"extendedField", 60, true},
  };
  for (const Case& c : cases) {
    int64 ts = c.ts;
    std::string name = c.name;
    EXPECT_EQ(stamps.request(eCmpTimestamp, &name, &ts), c.same) << c.name;
  }
}

TEST_F(TimestampTest, UpdatesAndBatches) {
  dbTimestamp stamps(&db);
  st_dbTimestampBean missing{STAMP_TYPE_USER, 5, "nobody"};
  EXPECT_TRUE(stamps.request(eUpdateData, &missing, nullptr));  // changes nothing
  EXPECT_EQ(dbtest::rowCount(db, "im_gtimestamp"), 0);

  std::vector<st_dbTimestampBean> rows = {{STAMP_TYPE_GROUP, 1, "g"}};
  ASSERT_EQ(stamps.insertTimestamp(rows), 1);
  st_dbTimestampBean otherType{STAMP_TYPE_USER, 9, "g"};
  EXPECT_EQ(stamps.updateTimestamp(otherType), 1);  // by name and type: no row matched
  // The stamp stays 1 because g is stored as a group, not a user. The matching type below then
  // changes it to 2.
  EXPECT_EQ(dbtest::scalar(db, "select timestamp from im_gtimestamp"), "1");
  rows[0].timestamp = 2;
  EXPECT_TRUE(stamps.request(eUpdateDatas, &rows, nullptr));
  EXPECT_EQ(dbtest::scalar(db, "select timestamp from im_gtimestamp"), "2");
  // An empty batch is a success, not an error.
  EXPECT_EQ(stamps.insertTimestamp(std::vector<st_dbTimestampBean>()), 1);
}

TEST_F(TimestampTest, DroppedTableComesBackEmpty) {
  dbTimestamp stamps(&db);
  std::vector<st_dbTimestampBean> rows = {{STAMP_TYPE_USER, 1, MyselfTs}};
  ASSERT_EQ(stamps.insertTimestamp(rows), 1);
  ASSERT_TRUE(stamps.delAll());
  // delAll() removes the table itself, so init() has to create it again before the reads below.
  stamps.init(false);
  std::vector<st_dbTimestampBean> all;
  ASSERT_EQ(stamps.getAllTimestamp(all), 1);
  EXPECT_TRUE(all.empty());
  // 1 was the stamp stored before the drop, so a 0 here shows that the old row is gone.
  EXPECT_EQ(stamps.compareTimestamp(MyselfTs, 1), 0);

  dbTimestamp none(&closed);
  EXPECT_EQ(none.setTimestamp(rows), 0);
  // compareTimestamp() gives 0 for a missing connection as well as for a mismatch, so its result
  // alone cannot tell them apart.
  EXPECT_EQ(none.compareTimestamp(MyselfTs, 1), 0);
}

}  // namespace
