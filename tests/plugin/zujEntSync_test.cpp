// Directory synchronisation sessions against the fake slot, a fake
// directory server and a real "zuj.db": the first login with an empty
// database, a second session with unchanged timestamps, one changed
// organisation, enterprise id 0 dropping the tables, a failed timestamp
// fetch, a store that fails, and the enterprise list push.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "fakeDirectory.h"
#include "plugin/entLogic.h"
#include "plugin/recEnt.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using imsdk::resp_commonResult;
using zujtest::fakeDirectory;

namespace {

class ZujEntSync : public zujtest::zujFixture {
 protected:
  void SetUp() override {
    zujtest::zujFixture::SetUp();
    m_slot.m_sessionID = 4242;
    m_slot.m_ticket = "ticket-x";
    m_slot.m_server = [this](unsigned short cmd, void* param, void* result) {
      return m_server.serve(cmd, param, result);
    };
  }
  // The host's login answered with code.
  void login(int code = 0) {
    resp_commonResult resp;
    resp.code = code;
    innerMsg msg;
    msg.pData = static_cast<_sdkcmd_base*>(&resp);
    msg.len = resp.getSize();
    m_plugin.onpreResponse(imsdk::logic_cmd_login, &msg, msg.size());
  }
  // The host's post-login synchronisation event.
  void initEvent(int64 entID, int64 whiteListTS = 3) {
    imsdk::st_entIDwTS event;
    event.entID = entID;
    event.whiteListTS = whiteListTS;
    EXPECT_TRUE(m_plugin.onOther(imsdk::inner_cmd_initEntOrg, &event, sizeof(event)));
  }
  // A later login in a new process: a fresh plug-in object over the same
  // folder.
  void restart() {
    m_slot.drain();
    m_server.calls.clear();
    m_next.reset(new zuj_plugin());
    m_next->setPlugSlot(&m_slot);
    m_slot.setPlugin(m_next.get());
    ASSERT_TRUE(m_next->initDbs(true));
    m_slot.drain();
  }
  zuj_plugin& plugin() { return m_next ? *m_next : m_plugin; }
  void loginNext() {
    resp_commonResult resp;
    innerMsg msg;
    msg.pData = static_cast<_sdkcmd_base*>(&resp);
    msg.len = resp.getSize();
    plugin().onpreResponse(imsdk::logic_cmd_login, &msg, msg.size());
  }
  void initEventNext(int64 entID) {
    imsdk::st_entIDwTS event;
    event.entID = entID;
    event.whiteListTS = 3;
    EXPECT_TRUE(plugin().onOther(imsdk::inner_cmd_initEntOrg, &event, sizeof(event)));
  }
  std::string list(const char* sql) {
    return zujValue(std::string("select group_concat(x) from (") + sql + ")");
  }
  std::string orgs() { return list("select orgID as x from im_org order by orgID"); }
  std::string users() { return list("select userID as x from im_entuser order by userID"); }
  std::string stamps() {
    return list("select orgID || ':' || orgTimeStamp as x from im_orgtimstamp order by orgID");
  }
  std::map<int64, int64> oldStamps() {
    std::map<int64, int64> m;
    plugin().getOldOrgTimstamp(m);
    return m;
  }
  void firstSession() {
    login();
    initEvent(50);
    ASSERT_EQ(stamps(), "1:10,2:20,11:30");
  }

  fakeDirectory m_server;
  std::unique_ptr<zuj_plugin> m_next;
};

}  // namespace

TEST_F(ZujEntSync, FirstLoginWithAnEmptyDatabase) {
  login();
  EXPECT_EQ(m_plugin.getEntID(), 0);
  EXPECT_EQ(m_slot.logged("orgAndEntuser: entID from DB is NULL"), 1u);
  size_t updatesBeforeFetch = 99;
  m_server.beforeAnswer = [&](const zujtest::directoryCall& c) {
    if (c.cmd == zuj_net_getVisibleOrgUsers && updatesBeforeFetch == 99)
      updatesBeforeFetch = m_slot.postsOf(imsdk::logic_cmd_updatafinish).size();
  };
  initEvent(50, 77);

  EXPECT_EQ(m_plugin.getEntID(), 50);
  EXPECT_EQ(m_slot.logged("orgAndEntuser: from server entID = 50, whiteListTS = 77"), 1u);
  EXPECT_EQ(m_slot.logged("orgAndEntuser: newOrgSize = 3"), 1u);
  EXPECT_EQ(m_server.cmds(), (std::vector<unsigned short>{63, 66, 64, 64, 64, 64}));
  EXPECT_EQ(m_server.fetchedOrgs(), (std::vector<int64>{0, 1, 2, 11}));
  EXPECT_EQ(updatesBeforeFetch, 1u);  // event 123 before the refresh
  for (const zujtest::directoryCall& c : m_server.calls) {
    EXPECT_EQ(c.ticket, "ticket-x");
    EXPECT_EQ(c.sessionID, 4242);
  }
  std::vector<zujtest::posted> updates = m_slot.postsOf(imsdk::logic_cmd_updatafinish);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(
      static_cast<resp_commonResult*>(static_cast<_sdkcmd_base*>(updates[0].record))->code, 0);
  EXPECT_EQ(updates[0].len, static_cast<int>(sizeof(resp_commonResult)));

  EXPECT_EQ(zujValue("select enterpriseID || fullName from im_enterprise"), "50Acme");
  EXPECT_EQ(orgs(), "1,2,11");
  EXPECT_EQ(users(), "101,102,111,201");  // the root's own user is not kept
  EXPECT_EQ(stamps(), "1:10,2:20,11:30");
  EXPECT_EQ(oldStamps(), (std::map<int64, int64>{{1, 10}, {2, 20}, {11, 30}}));
  // Every organisation has its pinyin, the root's children too.
  EXPECT_EQ(zujValue("select count(*) from im_org where orgNamePinyin not like '%$$%'"), "0");
  EXPECT_EQ(zujValue("select orgNamePinyin from im_org where orgID = 1"), "yfb$$yanfabu");
  EXPECT_EQ(zujValue("select enNamePy from im_entuser where userID = 101"), "zs$$zhangsan");
  EXPECT_EQ(zujValue("select orgName from im_entuser where userID = 111"), "Team A");
}

TEST_F(ZujEntSync, ASecondSessionWithUnchangedTimestampsFetchesNothing) {
  firstSession();
  restart();
  loginNext();
  EXPECT_EQ(plugin().getEntID(), 50);
  EXPECT_EQ(oldStamps(), (std::map<int64, int64>{{1, 10}, {2, 20}, {11, 30}}));
  initEventNext(50);
  EXPECT_EQ(m_server.cmds(), std::vector<unsigned short>{66});
  EXPECT_EQ(m_slot.postsOf(imsdk::logic_cmd_updatafinish).size(), 1u);
  EXPECT_EQ(users(), "101,102,111,201");
}

// Only the changed organisation's users are replaced; its children are
// inserted or updated; organisations the server no longer has stay.
TEST_F(ZujEntSync, OneChangedOrganisation) {
  firstSession();
  m_server.stamps[2] = 21;
  m_server.users[2].clear();
  m_server.addUser(202, 2, "Han Meimei");
  m_server.addOrg(21, 2, "North");
  m_server.orgs[1].clear();  // org 11 disappears from the server's tree
  restart();
  loginNext();
  initEventNext(50);
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{2});
  EXPECT_EQ(users(), "101,102,111,202");
  EXPECT_EQ(orgs(), "1,2,11,21");
  EXPECT_EQ(stamps(), "1:10,2:21,11:30");
  EXPECT_EQ(oldStamps()[2], 21);
}

// A changed organisation's users are replaced only once its new users are
// stored: a fetch without an answer, with an error code, or whose rows
// cannot be stored leaves the old users and the old timestamp, and the next
// session replaces them.
enum refreshFailure { noAnswer, errorCode, refusedRow };

class ZujEntRefreshFailure : public ZujEntSync,
                             public ::testing::WithParamInterface<refreshFailure> {};

TEST_P(ZujEntRefreshFailure, KeepsTheChangedOrganisationsUsersUntilTheNewOnesAreStored) {
  firstSession();
  m_server.stamps[2] = 21;
  m_server.users[2].clear();
  m_server.addUser(202, 2, "Han Meimei");
  if (GetParam() == noAnswer) m_server.failing.insert(zuj_net_getVisibleOrgUsers);
  if (GetParam() == errorCode) m_server.codes[zuj_net_getVisibleOrgUsers] = 1401;
  if (GetParam() == refusedRow) {
    ASSERT_TRUE(zujExec(
        "create trigger refuse before insert on im_entuser when new.userID = 202 begin select raise(abort, 'refused'); end"));
  }
  restart();
  loginNext();
  initEventNext(50);
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{2});
  EXPECT_EQ(users(), "101,102,111,201");
  EXPECT_EQ(stamps(), "1:10,2:20,11:30");
  EXPECT_EQ(oldStamps()[2], 20);

  m_server.failing.clear();
  m_server.codes.clear();
  ASSERT_TRUE(zujExec("drop trigger if exists refuse"));
  restart();
  loginNext();
  initEventNext(50);
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{2});
  EXPECT_EQ(users(), "101,102,111,202");
  EXPECT_EQ(stamps(), "1:10,2:21,11:30");
}

INSTANTIATE_TEST_SUITE_P(Failures, ZujEntRefreshFailure,
                         ::testing::Values(noAnswer, errorCode, refusedRow),
                         [](const ::testing::TestParamInfo<refreshFailure>& info) {
                           return std::string(info.param == noAnswer    ? "NoAnswer"
                                              : info.param == errorCode ? "ErrorCode"
                                                                        : "RefusedRow");
                         });

TEST_F(ZujEntSync, EnterpriseIdZeroDropsTheDirectory) {
  firstSession();
  initEvent(0);
  EXPECT_EQ(m_plugin.getEntID(), -1);
  EXPECT_EQ(
      zujValue(
          "select count(*) from sqlite_master where name in ('im_enterprise', 'im_org', 'im_entuser', 'im_orgtimstamp')"),
      "0");
  auto* browse = request<req_getVisibleOrgUsers>();
  browse->orgID = 1;
  auto* resp = run<resp_getOrgUserAndChildNodes>(zuj_cmd_getVisibleOrgUsers, browse);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_TRUE(resp->vtOrgInfo.empty());
  EXPECT_EQ(m_slot.logged("do not have entID"), 1u);
  // The next use creates the tables again, empty.
  auto* info = request<req_getOrgInfo>();
  info->orgID = 1;
  EXPECT_EQ(run<resp_getOrgInfo>(zuj_cmd_getOrgInfo, info)->orgInfo.orgID, 0);
  EXPECT_EQ(zujValue("select count(*) from im_org"), "0");
}

// The user's files close (a logout, on another thread) while the refresh
// fetches the root: that step ends in the files it began in, and no other
// organisation is fetched or stored.
TEST_F(ZujEntSync, TheRefreshStopsWhenTheUsersFilesClose) {
  login();
  std::thread closing;
  m_server.beforeAnswer = [&](const zujtest::directoryCall& c) {
    if (c.cmd != zuj_net_getVisibleOrgUsers || closing.joinable()) return;
    const unsigned int open = m_plugin.filesSession();
    closing = std::thread([this] { m_plugin.closeUserDbs(); });
    // The close has begun; it does not wait for the call in flight.
    for (int waited = 0; m_plugin.filesSession() == open && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  initEvent(50);
  ASSERT_TRUE(closing.joinable());
  closing.join();
  EXPECT_EQ(m_server.fetchedOrgs(), (std::vector<int64>{0}));
  EXPECT_EQ(m_slot.logged("orgAndEntuser: the user's files closed, refresh stopped"), 1u);
  EXPECT_FALSE(m_plugin.hasUserDbs());
  // The answer that came once the files had closed is not stored.
  EXPECT_EQ(zujValue("select count(*) from im_org"), "0");
  EXPECT_EQ(zujValue("select count(*) from im_entuser"), "0");
}

// Leaving the enterprise forgets the dropped directory's timestamps; joining
// one again later in the same plug-in object fetches the whole directory.
TEST_F(ZujEntSync, JoiningAgainAfterLeavingFetchesTheWholeDirectory) {
  firstSession();
  initEvent(0);
  EXPECT_TRUE(oldStamps().empty());
  m_server.calls.clear();
  initEvent(50);
  EXPECT_EQ(m_plugin.getEntID(), 50);
  EXPECT_EQ(m_server.cmds(), (std::vector<unsigned short>{63, 66, 64, 64, 64, 64}));
  EXPECT_EQ(m_server.fetchedOrgs(), (std::vector<int64>{0, 1, 2, 11}));
  EXPECT_EQ(zujValue("select count(*) from im_enterprise"), "1");
  EXPECT_EQ(users(), "101,102,111,201");
  EXPECT_EQ(stamps(), "1:10,2:20,11:30");
}

TEST_F(ZujEntSync, AFailedTimestampFetch) {
  m_server.failing.insert(zuj_net_getEntOrgsTimestamp);
  login();
  initEvent(50);
  EXPECT_EQ(m_slot.logged("getEntOrgsTimestamp conmunication fail!"), 1u);
  EXPECT_TRUE(m_slot.postsOf(imsdk::logic_cmd_updatafinish).empty());
  EXPECT_TRUE(m_server.fetchedOrgs().empty());  // no timestamps known: nothing refreshed
  EXPECT_EQ(m_plugin.getEntID(), 50);

  // With timestamps from an earlier fetch the refresh works with those.
  m_server.failing.clear();
  initEvent(50);
  EXPECT_EQ(m_server.fetchedOrgs().size(), 4u);
  m_server.calls.clear();
  m_server.failing.insert(zuj_net_getEntOrgsTimestamp);
  m_server.stamps[2] = 25;  // not seen
  initEvent(50);
  EXPECT_TRUE(m_server.fetchedOrgs().empty());
  std::map<int64, int64> fresh;
  m_plugin.getNewOrgTimstamp(fresh);
  EXPECT_EQ(fresh[2], 20);
}

TEST_F(ZujEntSync, AServerCodeIsLoggedAndWhatCameIsStored) {
  m_server.codes[zuj_net_getEnterpriseListByUser] = 9;
  m_server.codes[zuj_net_getEntOrgsTimestamp] = 8;
  initEvent(50);
  EXPECT_EQ(m_slot.logged("getEnterpriseListByUser code = 9"), 1u);
  EXPECT_EQ(m_slot.logged("getEntOrgsTimestamp code = 8"), 1u);
  EXPECT_EQ(zujValue("select count(*) from im_enterprise"), "1");
  EXPECT_EQ(m_slot.postsOf(imsdk::logic_cmd_updatafinish).size(), 1u);
}

// The server names another enterprise than the one stored at login: the
// user moved there. The stored directory goes (tables and stamps, as when
// the user has none) and the new enterprise's is fetched whole.
TEST_F(ZujEntSync, AnotherEnterpriseReplacesTheStoredOne) {
  firstSession();
  restart();
  loginNext();
  ASSERT_EQ(plugin().getEntID(), 50);
  initEventNext(60);
  EXPECT_EQ(plugin().getEntID(), 60);
  std::vector<unsigned short> cmds = m_server.cmds();
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], zuj_net_getEnterpriseListByUser);
  EXPECT_EQ(cmds[1], zuj_net_getEntOrgsTimestamp);
  EXPECT_EQ(m_server.calls[1].enterpriseID, 60);
  // Fetched whole: the root first, then every organisation.
  EXPECT_EQ(m_server.fetchedOrgs(), (std::vector<int64>{0, 1, 2, 11}));
  for (const zujtest::directoryCall& c : m_server.calls) {
    if (c.cmd == zuj_net_getVisibleOrgUsers) {
      EXPECT_EQ(c.enterpriseID, 60);
    }
  }
}

// An organisation whose rows could not be stored keeps its old timestamp
// and is fetched again next time.
TEST_F(ZujEntSync, ATimestampIsRecordedOnlyForStoredRows) {
  login();
  ASSERT_TRUE(zujExec(
      "create table im_entuser(userID BIGINT NOT NULL PRIMARY KEY, enterpriseID BIGINT, orgID BIGINT, roleID BIGINT, enName VARCHAR(64), duty VARCHAR(64), enMail VARCHAR(64), enMobile VARCHAR(64), status TINYINT, orderNum BIGINT, newOrgID BIGINT, orgName VARCHAR(128),extend VARCHAR(128),accountName VARCHAR(128), enNamePy VARCHAR(255), backupOne BIGINT,backupTwo VARCHAR(256),backupThree VARCHAR(512))"));
  ASSERT_TRUE(zujExec(
      "create trigger refuse before insert on im_entuser when new.orgID = 2 begin select raise(abort, 'refused'); end"));
  initEvent(50);
  EXPECT_EQ(stamps(), "1:10,11:30");
  EXPECT_EQ(oldStamps().count(2), 0u);
  ASSERT_TRUE(zujExec("drop trigger refuse"));
  m_server.calls.clear();
  initEvent(50);
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{2});
  EXPECT_EQ(stamps(), "1:10,2:20,11:30");
}

TEST_F(ZujEntSync, TheEnterpriseListPush) {
  auto* empty = run<resp_getEnterpriseListByUser>(zuj_cmd_getEnterpriseListByUser, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->code, 0);
  EXPECT_TRUE(empty->vtEntpriseInfo.empty());
  m_slot.drain();
  firstSession();
  m_slot.drain();
  size_t calls = m_server.calls.size();
  auto* full = run<resp_getEnterpriseListByUser>(zuj_cmd_getEnterpriseListByUser, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->vtEntpriseInfo.size(), 1u);
  EXPECT_EQ(full->vtEntpriseInfo[0].fullName, "Acme");
  EXPECT_EQ(full->vtEntpriseInfo[0].updatedDate, 9);
  EXPECT_EQ(full->localID, 0);
  EXPECT_EQ(m_slot.postsOf(zuj_cmd_getEnterpriseListByUser)[0].len, full->getSize());
  EXPECT_EQ(m_server.calls.size(), calls);  // no server call
}

TEST_F(ZujEntSync, ALoginWithAnotherCodeReadsNothing) {
  firstSession();
  restart();
  resp_commonResult resp;
  resp.code = 1303;
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(&resp);
  msg.len = resp.getSize();
  plugin().onpreResponse(imsdk::logic_cmd_login, &msg, msg.size());
  EXPECT_EQ(plugin().getEntID(), 0);
  EXPECT_TRUE(oldStamps().empty());
}

TEST_F(ZujEntSync, WhiteListTimestamps) {
  struct caseRow {
    const char* what;
    const char* rows;
    int64 whiteListTS;
    bool dropped;
  } cases[] = {
      {"no host table", nullptr, 5, true},
      {"no white-list row", "", 5, true},
      {"the first name's value matches", "(7, 'a', 5), (7, 'b', 6)", 5, false},
      {"the first name's value differs", "(7, 'a', 4), (7, 'b', 5)", 5, true},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.what);
    hostExec("imuser.db", "drop table if exists im_gtimestamp");
    if (c.rows != nullptr) {
      hostExec(
          "imuser.db",
          "create table im_gtimestamp(_id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, stampName VARCHAR(64), timestamp BIGINT)");
      if (*c.rows != '\0')
        hostExec("imuser.db",
                 std::string("insert into im_gtimestamp(type, stampName, timestamp) values") +
                     c.rows);
    }
    reopen();
    ASSERT_TRUE(zujExec("create table if not exists im_org(orgID BIGINT)"));
    ASSERT_TRUE(zujExec("create table if not exists im_enterprise(enterpriseID BIGINT)"));
    EXPECT_TRUE(entLogic(&m_plugin).initWhiteListTS(c.whiteListTS));
    EXPECT_EQ(zujValue("select count(*) from sqlite_master where name = 'im_org'"),
              c.dropped ? "0" : "1");
    EXPECT_EQ(zujValue("select count(*) from sqlite_master where name = 'im_enterprise'"),
              "1");
  }
}
