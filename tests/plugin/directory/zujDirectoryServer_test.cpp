// The enterprise directory end to end: a client of the C interface loads
// the real libzujplugin.so from "sdkplugins/" beside this program and signs
// in against the local access server, whose post-login synchronisation
// hands the plug-in its enterprise; the plug-in then keeps the directory in
// its stores. The tests read those stores through the plug-in's commands as
// a host would (11014, 11015, 11016, 11024, 11025 and the local search),
// and the server's call log shows what was fetched. Every case runs its own
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "APService.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/SyncHelper.h"
#include "core/coreTestUtil.h"
#include "core/torvane.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/zujCmd.h"
#include "pluginHost.h"
#include "support/localServer.h"

namespace {

using namespace imsdk;
using namespace imsdkzuj;

const char kPassword[] = "secret";
// The seeded directory: enterprise kEnt, whose root holds the head office,
// which holds the laboratory. A user sits at the root itself, one in the
// head office, two in the laboratory.
const int64_t kEnt = 7001;
const int64_t kHead = 10;
const int64_t kLab = 11;
const int64_t kRootUser = 5004;
const int64_t kLi = 5003;
const int64_t kZhang = 5001;
const int64_t kOneil = 5002;

void seedDirectory(imtest::serviceData& d, int64_t member) {
  d.addEnterprise(kEnt, "Yoyodyne Propulsion");
  d.addOrganisation(kEnt, kHead, 0, "总部");
  d.addOrganisation(kEnt, kLab, kHead, "研发部");
  d.addEntUser(kEnt, 0, kRootUser, "Root User");
  d.addEntUser(kEnt, kHead, kLi, "Li Lei");
  d.addEntUser(kEnt, kLab, kZhang, "张三");
  d.addEntUser(kEnt, kLab, kOneil, "O'Neil");
  d.joinEnterprise(member, kEnt);
}

// The engine keeps the first root folder of the process: every case of
// the program uses that one.
using pluginhost::processRoot;
using pluginhost::removeTree;
using pluginhost::waitUntil;

// The plug-in's log line at the end of a directory refresh.
const char kRefreshed[] = "orgAndEntuser: directory refreshed";

// Time for work that must not happen to show itself.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

std::vector<int64_t> userIDs(const std::vector<st_entpriseUserInfo>& users) {
  std::vector<int64_t> ids;
  for (const st_entpriseUserInfo& u : users) ids.push_back(u.userID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int64_t> orgIDs(const std::vector<st_organizationInfo>& orgs) {
  std::vector<int64_t> ids;
  for (const st_organizationInfo& o : orgs) ids.push_back(o.orgID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// One case's world: a server seeded with the directory, its member's
// account (whose user folder starts empty) and a client of the C interface.
class directoryWorld {
 public:
  directoryWorld() {
    EXPECT_TRUE(server.start());
    me = server.addAccount("ent-member", kPassword, "Member");
    server.state().with([&](imtest::serviceData& d) { seedDirectory(d, me); });
    // Ids restart with every server; the root folder is the process's.
    removeTree(processRoot() + std::to_string(me));
    startClient();
  }
  ~directoryWorld() {
    stopClient();
    server.stop();
    clockOffset::reset();
  }
  directoryWorld(const directoryWorld&) = delete;
  directoryWorld& operator=(const directoryWorld&) = delete;

  // A fresh client (a new process of the host): the plug-in object starts
  // over and finds only what its database holds.
  void restartClient() {
    stopClient();
    startClient();
  }

  // Signs in; true when the login answered 0 and ended.
  bool login() {
    req_LoginParamBean req = loginRequest();
    req.user = "ent-member";
    req.pwd = kPassword;
    clockOffset::advance(1000);
    m_refreshedBefore = log.count(kRefreshed);
    resp_LoginResultBean resp;
    resp.code = 12345;
    if (sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp) <= 0 || resp.code != 0)
      return false;
    return loginEnded();
  }
  // Signs in with the member's stored ticket (command 5), synchronously or
  // through the callback; true when the answer (as 2, with localID 77) said
  // 0 and the login ended.
  bool ticketLogin(bool sync) {
    req_LoginParamBean req = loginRequest();
    req.localID = 77;
    req.usrid = me;
    clockOffset::advance(1000);
    m_refreshedBefore = log.count(kRefreshed);
    resp_LoginResultBean resp;
    resp.code = 12345;
    if (sendRequest(id, logic_cmd_loginAuto, &req, sizeof(req), sync ? &resp : nullptr) <= 0)
      return false;
    if (sync) return resp.code == 0 && resp.localID == 77 && loginEnded();
    std::vector<delivery> got;
    if (!waitUntil([&] {
          got = host.got();
          return std::any_of(got.begin(), got.end(),
                             [](const delivery& d) { return d.cmd == logic_cmd_login; });
        }))
      return false;
    for (const delivery& d : got)
      if (d.cmd == logic_cmd_login) return d.code == 0 && d.localID == 77 && loginEnded();
    return false;
  }
  void logout() {
    clockOffset::advance(1000);
    resp_commonResult resp;
    EXPECT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, &resp), 0);
  }

  // ---- what reached the host and the server ----
  // Deliveries of cmd to the host callback in this session.
  size_t delivered(unsigned short cmd) {
    std::vector<delivery> got = host.got();
    return std::count_if(got.begin() + std::min(m_hostBefore, got.size()), got.end(),
                         [&](const delivery& d) { return d.cmd == cmd; });
  }
  size_t calls(const std::string& name) { return server.log().count(name); }
  // The organisations asked for by the directory's fetches, in order.
  std::vector<int64_t> fetchedOrgs() {
    std::vector<int64_t> ids;
    for (const imtest::callRecord& c : server.log().calls("get_visible_org_users"))
      ids.push_back(c.args<com::yox::im::ap::APService_get_visible_org_users_args>().orgID);
    return ids;
  }

  // ---- the plug-in's commands, answered synchronously ----
  // (The plug-in's numbers have no minimum interval.)
  template <class Resp>
  Resp ask(unsigned short cmd, _sdkcmd_base* request, int size) {
    Resp resp;
    resp.code = 12345;
    EXPECT_GT(sendRequest(id, cmd, request, size, &resp), 0) << cmd;
    return resp;
  }
  std::vector<st_entpriseUserInfo> usersOf(int64_t orgID) {
    return qEnUS(0, orgID, "").vtEntUser;
  }
  st_entpriseUserInfo user(int64_t userID) { return first(qEnUS(1, userID, "")); }
  st_entpriseUserInfo userNamed(const std::string& name) { return first(qEnUS(2, 0, name)); }
  st_organizationInfo org(int64_t orgID) {
    req_getOrgInfo req;
    req.orgID = orgID;
    return ask<resp_getOrgInfo>(zuj_cmd_getOrgInfo, &req, sizeof(req)).orgInfo;
  }
  resp_getOrgUserAndChildNodes browse(int64_t orgID) {
    req_getVisibleOrgUsers req;
    req.enterpriseID = 99;  // the plug-in's own enterprise id counts
    req.orgID = orgID;
    return ask<resp_getOrgUserAndChildNodes>(zuj_cmd_getVisibleOrgUsers, &req, sizeof(req));
  }
  resp_queryEnterpriseUserlist query(const std::string& name, int pageNo, int pageSize) {
    req_queryEnterpriseUserlist req;
    req.enterpriseUserQueryInfo.username = name;
    req.enterpriseUserQueryInfo.pageNo = pageNo;
    req.enterpriseUserQueryInfo.pageSize = pageSize;
    return ask<resp_queryEnterpriseUserlist>(zuj_cmd_queryEnterpriseUserlist, &req,
                                             sizeof(req));
  }
  resp_getEnterpriseListByUser enterprises() {
    return ask<resp_getEnterpriseListByUser>(zuj_cmd_getEnterpriseListByUser, nullptr, 0);
  }
  resp_SearchResult search(int8 type, const std::string& key) {
    req_simpleSearch req;
    req.type = type;
    req.keyword = key;
    clockOffset::advance(1000);  // past the search's minimum interval
    return ask<resp_SearchResult>(logic_cmd_simpleSearch, &req, sizeof(req));
  }

  // The whole seeded directory is in the stores, and the refresh that
  // stored it has ended: each organisation's timestamp is stored after its
  // users, and until then a browse or a later session fetches it again.
  bool waitStored() {
    return waitUntil([&] {
      return log.count(kRefreshed) > m_refreshedBefore &&
             userIDs(usersOf(kLab)) == std::vector<int64_t>{kZhang, kOneil} &&
             userIDs(usersOf(kHead)) == std::vector<int64_t>{kLi} && org(kLab).orgID == kLab;
    });
  }
  // Signs in on an empty database and waits for the whole directory.
  bool firstSession() { return login() && waitStored(); }
  // Signs out, starts a new client (or keeps this one, as a host that
  // stays up does), clears the server's log and signs in.
  bool nextSession(bool newClient = true) {
    logout();
    if (newClient) restartClient();
    server.log().clear();
    m_hostBefore = host.got().size();
    return login();
  }
  // The same with a login by the stored ticket, after a session left
  // without a logout (a logout leaves no ticket to sign in with).
  bool nextTicketSession(bool sync) {
    restartClient();
    server.log().clear();
    m_hostBefore = host.got().size();
    return ticketLogin(sync);
  }

  imtest::localServer server;
  int64_t me = 0;
  int id = 0;
  KeepCallback host;
  CaptureLog log;

 private:
  resp_qEnUS qEnUS(int8 type, int64_t orgID, const std::string& name) {
    req_qEnUS req;
    req.type = type;
    req.orgID = orgID;
    req.enName = name;
    return ask<resp_qEnUS>(zuj_cmd_qEnUS, &req, sizeof(req));
  }
  static st_entpriseUserInfo first(const resp_qEnUS& resp) {
    EXPECT_EQ(resp.vtEntUser.size(), 1u);
    return resp.vtEntUser.empty() ? st_entpriseUserInfo() : resp.vtEntUser[0];
  }
  req_LoginParamBean loginRequest() {
    req_LoginParamBean req;
    req.localID = 1;
    req.device_type = 1;
    req.area = server.preLoginAddress();
    req.version = "1.0.0";
    req.mac = "02:00:00:00:00:01";
    req.device_info = "directory test";
    req.net_type = "wifi";
    req.local = "zh_CN";
    return req;
  }
  // The answer goes out before the login's last steps.
  bool loginEnded() {
    const size_t ended = ++m_logins;
    return waitUntil([&] { return log.count("cmd_login END") >= ended; });
  }
  void startClient() {
    id = initClient(processRoot().c_str(), &host);
    ASSERT_GT(id, 0);
    IClient* client = getClientMgr()->getClient(id);
    m_hostSink = client->getLogSink();
    client->setLogSink(&log);
    m_logins = log.count("cmd_login END");
  }
  void stopClient() {
    if (id == 0) return;
    getClientMgr()->getClient(id)->setLogSink(m_hostSink);  // the interface deletes its own
    uninitClient(id);
    id = 0;
  }

  IlogSink* m_hostSink = nullptr;
  size_t m_logins = 0;
  size_t m_hostBefore = 0;
  size_t m_refreshedBefore = 0;  // the plug-in's refreshes before this login
};

}  // namespace

// A first session on an empty database stores the enterprise, every
// organisation (with its pinyin) and every user of an organisation; the
// root's own users are shown, never stored. Afterwards the browser answers
// from the stores, and the local search finds names by pinyin and ids by
// their digits.
TEST(ZujDirectoryServer, FirstLoginStoresTheWholeDirectory) {
  directoryWorld w;
  ASSERT_TRUE(w.firstSession());
  EXPECT_EQ(w.calls("getEnterpriseListByUser"), 1u);
  EXPECT_EQ(w.calls("getEntOrgsTimestamp"), 1u);
  EXPECT_EQ(w.fetchedOrgs(), (std::vector<int64_t>{0, kHead, kLab}));
  EXPECT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_updatafinish) == 1; }));

  struct orgRow {
    int64_t id, parent;
    const char* name;
    const char* pinyin;
  };
  for (const orgRow& r : {orgRow{kHead, 0, "总部", "zb$$zongbu"},
                          orgRow{kLab, kHead, "研发部", "yfb$$yanfabu"}}) {
    SCOPED_TRACE(r.name);
    st_organizationInfo o = w.org(r.id);
    EXPECT_EQ(o.orgID, r.id);
    EXPECT_EQ(o.enterpriseID, kEnt);
    EXPECT_EQ(o.parentOrgID, r.parent);
    EXPECT_EQ(o.orgName, r.name);
    EXPECT_EQ(o.orgNamePinyin, r.pinyin);
  }
  struct userRow {
    int64_t id, org;
    const char* name;
    const char* orgName;
  };
  for (const userRow& r :
       {userRow{kLi, kHead, "Li Lei", "总部"}, userRow{kZhang, kLab, "张三", "研发部"},
        userRow{kOneil, kLab, "O'Neil", "研发部"}}) {
    SCOPED_TRACE(r.name);
    st_entpriseUserInfo u = w.user(r.id);
    EXPECT_EQ(u.enName, r.name);
    EXPECT_EQ(u.orgID, r.org);
    EXPECT_EQ(u.enterpriseID, kEnt);
    EXPECT_EQ(u.orgName, r.orgName);  // looked up in the stored organisations
    EXPECT_EQ(u.accountName, "acc" + std::to_string(r.id));
    EXPECT_EQ(w.userNamed(r.name).userID, r.id);
  }
  EXPECT_EQ(w.user(kZhang).enNamePy, "zs$$zhangsan");
  EXPECT_EQ(w.user(kRootUser).userID, 0);
  EXPECT_TRUE(w.usersOf(0).empty());

  resp_getEnterpriseListByUser ents = w.enterprises();
  EXPECT_EQ(ents.code, 0);
  ASSERT_EQ(ents.vtEntpriseInfo.size(), 1u);
  EXPECT_EQ(ents.vtEntpriseInfo[0].enterpriseID, kEnt);
  EXPECT_EQ(ents.vtEntpriseInfo[0].fullName, "Yoyodyne Propulsion");

  // Browsing: from the stores, the root without users.
  struct browseRow {
    int64_t org;
    std::vector<int64_t> orgs, users;
  };
  for (const browseRow& r : {browseRow{0, {kHead}, {}}, browseRow{kHead, {kLab}, {kLi}},
                             browseRow{kLab, {}, {kZhang, kOneil}}}) {
    SCOPED_TRACE(r.org);
    resp_getOrgUserAndChildNodes got = w.browse(r.org);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(orgIDs(got.vtOrgInfo), r.orgs);
    EXPECT_EQ(userIDs(got.vtEntUser), r.users);
  }
  EXPECT_EQ(w.fetchedOrgs().size(), 3u);

  // The server's user query, paged by the server, for the plug-in's
  // enterprise.
  resp_queryEnterpriseUserlist page = w.query("e", 2, 2);
  EXPECT_EQ(page.code, 0);
  EXPECT_EQ(page.enUserStruct.total, 3);
  EXPECT_EQ(page.enUserStruct.totalPage, 2);
  EXPECT_EQ(userIDs(page.enUserStruct.vtEnter), std::vector<int64_t>{kRootUser});
  std::vector<imtest::callRecord> queries = w.server.log().calls("query_enterprise_userlist");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0]
                .args<com::yox::im::ap::APService_query_enterprise_userlist_args>()
                .queryParam.entID,
            kEnt);

  // The local search of the directory (0x13) and of everything (0x10);
  // contacts only (0x11) leaves the directory out.
  struct searchRow {
    int type;
    const char* key;
    std::vector<int64_t> orgs, users;
  };
  const searchRow searches[] = {
      {0x13, "^zs", {}, {kZhang}},    {0x13, "^zhang", {}, {kZhang}},
      {0x13, "5003", {}, {kLi}},      {0x10, "^yf", {kLab}, {}},
      {0x13, "O'Neil", {}, {kOneil}}, {0x13, "1", {kHead, kLab}, {kZhang}},
      {0x11, "^zs", {}, {}},
  };
  for (const searchRow& r : searches) {
    SCOPED_TRACE(r.key);
    resp_SearchResult got = w.search(static_cast<int8>(r.type), r.key);
    std::vector<int64_t> orgs, users;
    for (const st_orGroupinfo& o : got.vtOrgroup) orgs.push_back(o.groupid);
    for (const st_orgUserinfo& u : got.vtorgUser) users.push_back(u.userid);
    std::sort(orgs.begin(), orgs.end());
    std::sort(users.begin(), users.end());
    EXPECT_EQ(orgs, r.orgs);
    EXPECT_EQ(users, r.users);
  }
}

// A later session (a new client, the stores of the first) compares the
// server's organisation stamps with the stored ones and fetches exactly
// the organisations that changed; an organisation's users are replaced by
// the server's.
TEST(ZujDirectoryServer, ALaterLoginFetchesOnlyChangedOrganisations) {
  const int64_t kSales = 12;
  struct row {
    const char* name;
    std::function<void(imtest::serviceData&)> change;
    std::vector<int64_t> fetched;
    std::map<int64_t, std::vector<int64_t>> users;  // organisation -> its users
  };
  const row rows[] = {
      {"unchanged",
       [](imtest::serviceData&) {},
       {},
       {{kHead, {kLi}}, {kLab, {kZhang, kOneil}}}},
      {"one joins the laboratory, one leaves it",
       [](imtest::serviceData& d) {
         d.addEntUser(kEnt, kLab, 5005, "赵六");
         d.findEnterprise(kEnt)->users.erase(kOneil);
       },
       {kLab},
       {{kHead, {kLi}}, {kLab, {kZhang, 5005}}}},
      {"a new organisation in the head office",
       [&](imtest::serviceData& d) {
         d.addOrganisation(kEnt, kSales, kHead, "Sales");
         d.addEntUser(kEnt, kSales, 5006, "Wang Fang");
       },
       {kHead, kSales},
       {{kHead, {kLi}}, {kLab, {kZhang, kOneil}}, {kSales, {5006}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    directoryWorld w;
    ASSERT_TRUE(w.firstSession());
    w.server.state().with(r.change);
    ASSERT_TRUE(w.nextSession());
    ASSERT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_updatafinish) == 1; }));
    EXPECT_TRUE(waitUntil([&] {
      for (const auto& org : r.users)
        if (userIDs(w.usersOf(org.first)) != org.second) return false;
      return true;
    }));
    settle();
    EXPECT_EQ(w.fetchedOrgs(), r.fetched);
    EXPECT_EQ(w.calls("getEnterpriseListByUser"), 0u);  // the enterprise is stored
    EXPECT_EQ(w.calls("getEntOrgsTimestamp"), 1u);
    for (const auto& org : r.users) EXPECT_EQ(w.org(org.first).orgID, org.first);
    // An unchanged organisation is browsed from the stores.
    EXPECT_EQ(userIDs(w.browse(kLab).vtEntUser), r.users.at(kLab));
    EXPECT_EQ(w.fetchedOrgs(), r.fetched);
  }
}

// A session whose user belongs to no enterprise (enterprise id 0) drops
// the directory: the stores answer empty, the browser and the user query
// answer code 0 with nothing, and nothing is asked of the server.
TEST(ZujDirectoryServer, NoEnterpriseDropsTheDirectory) {
  directoryWorld w;
  ASSERT_TRUE(w.firstSession());
  w.server.state().with(
      [&](imtest::serviceData& d) { d.findAccount(w.me)->enterpriseStamps.clear(); });
  ASSERT_TRUE(w.nextSession());
  ASSERT_TRUE(waitUntil([&] { return w.usersOf(kLab).empty(); }));
  EXPECT_EQ(w.org(kLab).orgID, 0);
  EXPECT_EQ(w.user(kZhang).userID, 0);
  EXPECT_TRUE(w.enterprises().vtEntpriseInfo.empty());
  resp_getOrgUserAndChildNodes browsed = w.browse(0);
  EXPECT_EQ(browsed.code, 0);
  EXPECT_TRUE(browsed.vtOrgInfo.empty());
  EXPECT_TRUE(browsed.vtEntUser.empty());
  resp_queryEnterpriseUserlist queried = w.query("e", 1, 10);
  EXPECT_EQ(queried.code, 0);
  EXPECT_TRUE(queried.enUserStruct.vtEnter.empty());
  EXPECT_TRUE(w.search(0x13, "^zs").vtorgUser.empty());
  settle();
  EXPECT_EQ(w.calls("getEntOrgsTimestamp"), 0u);
  EXPECT_EQ(w.calls("get_visible_org_users"), 0u);
  EXPECT_EQ(w.calls("query_enterprise_userlist"), 0u);
  EXPECT_EQ(w.delivered(logic_cmd_updatafinish), 0u);
}

// A timestamp fetch that fails leaves the stored directory as it was and
// fetches no organisation, also when the server changed one meanwhile. A
// failed call posts no update event; an answer with an error code counts
// as an (empty) answer and does.
TEST(ZujDirectoryServer, AFailedTimestampFetchKeepsTheStoredDirectory) {
  struct row {
    const char* name;
    imtest::callRule rule;
    size_t updates;
  };
  imtest::callRule dropped;
  dropped.fault = imtest::callFault::drop;
  imtest::callRule refused;
  refused.code = 1401;
  const row rows[] = {{"connection dropped", dropped, 0}, {"error code", refused, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    directoryWorld w;
    ASSERT_TRUE(w.firstSession());
    w.server.state().with(
        [](imtest::serviceData& d) { d.addEntUser(kEnt, kLab, 5005, "赵六"); });
    w.server.script().set("getEntOrgsTimestamp", r.rule);
    ASSERT_TRUE(w.nextSession());
    ASSERT_TRUE(w.server.log().waitFor("getEntOrgsTimestamp", 1, 10000));
    if (r.updates > 0) {
      EXPECT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_updatafinish) == r.updates; }));
    }
    settle();
    EXPECT_EQ(w.delivered(logic_cmd_updatafinish), r.updates);
    EXPECT_TRUE(w.fetchedOrgs().empty());
    EXPECT_EQ(userIDs(w.usersOf(kLab)), (std::vector<int64_t>{kZhang, kOneil}));
    EXPECT_EQ(userIDs(w.usersOf(kHead)), std::vector<int64_t>{kLi});
    EXPECT_EQ(w.org(kLab).orgName, "研发部");
    EXPECT_EQ(w.enterprises().vtEntpriseInfo.size(), 1u);
  }
}

// A changed organisation whose fetch fails keeps the users stored for it
// (and its old stamp): the next session fetches it again and only then
// replaces them.
TEST(ZujDirectoryServer, AFailedOrganisationFetchKeepsItsStoredUsers) {
  struct row {
    const char* name;
    imtest::callRule rule;
  };
  imtest::callRule dropped;
  dropped.fault = imtest::callFault::drop;
  imtest::callRule refused;
  refused.code = 1401;
  const row rows[] = {{"connection dropped", dropped}, {"error code", refused}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    directoryWorld w;
    ASSERT_TRUE(w.firstSession());
    w.server.state().with(
        [](imtest::serviceData& d) { d.addEntUser(kEnt, kLab, 5005, "赵六"); });
    w.server.script().set("get_visible_org_users", r.rule);
    ASSERT_TRUE(w.nextSession());
    ASSERT_TRUE(w.server.log().waitFor("get_visible_org_users", 1, 10000));
    settle();
    EXPECT_EQ(w.fetchedOrgs().front(), kLab);
    EXPECT_EQ(userIDs(w.usersOf(kLab)), (std::vector<int64_t>{kZhang, kOneil}));

    w.server.script().clearAll();
    ASSERT_TRUE(w.nextSession());
    EXPECT_TRUE(waitUntil([&] {
      return userIDs(w.usersOf(kLab)) == std::vector<int64_t>{kZhang, kOneil, 5005};
    }));
    EXPECT_EQ(w.fetchedOrgs(), std::vector<int64_t>{kLab});
  }
}

// Browsing a changed organisation fetches it and records its new stamp, so
// no later refresh fetches it again: the fetched users replace the stored
// ones there too, and a user who left is gone.
TEST(ZujDirectoryServer, ABrowsedChangedOrganisationReplacesItsUsers) {
  directoryWorld w;
  ASSERT_TRUE(w.firstSession());
  w.server.state().with([](imtest::serviceData& d) {
    d.findEnterprise(kEnt)->users.erase(kOneil);
    d.addEntUser(kEnt, kLab, 5005, "赵六");
  });
  w.server.script().fault("get_visible_org_users", imtest::callFault::drop, 1);
  ASSERT_TRUE(w.nextSession());
  ASSERT_TRUE(w.server.log().waitFor("get_visible_org_users", 1, 10000));
  settle();
  const std::vector<int64_t> now{kZhang, 5005};
  EXPECT_EQ(userIDs(w.browse(kLab).vtEntUser), now);
  EXPECT_EQ(w.fetchedOrgs(), (std::vector<int64_t>{kLab, kLab}));
  EXPECT_EQ(userIDs(w.usersOf(kLab)), now);
  EXPECT_EQ(w.user(kOneil).userID, 0);

  ASSERT_TRUE(w.nextSession());
  ASSERT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_updatafinish) == 1; }));
  settle();
  EXPECT_TRUE(w.fetchedOrgs().empty());
  EXPECT_EQ(userIDs(w.usersOf(kLab)), now);
}

// A host that stays up while its user leaves the enterprise and joins it
// again: the directory dropped on leaving is fetched whole again.
TEST(ZujDirectoryServer, RejoiningTheEnterpriseBringsTheDirectoryBack) {
  directoryWorld w;
  ASSERT_TRUE(w.firstSession());
  w.server.state().with(
      [&](imtest::serviceData& d) { d.findAccount(w.me)->enterpriseStamps.clear(); });
  ASSERT_TRUE(w.nextSession(false));
  ASSERT_TRUE(waitUntil([&] { return w.usersOf(kLab).empty(); }));

  w.server.state().with([&](imtest::serviceData& d) { d.joinEnterprise(w.me, kEnt); });
  ASSERT_TRUE(w.nextSession(false));
  EXPECT_TRUE(w.waitStored());
  EXPECT_EQ(w.fetchedOrgs(), (std::vector<int64_t>{0, kHead, kLab}));
  EXPECT_EQ(w.enterprises().vtEntpriseInfo.size(), 1u);
  EXPECT_EQ(orgIDs(w.browse(0).vtOrgInfo), std::vector<int64_t>{kHead});
}

// A login with the stored ticket (5) is a user login and is answered as
// one (2), to a synchronous caller and through the callback alike; the
// plug-in's login hook sees it and takes the stored directory, so the next
// refresh fetches nothing that did not change.
TEST(ZujDirectoryServer, ATicketLoginIsAnsweredAsALoginAndTakesTheStoredDirectory) {
  for (bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synchronous" : "through the callback");
    directoryWorld w;
    ASSERT_TRUE(w.firstSession());
    ASSERT_TRUE(w.nextTicketSession(sync));
    ASSERT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_updatafinish) == 1; }));
    // The callback's answer may still be on its way when the sync ends.
    if (!sync) {
      ASSERT_TRUE(waitUntil([&] { return w.delivered(logic_cmd_login) >= 1; }));
    }
    settle();
    EXPECT_EQ(w.delivered(logic_cmd_loginAuto), 0u);
    EXPECT_EQ(w.delivered(logic_cmd_login), sync ? 0u : 1u);
    EXPECT_EQ(w.calls("getEnterpriseListByUser"), 0u);  // the enterprise is stored
    EXPECT_TRUE(w.fetchedOrgs().empty());
    EXPECT_EQ(userIDs(w.usersOf(kLab)), (std::vector<int64_t>{kZhang, kOneil}));
  }
}

// A task sent synchronously (11000) is answered as the host's send (19),
// which is what the caller's wait is registered under.
TEST(ZujDirectoryServer, ASynchronousTaskSendIsAnsweredAsTheSend) {
  directoryWorld w;
  int64_t peer = w.server.addAccount("task-peer", kPassword, "Peer");
  ASSERT_TRUE(w.login());
  // Long enough for any loaded machine, short enough that a wait under
  // the wrong number fails the test rather than its time limit.
  const int before = SyncHelper::instance()->getTimeoutMs();
  SyncHelper::instance()->setTimeoutMs(20000);
  req_sendMessage req;
  req.localID = 4401;
  req.targetID = peer;
  req.messageType = 17;
  req.message = "finish the report";
  req.msgProperties = "{\"isTask\":1,\"timeTask\":0}";
  resp_sendMessage resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(w.id, zuj_cmd_sendTaskMsg, &req, sizeof(req), &resp), 0);
  SyncHelper::instance()->setTimeoutMs(before);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 4401);
  EXPECT_NE(resp.messageID, 0);
  EXPECT_EQ(w.calls("sendMessage"), 1u);
  // The answer went to the caller, not to the callback.
  EXPECT_EQ(w.delivered(logic_cmd_sendMessage), 0u);
}

// A user who moves to another enterprise gets that enterprise's directory:
// the one held is dropped as when the user has none, and the new one is
// fetched whole.
TEST(ZujDirectoryServer, MovingToAnotherEnterpriseReplacesTheDirectory) {
  const int64_t kOtherEnt = 7002;
  const int64_t kSales = 20;
  const int64_t kWang = 5100;
  directoryWorld w;
  ASSERT_TRUE(w.firstSession());
  w.server.state().with([&](imtest::serviceData& d) {
    d.findAccount(w.me)->enterpriseStamps.clear();
    d.addEnterprise(kOtherEnt, "Initech");
    d.addOrganisation(kOtherEnt, kSales, 0, "Sales");
    d.addEntUser(kOtherEnt, kSales, kWang, "Wang Fang");
    d.joinEnterprise(w.me, kOtherEnt);
  });
  ASSERT_TRUE(w.nextSession());
  EXPECT_TRUE(
      waitUntil([&] { return userIDs(w.usersOf(kSales)) == std::vector<int64_t>{kWang}; }));
  EXPECT_EQ(w.fetchedOrgs(), (std::vector<int64_t>{0, kSales}));
  EXPECT_TRUE(w.usersOf(kLab).empty());
  EXPECT_EQ(w.org(kLab).orgID, 0);
  resp_getEnterpriseListByUser ents = w.enterprises();
  ASSERT_EQ(ents.vtEntpriseInfo.size(), 1u);
  EXPECT_EQ(ents.vtEntpriseInfo[0].enterpriseID, kOtherEnt);
  EXPECT_EQ(orgIDs(w.browse(0).vtOrgInfo), std::vector<int64_t>{kSales});
}

// A notes command (11020) while the directory refresh waits for a server
// answer that is held: the refresh holds the plug-in's files lock only
// around its stores, so the command is answered while the answer is still
// held, in its own time rather than the server's; the refresh ends once
// the answer goes.
TEST(ZujDirectoryServer, ANotesCommandIsAnsweredWhileTheRefreshWaitsForTheServer) {
  directoryWorld w;
  w.server.script().hold("get_visible_org_users", imtest::callRule());
  ASSERT_TRUE(w.login());
  ASSERT_TRUE(w.server.log().waitFor("get_visible_org_users", 1, 10000));
  std::future<resp_getNotes> notes = std::async(std::launch::async, [&w] {
    req_getNotes req;
    req.noteOffset = 20;
    return w.ask<resp_getNotes>(zuj_cmd_getNotes, &req, sizeof(req));
  });
  // A hang check far above the command's own time; the answer is held
  // for as long as the test keeps it.
  const bool answered = notes.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  w.server.script().letGo();
  ASSERT_TRUE(answered);
  EXPECT_EQ(notes.get().code, 0);
  EXPECT_TRUE(w.waitStored());
}
