// Account tables: own profile, strangers, enterprise servers, the
// extended-field dictionary and local settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/tools.h"
#include "dbMgr/dbUser/dbExtendedField.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUser/dbUser.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// The base fixture supplies db, an open connection, and closed, one without a connection. Tests
// build a table over closed to tell a failed call from one that merely found nothing.
class AccountTablesTest : public dbtest::StoreTest {};

// A profile with every stored kind of value: quotes in a list and in the sign, a negative timezone
// and a birthday too large for 32 bits, so a narrowed column or an unescaped text shows up when it
// is read back.
st_userBean sampleUser(int64 id, const std::string& name) {
  st_userBean u;
  u.info.userid = id;
  u.info.name = name;
  u.info.sex = 2;
  u.info.birthday = 631152000000LL;
  u.info.emails = {"a@b.c", "it's@x.y"};
  u.info.phones = {"123", "456"};
  u.info.avatar = "av";
  u.info.srcAvatar = "src";
  u.info.sign = "say \"hi\"";
  u.info.timezone = -8;
  u.extend = "{\"k\":\"v\"}";
  u.info.nickID = "nick";
  u.info.area = "area";
  u.entExtend = "ent";
  return u;
}

TEST_F(AccountTablesTest, OwnProfile) {
  dbUser users(&db);
  st_userBean got;
  got.info.name = "untouched";
  // Here 1 means that the query ran, not that a row was found. The caller's bean keeps its
  // content, which is why the name is set beforehand.
  EXPECT_EQ(users.getUser(got), 1);  // empty table
  EXPECT_EQ(got.info.name, "untouched");

  ASSERT_EQ(users.setUser(sampleUser(7, "first")), 1);
  // Same id with another name and no phones. The save must replace the whole row: one row is left,
  // and the phones "123" and "456" must not survive from the first save.
  st_userBean second = sampleUser(7, "O'Brien");
  second.info.phones.clear();
  ASSERT_TRUE(users.request(eSetData, &second, nullptr));
  EXPECT_EQ(dbtest::rowCount(db, "im_user"), 1);

  st_userBean back;
  back.info.pinyin = "kept";    // not stored
  back.info.isSet_sign = true;  // presence flags are the caller's
  ASSERT_TRUE(users.request(eGetData, &back, nullptr));
  // Loading fills in values and leaves the isSet_ flags alone: the one set above stays set, and
  // the others stay false although their fields now hold data.
  EXPECT_TRUE(back.info.isSet_sign);
  EXPECT_FALSE(back.info.isSet_name);
  EXPECT_FALSE(back.info.isSet_userid);
  EXPECT_FALSE(back.isSet_info);
  EXPECT_EQ(back.info.name, "O'Brien");
  EXPECT_EQ(back.info.sign, "say \"hi\"");
  EXPECT_EQ(back.info.emails, second.info.emails);
  // An empty list comes back empty, not as a list with one empty text.
  EXPECT_TRUE(back.info.phones.empty());
  EXPECT_EQ(back.info.birthday, second.info.birthday);
  EXPECT_EQ(back.info.timezone, -8);
  EXPECT_EQ(back.extend, second.extend);
  EXPECT_EQ(back.entExtend, "ent");
  EXPECT_EQ(back.info.area, "area");
  EXPECT_EQ(back.info.pinyin, "kept");

  dbUser none(&closed);
  // Without a connection the result is 0, so it differs from the 1 that an empty table gives.
  EXPECT_EQ(none.getUser(back), 0);
  EXPECT_EQ(none.setUser(second), 0);
  EXPECT_FALSE(users.request(eDeleteData, &back, nullptr));
}

TEST_F(AccountTablesTest, Strangers) {
  dbStranger strangers(&db);
  st_dbStranger a, b;
  a.userID = 1;
  a.name = "a";
  a.phoneNums = {"1", "2"};
  a.year = 1999;
  a.month = 12;
  a.day = 31;
  a.accountName = "it's";
  b.userID = 2;
  b.name = "b";
  ASSERT_EQ(strangers.setStranger(a), 1);
  ASSERT_EQ(strangers.setStranger(b), 1);
  // The third save reuses id 1. The count of 2 rows further down shows that it changed the row and
  // did not add one.
  a.name = "renamed";
  ASSERT_EQ(strangers.setStranger(a), 1);

  st_dbStranger got;
  int64 id = 2;
  ASSERT_TRUE(strangers.request(eGetData, &got, &id));
  EXPECT_TRUE(got.isSame(b));
  // got still holds stranger b, so every compared field has to be overwritten by the row of a.
  EXPECT_EQ(strangers.getStanger(1, got), 1);
  EXPECT_TRUE(got.isSame(a));
  EXPECT_EQ(got.phoneNums, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(got.year, 1999);
  EXPECT_EQ(dbtest::rowCount(db, "im_stranger"), 2);

  st_dbStranger untouched;
  untouched.name = "same";
  // Unlike getUser on an empty table, a missing stranger gives 0. The record passed in is left as
  // it was.
  EXPECT_EQ(strangers.getStanger(99, untouched), 0);
  EXPECT_EQ(untouched.name, "same");
  // The copy differs from a in its emails alone, so isSame() has to compare them.
  st_dbStranger c = a;
  c.emails = {"x"};
  EXPECT_FALSE(c.isSame(a));
}

// A fresh record starts with status and match 1, and a stranger saved
// from one reads back with them.
TEST_F(AccountTablesTest, StrangerRecordStartsWithStatusAndMatchOne) {
  st_dbStranger fresh;
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(fresh.match, 1);
  EXPECT_EQ(fresh.userID, 0);
  EXPECT_EQ(fresh.sex, 0);
  EXPECT_EQ(fresh.qqNum, 0);
  EXPECT_EQ(fresh.year, 0);
  EXPECT_EQ(fresh.month, 0);
  EXPECT_EQ(fresh.day, 0);
  dbStranger strangers(&db);
  fresh.userID = 5;
  ASSERT_EQ(strangers.setStranger(fresh), 1);
  st_dbStranger got;
  // Cleared first, so that the 1s checked below can come only from the stored row and not from the
  // record's own starting values.
  got.status = 0;
  got.match = 0;
  int64 id = 5;
  ASSERT_TRUE(strangers.request(eGetData, &got, &id));
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.match, 1);
}

TEST_F(AccountTablesTest, Servers) {
  dbServer servers(&db);
  st_dbServerInfo info;
  info.serverInfo = "a";
  info.srvName = "b";
  info.tm = 5;  // not used: the row takes the time of writing
  // The two clock readings bracket the insert. The stored tm must lie between them, which the 5
  // given above cannot.
  int64 before = tools::get_mill_sec();
  ASSERT_EQ(servers.insertSrvInfo(10, info), 1);
  int64 after = tools::get_mill_sec();
  st_dbServerInfo other;
  other.serverInfo = "it's";
  int64 id = 10;
  EXPECT_FALSE(servers.request(eInsertData, &other, &id));  // id already stored

  std::map<int64, st_dbServerInfo> all;
  // An entry already in the map under a stored id is overwritten by the row.
  all[10].serverInfo = "replaced";
  ASSERT_TRUE(servers.request(eGetAllDatas, &all, nullptr));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[10].serverInfo, "a");
  EXPECT_EQ(all[10].srvName, "b");
  EXPECT_GE(all[10].tm, before);
  EXPECT_LE(all[10].tm, after);
}

TEST_F(AccountTablesTest, ExtendedFieldDictionary) {
  typedef dbExtendedField::Entry Entry;
  dbExtendedField dict(&db);
  std::vector<Entry> none;
  EXPECT_EQ(dict.getAllDatas(none), 0);  // empty table

  Entry stored{1, 0, "v1", "it's \"k\"", "x"};
  ASSERT_EQ(dict.setData(stored), 1);
  // Shares only its key with the stored entry. Id, parent and extend differ on purpose, to show
  // that none of them is written by the update.
  Entry changed{9, 9, "v2", stored.dickey, "y"};
  // A key not stored yet: the same eSetDatas call inserts this one while it updates the other.
  Entry fresh{2, 1, "v3", "k2", ""};
  std::vector<Entry> set = {changed, fresh};
  ASSERT_TRUE(dict.request(eSetDatas, &set, nullptr));

  Entry got;
  ASSERT_TRUE(dict.request(eGetData, &got, &stored.dickey));
  EXPECT_EQ(got.dicValue, "v2");  // the update changes the value only
  EXPECT_EQ(got.id, 1);
  EXPECT_EQ(got.extend, "x");
  EXPECT_EQ(dict.getData("k2", got), 1);
  EXPECT_EQ(got.parentId, 1);
  Entry missing;
  EXPECT_EQ(dict.getData("' or '1'='1", missing), 0);

  // The middle entry repeats key k2. The first entry is already written by then and stays, and the
  // third is never reached, so the table ends with three rows: the first one stored, k2 and k3.
  std::vector<Entry> batch = {
      {3, 0, "a", "k3", ""}, {4, 0, "b", "k2", ""}, {5, 0, "c", "k5", ""}};
  EXPECT_EQ(dict.insertDatas(batch), 0);  // stops at the stored key
  EXPECT_EQ(dbtest::rowCount(db, "im_dbExtendedField where dickey = 'k3'"), 1);
  EXPECT_EQ(dbtest::rowCount(db, "im_dbExtendedField where dickey = 'k5'"), 0);
  std::vector<Entry> all;
  EXPECT_EQ(dict.getAllDatas(all), 1);
  EXPECT_EQ(all.size(), 3u);
}

TEST_F(AccountTablesTest, LocalSettings) {
  dbLocalSetting settings(&db);
  std::vector<st_dbLocalSettingBean> rows;
  // Each value is "v:" plus its key, so a row read back can be checked from its own type without a
  // second table of expectations.
  for (const std::string& key : dbtest::awkwardTexts()) rows.push_back({0, key, "v:" + key});
  rows.push_back({0, "val", "column-named key"});
  ASSERT_TRUE(settings.request(eInsertDatas, &rows, nullptr));

  struct Case {
    std::vector<std::string> keys;
    std::vector<std::string> expected;  // types of the rows read back
  } cases[] = {
      {{"O'Brien", "say \"hi\""}, {"", "O'Brien", "say \"hi\""}},
      {{"not stored"}, {""}},  // the list always ends with the empty key
      {{}, {""}},
      {{"val"}, {"", "val"}},  // a key named like a column is a value
      {{"\") or (\"1\"=\"1"}, {"", "\") or (\"1\"=\"1"}},
  };
  for (const Case& c : cases) {
    std::vector<st_dbLocalSettingBean> got;
    // A copy, because request() takes a pointer to a list it may change, while the case itself is
    // const.
    std::vector<std::string> keys = c.keys;
    ASSERT_TRUE(settings.request(eGetDatas, &got, &keys));
    std::vector<std::string> types;
    for (const st_dbLocalSettingBean& s : got) {
      types.push_back(s.type);
      EXPECT_EQ(s.val, s.type == "val" ? "column-named key" : "v:" + s.type);
    }
    // The order of the rows is not part of the contract, so both lists are sorted before they are
    // compared.
    std::sort(types.begin(), types.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected) << (c.keys.empty() ? "(none)" : c.keys[0]);
  }

  std::vector<st_dbLocalSettingBean> upd = {{0, "O'Brien", "new"}};
  ASSERT_EQ(settings.updateLocalSetting(upd), 1);
  // Deleting does not take the empty key along as reading does: exactly two rows go, and the row
  // stored under "" is still counted below.
  std::vector<std::string> gone = {"say \"hi\"", "val"};
  ASSERT_TRUE(settings.delDatas(eKeyMainName, gone));
  std::vector<st_dbLocalSettingBean> all;
  ASSERT_EQ(settings.getAllLocalSetting(all), 1);
  ASSERT_EQ(all.size(), rows.size() - 2);
  for (const st_dbLocalSettingBean& s : all) {
    // The rows were inserted with _id 0, so the ids seen here were given by the table.
    EXPECT_GT(s._id, 0);
    if (s.type == "O'Brien") {
      EXPECT_EQ(s.val, "new");
    }
  }

  dbLocalSetting none(&closed);
  EXPECT_EQ(none.insertLocalSetting(rows), 0);  // no connection is a failure
  std::vector<st_dbLocalSettingBean> empty;
  EXPECT_EQ(settings.insertLocalSetting(empty), 1);
}

}  // namespace
