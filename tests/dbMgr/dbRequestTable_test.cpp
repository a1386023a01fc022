// The typed entry of every table store: an absent argument answers false
// for every operation code, as does a code the store does not list, and
// the table dispatches to the member function it names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroup/dbGroupMemTsp.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/dbUser/dbExtendedField.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUser/dbUser.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// The cases share this fixture's open connection db and temporary directory dir. The first sweeps
// the operation codes over a table of store factories with both arguments absent, and the second
// follows two stores through real requests to see which argument each row reads.
class RequestTableTest : public dbtest::StoreTest {};

TEST_F(RequestTableTest, AbsentArgumentsAndUnknownCodesAnswerFalse) {
  // The settings store keeps its file at public/imsys.db under the path it is given. SQLite
  // creates a missing file but not a missing directory, so the directory has to exist first.
  ASSERT_EQ(mkdir(dir.file("public").c_str(), 0700), 0);
  const struct {
    const char* name;
    // Returns a new store that the caller must delete. A std::function is needed because the
    // settings row captures this, which a plain function pointer cannot hold.
    std::function<Database*(dbUtils*)> make;
  } stores[] = {
      {"buddy", [](dbUtils* db) { return new dbBuddy(db); }},
      {"recontact", [](dbUtils* db) { return new dbReContact(db); }},
      {"file", [](dbUtils* db) { return new dbFileInfo(db); }},
      {"file pages", [](dbUtils* db) { return new dbFileTsp(db); }},
      {"group", [](dbUtils* db) { return new dbGroup(db); }},
      {"member pages", [](dbUtils* db) { return new dbGroupMemTsp(db); }},
      {"members", [](dbUtils* db) { return new dbGroupMember(db, 7); }},
      {"messages", [](dbUtils* db) { return new dbMessage(7, db, nullptr); }},
      {"settings", [this](dbUtils*) { return new dbSysConfig(dir.path() + "/"); }},
      {"system messages", [](dbUtils* db) { return new dbSysMsg(db); }},
      {"timestamps", [](dbUtils* db) { return new dbTimestamp(db); }},
      {"dictionary", [](dbUtils* db) { return new dbExtendedField(db); }},
      {"local settings", [](dbUtils* db) { return new dbLocalSetting(db); }},
      {"servers", [](dbUtils* db) { return new dbServer(db); }},
      {"strangers", [](dbUtils* db) { return new dbStranger(db); }},
      {"user", [](dbUtils* db) { return new dbUser(db); }},
  };
  for (const auto& s : stores) {
    SCOPED_TRACE(s.name);
    // Takes ownership of the raw pointer, so each store is destroyed before the next one is built
    // on the same connection.
    std::unique_ptr<Database> store(s.make(&db));
    // Runs one past eFollowStored, so the last pass sends a code beyond the named range. The bound
    // has to move if codes are added after eFollowStored.
    for (int code = eGetData; code <= eFollowStored + 1; ++code) {
      EXPECT_FALSE(store->request(static_cast<eFunctType>(code), nullptr, nullptr)) << code;
    }
  }
}

// Each row reads its arguments from the side it names: data for the
// record, extra for the key.
TEST_F(RequestTableTest, RowsReadDataAndExtraFromTheirSides) {
  dbStranger strangers(&db);
  st_dbStranger s;
  s.userID = 11;
  s.name = "x";
  ASSERT_TRUE(strangers.request(eSetData, &s, nullptr));
  st_dbStranger got;
  int64 id = 11;
  // A read needs both sides, the record to fill in data and the key in extra, so either one alone
  // is refused.
  EXPECT_FALSE(strangers.request(eGetData, &got, nullptr));
  EXPECT_FALSE(strangers.request(eGetData, nullptr, &id));
  ASSERT_TRUE(strangers.request(eGetData, &got, &id));
  EXPECT_EQ(got.name, "x");

  dbTimestamp stamps(&db);
  std::vector<st_dbTimestampBean> rows(1);
  rows[0].type = STAMP_TYPE_USER;
  rows[0].stampName = MyselfTs;
  rows[0].timestamp = 40;
  ASSERT_TRUE(stamps.request(eInsertDatas, &rows, nullptr));
  st_dbTimestampBean one = rows[0];
  one.timestamp = 41;
  // The insert above took a vector, while this code takes a single bean.
  ASSERT_TRUE(stamps.request(eUpdateData, &one, nullptr));  // the record overload
  std::string name = MyselfTs;
  int64 ts = 41;
  // 41 is the value the update wrote over the inserted 40, so a true answer also shows that the
  // update reached the row.
  EXPECT_TRUE(stamps.request(eCmpTimestamp, &name, &ts));  // name in data, value in extra
  EXPECT_FALSE(stamps.request(eCmpTimestamp, &name, nullptr));
}

}  // namespace
