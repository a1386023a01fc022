// The configuration store: remembered logins, proxy, language, paths, the
// version record, the sub-server list, the stored rows byte for byte, a
// closed settings store, the date conversions and the text coding.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "aphead_types.h"
#include "core/cliMgr.h"
#include "core/torvane.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"
#include "logic/logicConfig.h"
#include "logic/textCoding.h"
#include "logicTestClient.h"
#include "logicTestRoot.h"

using namespace imsdk;

namespace {

// The root comes from logicTestRoot(), not from g_rooPath, so these helpers do not depend on the
// global that WithoutAStore empties for a while.
DataStore* settings() { return DataMgr::getSysConfig(logicTestRoot()); }

// An empty settings table.
void clearSettings() {
  // The rows are read first and then deleted one by one by their key. The second read proves the
  // table is empty, since leftovers would change the row counts and login lists the tests compare.
  // A failed ASSERT in here ends this helper, not the test that called it.
  std::vector<st_dbSysConfigBean> all;
  ASSERT_TRUE(settings()->request(eGetAllDatas, &all, nullptr));
  for (const st_dbSysConfigBean& r : all) {
    // The key is the user followed by the type, in that order; rowValue builds its key the same
    // way.
    std::vector<int64> key{r.userID, r.type};
    ASSERT_TRUE(settings()->request(eDeleteData, nullptr, &key));
  }
  all.clear();
  ASSERT_TRUE(settings()->request(eGetAllDatas, &all, nullptr));
  ASSERT_TRUE(all.empty());
}

// Every row of the settings table of one type.
std::vector<st_dbSysConfigBean> rowsOf(int type) {
  std::vector<st_dbSysConfigBean> all, out;
  // The result is not checked, so a failed read looks like a table without rows of that type.
  // Callers that expect rows notice it by the count.
  settings()->request(eGetAllDatas, &all, nullptr);
  for (const auto& r : all)
    if (r.type == type) out.push_back(r);
  return out;
}

// Reads the stored text directly, past logic_getConfig, so a test can compare what was written. A
// read that fills nothing gives an empty text, the same as a stored empty value.
std::string rowValue(int64 user, int type) {
  st_dbSysConfigBean row;
  std::vector<int64> key{user, type};
  settings()->request(eGetData, &row, &key);
  return row.value;
}

// Plants a row without going through logic_setConfig, which lets a test store texts that the
// setter would not produce, such as broken JSON. The type is narrowed to int8, so it must not
// exceed 127.
void putRow(int64 user, int type, const std::string& value) {
  st_dbSysConfigBean row;
  row.userID = user;
  row.type = static_cast<int8>(type);
  row.value = value;
  ASSERT_TRUE(settings()->request(eSetData, &row, nullptr));
}

// Sets just the fields that sorting and lookup need; user 106, for example, gets the account
// "acc106".
st_LoginInfoBean login(int64 user, int64 time) {
  st_LoginInfoBean b;
  b.userid = user;
  b.time = time;
  b.account = "acc" + std::to_string(user);
  return b;
}

// The tests share one settings table on disk, so each starts by emptying it and none may count on
// rows of an earlier one.
class ConfigStore : public ::testing::Test {
 protected:
  void SetUp() override { clearSettings(); }

  // Starts from an empty list because logic_getConfig keeps the entries a caller passes in. The
  // times come back in the order delivered, so a comparison checks both the sorting and the cut.
  // EXPECT is used since ASSERT cannot stand in a function that returns a value.
  std::vector<int64> lastLoginTimes() {
    st_loginfoArray list;
    EXPECT_EQ(logic_getConfig(nullptr, cfg_lastLogininfo, &list), 1);
    std::vector<int64> times;
    for (const auto& b : list._vt) times.push_back(b.time);
    return times;
  }
};

}  // namespace

TEST_F(ConfigStore, SixRememberedLoginsGiveTheFiveNewest) {
  for (int64 t = 1; t <= 6; t++) {
    st_LoginInfoBean b = login(100 + t, t);
    EXPECT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &b), 1);
  }
  // Users 101 to 106 hold the times 1 to 6; time 1 is the sixth newest and falls off.
  EXPECT_EQ(lastLoginTimes(), (std::vector<int64>{6, 5, 4, 3, 2}));
  // Storing a user again replaces that user's entry.
  st_LoginInfoBean again = login(106, 0);
  // User 106 drops from time 6 to time 0, so the stored times are now 0 to 5 and the five newest
  // are 5 to 1.
  EXPECT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &again), 1);
  EXPECT_EQ(lastLoginTimes(), (std::vector<int64>{5, 4, 3, 2, 1}));
  // Six rows remain although five are returned: the cut happens on reading and deletes nothing.
  EXPECT_EQ(rowsOf(cfg_lastLogininfo).size(), 6u);
}

TEST_F(ConfigStore, ALoginOfUserZeroIsStoredButNeverReturned) {
  st_LoginInfoBean zero = login(0, 9);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &zero), 1);
  st_LoginInfoBean one = login(7, 1);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &one), 1);
  // Proves that the row was written, so its absence from the list below is due to the reading.
  // With time 9 it would otherwise come first.
  EXPECT_NE(rowValue(0, cfg_lastLogininfo), "");
  EXPECT_EQ(lastLoginTimes(), (std::vector<int64>{1}));
}

TEST_F(ConfigStore, EntriesOfTheCallersListTakePartInTheSortAndCut) {
  for (int64 t = 1; t <= 5; t++) {
    st_LoginInfoBean b = login(100 + t, t);
    logic_setConfig(nullptr, cfg_lastLogininfo, &b);
  }
  // Two entries of the caller join the five stored ones. The seven times sort to 10, 5, 4, 3, 2,
  // 1, 0, and the cut to five leaves 2 as the last.
  st_loginfoArray list;
  list._vt.push_back(login(900, 10));
  list._vt.push_back(login(901, 0));
  EXPECT_EQ(logic_getConfig(nullptr, cfg_lastLogininfo, &list), 1);
  ASSERT_EQ(list._vt.size(), 5u);
  EXPECT_EQ(list._vt[0].userid, 900);
  EXPECT_EQ(list._vt[1].time, 5);
  EXPECT_EQ(list._vt[4].time, 2);
}

TEST_F(ConfigStore, ALoginRecordRoundTripsAndIsStoredByteForByte) {
  st_LoginInfoBean b;
  b.flag = 1;
  b.status = -2;
  b.keepPwd = 1;
  b.autoLogin = 0;
  // This is 2^32 + 1, which a 32-bit user ID would turn into 1.
  b.userid = 4294967297LL;
  b.time = 1700000000123LL;
  b.account = "alice";
  b.name = "O'Brien \"Bob\" x\\y";
  b.pwd = "0123456789abcdef";
  b.avatar = "http://img/a b.png";
  b.entArea = "";
  b.userType = 3;
  b.nationalCode = "86";
  ASSERT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &b), 1);
  // Numbers are written as quoted texts too, and the members keep a fixed order. Quotes and
  // backslashes are escaped, while the apostrophe and slashes stay as they are. A change to the
  // writer that alters any byte of this form fails here.
  EXPECT_EQ(rowValue(b.userid, cfg_lastLogininfo),
            "{\"flag\":\"1\",\"status\":\"-2\",\"keepPwd\":\"1\",\"autoLogin\":\"0\","
            "\"userid\":\"4294967297\",\"time\":\"1700000000123\",\"account\":\"alice\","
            "\"name\":\"O'Brien \\\"Bob\\\" x\\\\y\",\"pwd\":\"0123456789abcdef\","
            "\"avatar\":\"http://img/a b.png\",\"entArea\":\"\",\"userType\":\"3\","
            "\"nationalCode\":\"86\"}");
  st_loginfoArray list;
  ASSERT_EQ(logic_getConfig(nullptr, cfg_lastLogininfo, &list), 1);
  ASSERT_EQ(list._vt.size(), 1u);
  const st_LoginInfoBean& r = list._vt[0];
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(r.keepPwd, 1);
  EXPECT_EQ(r.userid, b.userid);
  EXPECT_EQ(r.time, b.time);
  EXPECT_EQ(r.account, b.account);
  EXPECT_EQ(r.name, b.name);
  EXPECT_EQ(r.pwd, b.pwd);
  EXPECT_EQ(r.avatar, b.avatar);
  EXPECT_EQ(r.userType, 3);
  EXPECT_EQ(r.nationalCode, "86");
}

TEST_F(ConfigStore, RowsThatAreNoLoginRecordAreSkipped) {
  putRow(5, cfg_lastLogininfo, "not json");
  putRow(6, cfg_lastLogininfo, "{\"userid\":6,\"time\":\"3\"}");  // a number is ignored
  // The version record lives in the same table, so reading logins must pick rows by type.
  putRow(0, cfg_sdkVersion, "0.9.2");
  st_LoginInfoBean b = login(8, 2);
  logic_setConfig(nullptr, cfg_lastLogininfo, &b);
  // The row of user 6 carries time 3 and would stand before time 2 if it had been accepted.
  EXPECT_EQ(lastLoginTimes(), (std::vector<int64>{2}));
}

TEST_F(ConfigStore, ProxyRoundTripAndStoredForm) {
  st_netProxy none;
  none.addr = "prepared";
  // Without a stored proxy the answer is 0 and the caller's prepared fields stay, so defaults can
  // be filled in before the call.
  EXPECT_EQ(logic_getConfig(nullptr, cfg_netproxy, &none), 0);
  EXPECT_EQ(none.addr, "prepared");
  st_netProxy p;
  p.type = 4;
  p.port = 1080;
  p.addr = "proxy.example";
  p.user = "u";
  p.pw = "p\"w";
  ASSERT_EQ(logic_setConfig(nullptr, cfg_netproxy, &p), 1);
  // The proxy is stored under user 0, one for all logins, with its numbers quoted as in a login
  // record.
  EXPECT_EQ(
      rowValue(0, cfg_netproxy),
      "{\"type\":\"4\",\"port\":\"1080\",\"addr\":\"proxy.example\",\"user\":\"u\",\"pw\":\"p\\\"w\"}");
  st_netProxy back;
  ASSERT_EQ(logic_getConfig(nullptr, cfg_netproxy, &back), 1);
  EXPECT_EQ(back.type, 4);
  EXPECT_EQ(back.port, 1080);
  EXPECT_EQ(back.addr, "proxy.example");
  EXPECT_EQ(back.user, "u");
  EXPECT_EQ(back.pw, "p\"w");
  // Not JSON: 0; JSON of another kind: 1 with nothing copied.
  putRow(0, cfg_netproxy, "{broken");
  EXPECT_EQ(logic_getConfig(nullptr, cfg_netproxy, &back), 0);
  putRow(0, cfg_netproxy, "[1,2]");
  // A fresh record is needed here, as the one above still holds the values of the first read.
  st_netProxy kept;
  kept.addr = "kept";
  EXPECT_EQ(logic_getConfig(nullptr, cfg_netproxy, &kept), 1);
  EXPECT_EQ(kept.addr, "kept");
}

TEST_F(ConfigStore, LanguagePathsAndItemsWithoutEffect) {
  // Starting at 0 shows that the 1 comes from the call, which answers with a default when no
  // language is stored.
  int32 language = 0;
  EXPECT_EQ(logic_getConfig(nullptr, cfg_language, &language), 1);
  EXPECT_EQ(language, 1);
  int32 two = 2;
  EXPECT_EQ(logic_setConfig(nullptr, cfg_language, &two), 1);
  EXPECT_EQ(logic_getConfig(nullptr, cfg_language, &language), 1);
  EXPECT_EQ(language, 2);
  // The language is stored as bare decimal text, not as JSON.
  EXPECT_EQ(rowValue(0, cfg_language), "2");
  std::string path;
  EXPECT_EQ(logic_getConfig(nullptr, cfg_headImgpath, &path), 1);
  // The path is the root with a text appended, so the root has to end with a slash.
  EXPECT_EQ(path, logicTestRoot() + "public/head/");
  EXPECT_EQ(logic_getConfig(nullptr, cfg_rootpath, &path), 1);
  EXPECT_EQ(path, logicTestRoot());
  // This item answers 1 without using the pointer, so null is accepted in both directions.
  EXPECT_EQ(logic_getConfig(nullptr, cfg_net, nullptr), 1);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_net, nullptr), 1);
  // The casts give the braced list a single element type, without which the loop does not compile.
  for (int item : {int(cfg_plugPower), int(cfg_userVideoPath), int(cfg_appName),
                   int(cfg_Export_max), 120, 125}) {
    EXPECT_EQ(logic_getConfig(nullptr, item, &path), 0) << item;
    EXPECT_EQ(logic_setConfig(nullptr, item, &path), 0) << item;
  }
  // The head image path follows from the root and can be read but not set.
  EXPECT_EQ(logic_setConfig(nullptr, cfg_headImgpath, &path), 0);
  EXPECT_EQ(logic_getConfig(nullptr, cfg_getLoginDatagain, nullptr), 0);  // no client
}

TEST_F(ConfigStore, ASecondRootPathChangesNothing) {
  std::string other = "/tmp/elsewhere/";
  // The root is already set at this point; a later one is refused with 0, and the read below
  // confirms that the first still holds.
  EXPECT_EQ(logic_setConfig(nullptr, cfg_rootpath, &other), 0);
  std::string root;
  logic_getConfig(nullptr, cfg_rootpath, &root);
  EXPECT_EQ(root, logicTestRoot());
}

TEST_F(ConfigStore, OlderVersionRecordsAreReplaced) {
  // The outcomes follow the order of the versions as text: what sorts before "0.2.3" is replaced.
  // "0.10.1" is among them because '1' sorts before '2', although 10 is more than 2 as a number.
  struct {
    const char* stored;
    const char* after;
  } cases[] = {
      {"", "0.9.2"},      {"0.2.0", "0.9.2"}, {"0.2.2", "0.9.2"}, {"0.10.1", "0.9.2"},
      {"0.9.2", "0.9.2"}, {"0.3.0", "0.3.0"}, {"0.2.3", "0.2.3"}, {"1.0.0", "1.0.0"},
  };
  for (auto& c : cases) {
    // Each case needs a table of its own, or the record left by the case before would stand in for
    // a missing one.
    clearSettings();
    if (*c.stored != '\0') putRow(0, cfg_sdkVersion, c.stored);
    sysdbUpdate();
    // A text that is no version shows whether the call really filled the result.
    std::string version = "unchanged";
    EXPECT_EQ(logic_getConfig(nullptr, cfg_sdkVersion, &version), 1);
    EXPECT_EQ(version, c.after) << c.stored;
    EXPECT_EQ(get_sdkversion(), c.after);
  }
}

// A version record the check could not read (another process held the
// file past the bound) is no missing one: it stays, also when the file is
// free again for the write that would replace it.
TEST_F(ConfigStore, AVersionThatCouldNotBeReadIsLeftAsItIs) {
  // If the failed read were taken for a missing record, this would become "0.9.2", as in the first
  // case of the test above.
  putRow(0, cfg_sdkVersion, "0.3.0");
  dbUtils other;  // another process's hold, longer than the read waits
  const std::string file = logicTestRoot() + "public/imsys.db";
  ASSERT_TRUE(other.open(file.c_str(), dbSysConfig::passPhrase(logicTestRoot()).c_str()));
  // An exclusive transaction on a second connection keeps the store's own connection from reading
  // the file.
  ASSERT_TRUE(other.excuteNonQuery("BEGIN EXCLUSIVE;"));
  std::thread letGo([&other] {
    // The hold lasts one and a half times the wait. A read starting now gives up after one wait,
    // and a write following it would find the file free half a wait later, so the record can
    // survive only if no write is tried.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(dbSysConfig::kWaitMs + dbSysConfig::kWaitMs / 2));
    other.excuteNonQuery("COMMIT;");
  });
  sysdbUpdate();
  // The thread uses the local connection by reference and holds the lock until its COMMIT, so it
  // must end before the version is read back.
  letGo.join();
  EXPECT_EQ(get_sdkversion(), "0.3.0");
}

TEST_F(ConfigStore, SubServerListOfTwoEntries) {
  logictest::FakeClient client;
  std::vector<st_subSrv> list(2);
  list[0].addr = "https://a.example";
  list[0].userid = 201;
  list[0].name = "A";
  list[0].avatar = "a.png";
  list[1].addr = "https://b.example";
  // This is 2^53 + 1, the first whole number a double cannot hold; a reader going through double
  // would return a value ending in 992.
  list[1].userid = 9007199254740993LL;
  list[1].name = "B \"quoted\"";
  ASSERT_EQ(logic_setConfig(&client, cfg_subserverInfo, &list), 1);
  auto rows = rowsOf(cfg_subserverInfo);
  ASSERT_EQ(rows.size(), 2u);
  // One row is written for each entry, under that entry's user, and each row holds the whole list.
  EXPECT_EQ(rows[0].value, rows[1].value);
  for (long long user : {201LL, 9007199254740993LL}) {
    // The lookup takes the user from the client, so either user of the list finds both entries.
    client.setLocalData(ld_userid, user);
    std::vector<st_subSrv> got;
    ASSERT_EQ(logic_getConfig(&client, cfg_subserverInfo, &got), 1) << user;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].addr, "https://a.example");
    EXPECT_EQ(got[0].userid, 201);
    EXPECT_EQ(got[0].name, "A");
    EXPECT_EQ(got[0].avatar, "a.png");
    EXPECT_EQ(got[1].userid, 9007199254740993LL);
    EXPECT_EQ(got[1].name, "B \"quoted\"");
    EXPECT_EQ(got[1].avatar, "");
  }
  // User 202 is in neither entry and therefore has no row.
  client.setLocalData(ld_userid, 202LL);
  std::vector<st_subSrv> none;
  EXPECT_EQ(logic_getConfig(&client, cfg_subserverInfo, &none), 0);
  EXPECT_EQ(logic_getConfig(nullptr, cfg_subserverInfo, &none), 0);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_subserverInfo, &list), 0);
  std::vector<st_subSrv> empty;
  // With nothing to write, the call counts as done.
  EXPECT_EQ(logic_setConfig(&client, cfg_subserverInfo, &empty), 1);
  // Any JSON form is read; entries without members get empty values.
  putRow(202, cfg_subserverInfo, "{\"servers\":[{\"name\":\"n\",\"userid\":7.9},{}]}");
  ASSERT_EQ(logic_getConfig(&client, cfg_subserverInfo, &none), 1);
  ASSERT_EQ(none.size(), 2u);
  // Unlike in a login record, a bare number is accepted here, and its fraction is cut off rather
  // than rounded.
  EXPECT_EQ(none[0].userid, 7);
  EXPECT_EQ(none[0].addr, "");
  EXPECT_EQ(none[1].name, "");
  // Valid JSON whose "servers" is not an array counts as no list.
  putRow(202, cfg_subserverInfo, "{\"servers\":{}}");
  EXPECT_EQ(logic_getConfig(&client, cfg_subserverInfo, &none), 0);
}

TEST_F(ConfigStore, PushingTheLoginDataAgainNeedsAClient) {
  logictest::FakeClient client;
  EXPECT_EQ(logic_getConfig(&client, cfg_getLoginDatagain, nullptr), 1);
  EXPECT_EQ(logic_getConfig(nullptr, cfg_getLoginDatagain, nullptr), 0);
}

// Without a root path no settings store can be opened; every item answers
// as for a store without connection. A sub-server list that could not be
// written is reported as not done.
TEST_F(ConfigStore, WithoutAStore) {
  logictest::FakeClient client;
  // The root is global and must be put back for the tests that follow. The checks up to that point
  // are EXPECT, because a failing ASSERT would leave the test with the root still empty.
  std::string saved = g_rooPath;
  g_rooPath.clear();
  st_loginfoArray logins;
  logins._vt.push_back(login(5, 5));
  EXPECT_EQ(logic_getConfig(nullptr, cfg_lastLogininfo, &logins), 0);
  EXPECT_EQ(logins._vt.size(), 1u);
  st_netProxy proxy;
  proxy.addr = "kept";
  // A read that could not see the file answers 0, never a value that
  // looks like "not stored" or a default.
  EXPECT_EQ(logic_getConfig(nullptr, cfg_netproxy, &proxy), 0);
  EXPECT_EQ(proxy.addr, "kept");
  std::string version = "kept";
  EXPECT_EQ(logic_getConfig(nullptr, cfg_sdkVersion, &version), 0);
  EXPECT_EQ(version, "kept");
  std::vector<st_subSrv> servers(1);
  servers[0].userid = 3;
  EXPECT_EQ(logic_getConfig(&client, cfg_subserverInfo, &servers), 0);
  // 9 differs from the default 1, so a default given in place of a failure would show.
  int32 language = 9;
  EXPECT_EQ(logic_getConfig(nullptr, cfg_language, &language), 0);
  EXPECT_EQ(language, 9);
  st_LoginInfoBean b = login(5, 5);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_lastLogininfo, &b), 0);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_netproxy, &proxy), 0);
  EXPECT_EQ(logic_setConfig(nullptr, cfg_language, &language), 0);
  EXPECT_EQ(logic_setConfig(&client, cfg_subserverInfo, &servers), 0);
  std::vector<st_subSrv> empty;
  // An empty list needs no store, so it succeeds here just as it does with one.
  EXPECT_EQ(logic_setConfig(&client, cfg_subserverInfo, &empty), 1);
  EXPECT_EQ(get_sdkversion(), "");
  g_rooPath = saved;
  // With the root back, the table is still empty: the refused login was not kept for a later
  // write.
  EXPECT_TRUE(rowsOf(cfg_lastLogininfo).empty());
}

TEST(WireDates, StartOfALocalDayRoundTrips) {
  tm day{};
  day.tm_year = 2021 - 1900;
  // Months count from 0 in tm, so 2 is March and must come back as 3.
  day.tm_mon = 2;
  day.tm_mday = 15;
  // With -1 mktime works out daylight saving itself; the 0 left by the initialiser would claim
  // standard time.
  day.tm_isdst = -1;
  int64 ms = static_cast<int64>(mktime(&day)) * 1000;
  // The extra 999 ms stay within the same day. The way back gives the day's first millisecond
  // without them, so the time of day is lost on purpose.
  com::yox::im::service::YMD date = TimeT_YMD(ms + 999);
  EXPECT_EQ(date.year, 2021);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 15);
  EXPECT_EQ(YMD_TimeT(date), ms);
  // Month 0 does not exist, and such a date converts to 0 instead of being carried into the
  // previous year.
  date.__set_month(0);
  EXPECT_EQ(YMD_TimeT(date), 0);
}

TEST(TextCoding, EverySettingLeavesTextsUnchanged) {
  const std::string text = "路径/file name é";
  for (int coding : {0, 1, 936, -1}) {
    setTextCoding(coding);
    EXPECT_EQ(textCodingIn(text.c_str()), text) << coding;
    EXPECT_EQ(textCodingOut(text.c_str()), text) << coding;
    EXPECT_EQ(textCodingIn(nullptr), "");
  }
  // The coding set here outlives the test, so it is left at 0.
  setTextCoding(0);
}

TEST(LoginOrder, NewestFirst) {
  std::vector<st_LoginInfoBean> list = {login(1, 3), login(2, 9), login(3, 1)};
  // The times 3, 9, 1 sort to 9, 3, 1, which puts user 2 first and user 3 last.
  EXPECT_TRUE(sortLastLoginInfo(list));
  EXPECT_EQ(list[0].userid, 2);
  EXPECT_EQ(list[2].userid, 3);
  EXPECT_TRUE(compLoginInfo(login(1, 2), login(2, 1)));
  // Equal times must compare as false both ways, since std::sort requires a strict order.
  EXPECT_FALSE(compLoginInfo(login(1, 2), login(2, 2)));
  std::vector<st_LoginInfoBean> none;
  EXPECT_TRUE(sortLastLoginInfo(none));
}
