// entLogic: the enterprise directory's synchronisation and queries.
#include "plugin/entLogic.h"

#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "dbMgr/DbTranscationHelper.h"
#include "plugin/dbEntUser.h"
#include "plugin/dbEnterprise.h"
#include "plugin/dbOrg.h"
#include "plugin/dbOrgtimstamp.h"
#include "plugin/dbSdk.h"
#include "plugin/entWire.h"
#include "plugin/zujCmd.h"
#include "plugin/zujDbScope.h"
#include "plugin/zujServerParams.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::DbTranscationHelper;
using imsdk::enlog_err;
using imsdk::enlog_trace;
using imsdk::enlog_warn;
using imsdk::tools;

namespace {

// Keeps a local copy of the enterprise directory in step with the server and answers queries and
// searches from it. init starts a refresh: it settles the enterprise id, gets the server's
// timestamp per organisation, and fetches those whose timestamp differs from the stored one. The
// new and old timestamps live in the plug-in object, where mustFetch reads them for refreshes and
// queries alike. Server calls run without the files lock; after each one the refresh takes the
// lock and checks that its session still holds before it writes.
const char kTag[] = "ent";
// The root of the organisation tree.
const int64 kRootOrg = 0;
// Kind of the host's white-list timestamps in im_gtimestamp.
const int kWhiteListStamps = 7;

// Where an organisation comes from: the server when no timestamps are held, a comparison when the
// server's are known, and the local tables when only stored ones are.
enum sourceMode { mode_server, mode_compare, mode_local };

// Local search of everything (0) or of the enterprise directory (3).
bool isDirectorySearch(int8 type) {
  // Made unsigned first, so that a negative int8 does not spread its sign into the high half. 0x10
  // and 0x13 pass; 0x11 and 0x03 do not.
  int t = static_cast<uint8_t>(type);
  return (t >> 4) == 1 && ((t & 0x0f) == 0 || (t & 0x0f) == 3);
}

// Computed before the rows are stored, so a later search can match the pinyin without converting
// each name again.
void addPinyin(std::vector<st_organizationInfo>& orgs) {
  for (st_organizationInfo& o : orgs) o.orgNamePinyin = tools::getPinYin(o.orgName.c_str());
}

void addPinyin(std::vector<st_entpriseUserInfo>& users) {
  for (st_entpriseUserInfo& u : users) u.enNamePy = tools::getPinYin(u.enName.c_str());
}

// The first test that succeeds: name pattern, then the id's digits for a
// numeric key or the pinyin for any other.
bool matches(const std::string& key, bool numeric, const std::string& name, int64 id,
             const std::string& pinyin) {
  if (tools::matchStr(key.c_str(), name.c_str())) return true;
  // A numeric key ends here, so it is not compared with the pinyin.
  if (numeric) return tools::matchStr(key.c_str(), tools::int64_To_Str(id).c_str()) != 0;
  std::string query = key;
  return tools::matchByPinyin(query, pinyin);
}

}  // namespace

// Session 0 means that no refresh has begun; syncStopped then reports nothing to stop.
entLogic::entLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)), m_session(0) {}

// The refresh asks this while holding the files lock and writes under that same lock, so the
// answer still holds during the write. Asked without it, the files could change in between.
bool entLogic::syncStopped() {
  if (m_session == 0 || m_plugin->filesSession() == m_session) return false;
  logStopped();
  return true;
}

void entLogic::logStopped() {
  m_plugin->logAs(kTag, enlog_warn, "orgAndEntuser: the user's files closed, refresh stopped");
}

// May wait for the network, so the callers here hold neither the files lock nor a database scope.
// False means that there was no slot or the call failed; a refusal by the server shows in the
// result's code instead.
bool entLogic::callServer(unsigned short netCmd, void* param, void* result) {
  imsdk::lockLedger::waiting("the plug-in's server call");
  IPluginSlot* slot = m_plugin->getPlugInSlot();
  return slot != nullptr && slot->sendToServer(netCmd, param, result);
}

// ---- synchronisation ------------------------------------------------------------

bool entLogic::initEntIDandOrgTmp() {
  // Works from the database alone. The values are collected inside the scope and handed to the
  // plug-in after it has closed.
  std::vector<st_entpriseInfo> ents;
  std::map<int64, int64> stamps;
  {
    zujDbScope scope(m_plugin->zujDb());
    if (dbEnterprise(scope.db()).getDbAllEnterprise(ents) != 0) {
      m_plugin->logAs(kTag, enlog_warn, "get ent failed");
      return false;
    }
    // An empty table counts as success and leaves the plug-in's id and timestamps untouched.
    if (ents.empty()) {
      m_plugin->logAs(kTag, enlog_trace, "orgAndEntuser: entID from DB is NULL");
      return true;
    }
    // The first enterprise stands for the user's; further rows are not used.
    dbOrgtimstamp(scope.db()).getDbOrgstimstamp(ents[0].enterpriseID, stamps);
  }
  m_plugin->setEntID(ents[0].enterpriseID);
  m_plugin->setOldOrgTmp(stamps);
  return true;
}

// A non-zero entID refreshes the directory. Zero means that the user has no enterprise, so the
// stored directory is dropped.
void entLogic::init(int64 whiteListTS, int64 entID) {
  m_plugin->logAs(kTag, enlog_trace,
                  "orgAndEntuser: from server entID = %lld, whiteListTS = %lld",
                  static_cast<long long>(entID), static_cast<long long>(whiteListTS));
  // Taken once at the start; the later steps compare against it to notice that the user's files
  // were closed or changed.
  m_session = m_plugin->filesSession();
  if (m_session == 0) {
    // Nobody's files are open: the session it was made for has ended.
    logStopped();
    return;
  }
  if (entID != 0) {
    // Has to run before the fetch, which works on the new timestamps set here.
    initEntIDandOrgTmp(entID);
    getAllOrgsAndUsersBefore();
    // Every fetched organisation is stored with its timestamp by now.
    m_plugin->logAs(kTag, enlog_trace, "orgAndEntuser: directory refreshed");
    return;
  }
  imsdk::CLockHelper files(&m_plugin->filesLock(), true);
  if (syncStopped()) return;
  // With -1, queries answer with an empty success; 0 would make them report an update still
  // running.
  m_plugin->setEntID(-1);
  dropDirectory();
}

// Tables and timestamps have to go together: with the timestamps left, organisations would look up
// to date although their rows are gone.
void entLogic::dropDirectory() {
  dropAllEntTable(true);
  // The timestamps described the dropped tables: a later directory of this
  // plug-in object starts from nothing.
  m_plugin->forgetOrgTimstamps();
}

// Runs in locked stretches with the server calls between them, and repeats the session test at the
// start of each stretch. False means that the session ended or the timestamps could not be
// fetched.
bool entLogic::initEntIDandOrgTmp(int64 entID) {
  bool listNeeded = false;
  {
    imsdk::CLockHelper files(&m_plugin->filesLock(), true);
    if (syncStopped()) return false;
    // 0 is an id not set yet and -1 a user without an enterprise; other values name the enterprise
    // whose rows are stored.
    int64 held = m_plugin->getEntID();
    // The user moved to another enterprise: the directory held is not the
    // user's any more; it goes as when the user has none, and the new one
    // is fetched whole.
    if (held != 0 && held != -1 && held != entID) {
      m_plugin->logAs(kTag, enlog_trace, "orgAndEntuser: enterprise %lld replaces %lld",
                      static_cast<long long>(entID), static_cast<long long>(held));
      dropDirectory();
      // Makes the test below treat the new enterprise like a first one, so its id is set and its
      // list fetched.
      held = 0;
    }
    // Not set yet, or no enterprise any more (-1: the user joined one since).
    listNeeded = held == 0 || held == -1;
    if (listNeeded) m_plugin->setEntID(entID);
  }
  if (listNeeded) {
    std::vector<st_entpriseInfo> ents;
    // The outcome is not tested: the refresh goes on to the timestamps with whatever list came
    // back.
    getEnterpriseListByUser(ents);
    imsdk::CLockHelper files(&m_plugin->filesLock(), true);
    if (syncStopped()) return false;
    zujDbScope scope(m_plugin->zujDb());
    dbEnterprise(scope.db()).setDbEnterprise(ents);
  }
  std::map<int64, int64> stamps;
  // Leaving here keeps the earlier new timestamps and posts no finish event.
  if (!getEntOrgsTimestamp(entID, stamps)) return false;
  {
    imsdk::CLockHelper files(&m_plugin->filesLock(), true);
    if (syncStopped()) return false;
    m_plugin->logAs(kTag, enlog_trace, "orgAndEntuser: newOrgSize = %d",
                    static_cast<int>(stamps.size()));
    // From here on mustFetch compares timestamps instead of relying on the stored ones alone.
    m_plugin->setNewOrgTmp(stamps);
  }
  // Posted once the block above has released the files lock, so the host is not called with it
  // held.
  postUpdateFinish();
  return true;
}

// The host's record of event 123, posted as it comes.
void entLogic::postUpdateFinish() {
  imsdk::lockLedger::waiting("the plug-in's post to the host");
  IPluginSlot* slot = m_plugin->getPlugInSlot();
  void* record = slot->getCommonCmdData(imsdk::logic_cmd_updatafinish, false);
  if (record == nullptr) return;
  innerMsg msg;
  msg.pData = record;
  msg.len = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record))->getSize();
  // A result of 0 leaves the record with this method, which frees it; after another result it must
  // not be touched here.
  if (slot->sendtoReponse(imsdk::logic_cmd_updatafinish, &msg, msg.size(), false) == 0)
    slot->freeCommonCmdata(imsdk::logic_cmd_updatafinish, record, false);
}

// True means that the call went through, even with a non-zero code, which is just logged. The
// beans are appended to list.
bool entLogic::getEnterpriseListByUser(std::vector<st_entpriseInfo>& list) {
  com::yox::im::ap::SessionTicket st = sessionTicketOf(m_plugin->getPlugInSlot());
  com::yox::im::ap::GetEnterpriseResult result;
  if (!callServer(zuj_net_getEnterpriseListByUser, &st, &result)) {
    m_plugin->logAs(kTag, enlog_trace, "getEnterpriseListByUser conmunication fail!");
    return false;
  }
  for (const auto& bean : result.ents) list.push_back(enterpriseOf(bean));
  if (result.code != 0)
    m_plugin->logAs(kTag, enlog_trace, "getEnterpriseListByUser code = %ld",
                    static_cast<long>(result.code));
  return true;
}

bool entLogic::getEntOrgsTimestamp(int64 entID, std::map<int64, int64>& stamps) {
  st_zujEntParam param;
  param.st = sessionTicketOf(m_plugin->getPlugInSlot());
  param.enterpriseID = entID;
  com::yox::im::ap::CommonMapResult result;
  if (!callServer(zuj_net_getEntOrgsTimestamp, &param, &result)) {
    m_plugin->logAs(kTag, enlog_trace, "getEntOrgsTimestamp conmunication fail!");
    return false;
  }
  // Replaced rather than merged, so an organisation that the server no longer names disappears.
  stamps.clear();
  stamps.insert(result.map_i64_i64.begin(), result.map_i64_i64.end());
  if (result.code != 0)
    m_plugin->logAs(kTag, enlog_trace, "getEntOrgsTimestamp code = %ld",
                    static_cast<long>(result.code));
  return true;
}

// Gives 0 for an unknown organisation, while getOldOrgTs gives -1. One that is missing on both
// sides thus compares as different and is fetched.
int64 entLogic::getNewOrgTs(int64 orgID) {
  std::map<int64, int64> stamps;
  m_plugin->getNewOrgTimstamp(stamps);
  if (stamps.empty()) {
    m_plugin->logAs(kTag, enlog_err, "org ts is null");
    return 0;
  }
  auto it = stamps.find(orgID);
  if (it == stamps.end()) {
    m_plugin->logAs(kTag, enlog_err, "org can not find");
    return 0;
  }
  return it->second;
}

int64 entLogic::getOldOrgTs(int64 orgID) {
  // Works on a copy of the plug-in's map, as getNewOrgTs does.
  std::map<int64, int64> stamps;
  m_plugin->getOldOrgTimstamp(stamps);
  auto it = stamps.find(orgID);
  return it == stamps.end() ? -1 : it->second;
}

int entLogic::compareNewAndOld(int64, int64 orgID) {
  // A difference in either direction counts, so a timestamp that went back also causes a fetch.
  return getOldOrgTs(orgID) != getNewOrgTs(orgID) ? 1 : 0;
}

// Stores the timestamps under one enterprise; an empty map leads to an empty batch.
bool entLogic::setDbOrgTS(int64 entID, const std::map<int64, int64>& stamps) {
  std::vector<st_orgtimstampBean> rows;
  for (const auto& stamp : stamps)
    rows.push_back(st_orgtimstampBean{entID, stamp.first, stamp.second});
  zujDbScope scope(m_plugin->zujDb());
  return dbOrgtimstamp(scope.db()).setDbOrgtimstamp(rows) == 0;
}

// Chooses the organisations to fetch. With new {0:9, 5:3, 6:8} and old {5:3, 6:7}, the root is
// removed, 5 is unchanged, and 6 alone is fetched. False means that there were no new timestamps
// or the session ended.
bool entLogic::getAllOrgsAndUsersBefore() {
  std::map<int64, int64> fresh, old;
  m_plugin->getNewOrgTimstamp(fresh);
  if (fresh.empty()) return false;
  m_plugin->getOldOrgTimstamp(old);
  // Without old timestamps nothing is known to be stored, so the whole directory is fetched.
  bool full = old.empty();
  if (full) {
    // Adds the root in case the server did not list it. The value does not matter, as the fetch
    // loop uses just the keys.
    fresh[kRootOrg] = 0;
  } else {
    fresh.erase(kRootOrg);
    for (auto it = fresh.begin(); it != fresh.end();) {
      auto known = old.find(it->first);
      // erase returns the following entry, so the loop must not advance again after removing one.
      it = known != old.end() && known->second == it->second ? fresh.erase(it) : std::next(it);
    }
  }
  // A fetched organisation's users replace its stored ones (storeFetched);
  // a failed fetch leaves them.
  for (const auto& stamp : fresh)
    if (!refreshOrg(stamp.first)) return false;
  return true;
}

// False stops the whole refresh and is kept for an ended session. An organisation that needs no
// fetch or could not be fetched gives true, so the remaining ones still get their turn.
bool entLogic::refreshOrg(int64 orgID) {
  int64 entID = 0;
  {
    imsdk::CLockHelper files(&m_plugin->filesLock(), true);
    if (syncStopped()) return false;
    entID = m_plugin->getEntID();
    // Decided again for each organisation, since a query may have fetched and stored it in the
    // meantime.
    if (entID == 0 || entID == -1 || !mustFetch(entID, orgID)) return true;
  }
  resp_getOrgUserAndChildNodes response;
  // Runs without the files lock, which was released at the end of the block above.
  if (!getVisibleOrgUsers(entID, orgID, &response)) return true;
  // Stored only while the files the refresh began in are still open.
  imsdk::CLockHelper files(&m_plugin->filesLock(), true);
  // The files may have been closed during the server call; storing now could put one user's
  // directory into another's file.
  if (syncStopped()) return false;
  storeOrg(entID, orgID, &response);
  return true;
}

// withEnterprise false keeps the enterprise row, so the id can still be read from the database
// while the directory is rebuilt. The timestamps held in memory are not touched.
void entLogic::dropAllEntTable(bool withEnterprise) {
  zujDbScope scope(m_plugin->zujDb());
  if (withEnterprise) dbEnterprise(scope.db()).drop();
  dbEntUser(scope.db()).drop();
  dbOrg(scope.db()).drop();
  dbOrgtimstamp(scope.db()).drop();
}

bool entLogic::sendEntstoUI() {
  auto* response = static_cast<resp_getEnterpriseListByUser*>(static_cast<_sdkcmd_base*>(
      m_plugin->getZujCmdData(zuj_cmd_getEnterpriseListByUser, false)));
  // Without a record there is nothing to post, which is not treated as a failure.
  if (response == nullptr) return true;
  {
    zujDbScope scope(m_plugin->zujDb());
    dbEnterprise(scope.db()).getDbAllEnterprise(response->vtEntpriseInfo);
  }
  // The response reports success even with an empty list, as the result of the read is not used.
  response->code = 0;
  m_plugin->postResponse(zuj_cmd_getEnterpriseListByUser, response);
  return true;
}

// A changed white list can change which organisations the user sees, so the stored directory is
// dropped unless the host's timestamp equals the given one.
bool entLogic::initWhiteListTS(int64 whiteListTS) {
  std::map<std::string, int64> stamps;
  {
    zujDbScope scope(m_plugin->imuserDb());
    dbSdk host(scope.db());
    if (host.isExistTable("im_gtimestamp")) host.getTimestamps(kWhiteListStamps, stamps);
  }
  // The map is ordered by name, and its first entry is the one compared. No entry, or no
  // im_gtimestamp table, also drops the directory.
  if (stamps.empty() || stamps.begin()->second != whiteListTS) dropAllEntTable(false);
  return true;
}

// ---- queries ----------------------------------------------------------------------

bool entLogic::ent_getVisibleOrgUsers(req_getVisibleOrgUsers* request,
                                      resp_getOrgUserAndChildNodes* response) {
  // The id held by the plug-in replaces the one in the request, so the caller cannot ask for
  // another enterprise.
  int64 entID = m_plugin->getEntID();
  request->enterpriseID = entID;
  // No enterprise is a valid state: the answer is an empty success.
  if (entID == -1) {
    m_plugin->logAs(kTag, enlog_trace, "do not have entID");
    response->code = 0;
    return true;
  }
  // The id is not known yet, so the caller gets an error code instead of an empty list that would
  // look final.
  if (entID == 0) {
    m_plugin->logAs(kTag, enlog_trace, "uapdata has not be finished");
    response->code = imsdk::err_sdk_srvUpdate;
    return false;
  }
  int64 orgID = request->orgID;
  // An up-to-date organisation is answered from the tables without a server call.
  if (!mustFetch(entID, orgID)) {
    zujDbScope scope(m_plugin->zujDb());
    dbOrg(scope.db()).getDbSonOrg(orgID, response->vtOrgInfo);
    // The root's users are never read locally.
    if (orgID != kRootOrg) dbEntUser(scope.db()).getDbSonEntUser(orgID, response->vtEntUser);
    response->code = 0;
    return true;
  }
  // True although the fetch failed: the failure is in response->code, which the callee has set.
  if (!getVisibleOrgUsers(entID, orgID, response)) return true;
  storeOrg(entID, orgID, response);
  return true;
}

// With new timestamps held, the organisation's two timestamps decide. With only old ones the
// tables are used, and with neither the server is asked.
bool entLogic::mustFetch(int64 entID, int64 orgID) {
  std::map<int64, int64> stamps;
  m_plugin->getNewOrgTimstamp(stamps);
  sourceMode mode = mode_compare;
  if (stamps.empty()) {
    m_plugin->getOldOrgTimstamp(stamps);
    mode = stamps.empty() ? mode_server : mode_local;
    m_plugin->logAs(kTag, enlog_trace,
                    mode == mode_server ? "get org from net" : "get org from DB");
  }
  bool rootStored = false;
  {
    zujDbScope scope(m_plugin->zujDb());
    dbEntUser users(scope.db());  // both tables exist from here on
    rootStored = dbOrg(scope.db()).isExistRootOrg();
  }
  // The root gets no stored timestamp, so in compare mode the presence of its row decides instead.
  if (orgID == kRootOrg) return mode == mode_server || (mode == mode_compare && !rootStored);
  return mode == mode_server || (mode == mode_compare && compareNewAndOld(entID, orgID) == 1);
}

// For the root the method returns before a timestamp is written, which is why mustFetch does not
// compare one for it.
void entLogic::storeOrg(int64 entID, int64 orgID, resp_getOrgUserAndChildNodes* response) {
  if (orgID == kRootOrg) {
    // The root's children are kept, its users are only shown.
    addPinyin(response->vtOrgInfo);
    zujDbScope scope(m_plugin->zujDb());
    dbOrg(scope.db()).setDbOrg(response->vtOrgInfo);
    return;
  }
  storeFetched(entID, orgID, response);
}

// Replaces the organisation's users and adds its children in one transaction, then records the
// timestamp that marks them as current.
void entLogic::storeFetched(int64 entID, int64 orgID, resp_getOrgUserAndChildNodes* response) {
  addPinyin(response->vtOrgInfo);
  addPinyin(response->vtEntUser);
  bool stored = false;
  {
    zujDbScope scope(m_plugin->zujDb());
    // The server's answer holds all of the organisation's users: they
    // replace the stored ones as one change, which a failed store undoes.
    DbTranscationHelper tx(scope.db(), DbTranscationHelper::rollbackOnExit);
    dbEntUser users(scope.db());
    // Deleting first removes users who have left the organisation, whom the answer no longer
    // lists.
    bool ok = users.deleteDbEntUserByOgrID(orgID) == 0;
    // The call stands left of && ok, so it runs even after an earlier failure; ok then stays false
    // and the commit is skipped.
    ok = dbOrg(scope.db()).setDbOrg(response->vtOrgInfo) == 0 && ok;
    ok = users.setDbEntUser(response->vtEntUser) == 0 && ok;
    stored = ok && tx.commit();
  }
  // Without its rows the organisation keeps its old timestamp and is
  // fetched again.
  if (!stored) return;
  // Written after the rows are committed. In the other order, a failed store would leave an
  // organisation marked as current without its rows.
  std::map<int64, int64> stamp{{orgID, getNewOrgTs(orgID)}};
  // The copy in memory changes after the database accepted the timestamp; otherwise the old one
  // stays and the organisation is fetched again.
  if (setDbOrgTS(entID, stamp)) m_plugin->setOldOrgTmp(stamp);
}

bool entLogic::getVisibleOrgUsers(int64 enterpriseID, int64 orgID,
                                  resp_getOrgUserAndChildNodes* response) {
  st_zujOrgUsersParam param;
  param.st = sessionTicketOf(m_plugin->getPlugInSlot());
  param.enterpriseID = enterpriseID;
  param.orgID = orgID;
  com::yox::im::ap::OrgUserAndChildNodes result;
  if (!callServer(zuj_net_getVisibleOrgUsers, &param, &result)) {
    m_plugin->logAs(kTag, enlog_trace, "getVisibleOrgUsers conmunication fail!");
    // A failed call may leave code at 0, which would read as success, so -1 takes its place.
    response->code = result.code != 0 ? result.code : -1;
    return false;
  }
  {
    zujDbScope scope(m_plugin->zujDb());
    dbOrg orgs(scope.db());
    for (const auto& bean : result.users) {
      st_entpriseUserInfo user = entUserOf(bean);
      // The name comes from the rows stored so far, as this answer's own organisations have not
      // been written yet.
      user.orgName = orgs.getOrgNameById(user.orgID);
      response->vtEntUser.push_back(user);
    }
  }
  for (const auto& bean : result.obeans) response->vtOrgInfo.push_back(organizationOf(bean));
  // The lists are already filled here; returning false keeps the callers from storing what came
  // with an error.
  if (result.code != 0) {
    m_plugin->logAs(kTag, enlog_trace, "getVisibleOrgUsers code = %ld",
                    static_cast<long>(result.code));
    response->code = result.code;
    return false;
  }
  response->code = 0;
  return true;
}

// Asks the server for one page of users and stores nothing; the local tables are not consulted.
bool entLogic::ent_queryEnterpriseUserlist(req_queryEnterpriseUserlist* request,
                                           resp_queryEnterpriseUserlist* response) {
  int64 entID = m_plugin->getEntID();
  // A reference, so the enterprise id set below is also written into the caller's request.
  st_enterpriseUserQueryInfo& query = request->enterpriseUserQueryInfo;
  query.entID = entID;
  if (entID == -1) {
    m_plugin->logAs(kTag, enlog_trace, "do not have entID");
    response->code = 0;
    return true;
  }
  if (entID == 0) {
    m_plugin->logAs(kTag, enlog_trace, "uapdata has not be finished");
    response->code = imsdk::err_sdk_srvUpdate;
    return false;
  }
  st_zujUserQueryParam param;
  param.st = sessionTicketOf(m_plugin->getPlugInSlot());
  param.queryParam.__set_username(query.username);
  param.queryParam.__set_entID(entID);
  param.queryParam.__set_entOrgID(query.entOrgID);
  param.queryParam.__set_pageNo(query.pageNo);
  param.queryParam.__set_pageSize(query.pageSize);
  param.queryParam.__set_entUserID(query.entUserID);
  com::yox::im::ap::QueryEnUserListResult result;
  if (!callServer(zuj_net_queryEnterpriseUserlist, &param, &result)) {
    response->code = -1;
    m_plugin->logAs(kTag, enlog_trace, "queryEnterpriseUserlist conmunication fail!");
    return false;
  }
  st_enUserStruct& page = response->enUserStruct;
  page.total = result.es.total;
  page.totalPage = result.es.totalPage;
  // The server's code and rows are both passed on, so a refused query can still carry rows along
  // with its error.
  response->code = result.code;
  for (const auto& bean : result.es.EnterpriseUserList)
    page.vtEnter.push_back(entUserOf(bean));
  if (result.code != 0) {
    m_plugin->logAs(kTag, enlog_trace, "queryEnterpriseUserlist code = %ld",
                    static_cast<long>(result.code));
    return false;
  }
  return true;
}

// Reads the local tables only. Type 0 lists the users of an organisation, 1 finds one by id and 2
// one by name; another type gives an empty success.
bool entLogic::ent_qEnUS(req_qEnUS* request, resp_qEnUS* response) {
  zujDbScope scope(m_plugin->zujDb());
  dbEntUser users(scope.db());
  st_entpriseUserInfo user;
  switch (request->type) {
    case 0: users.getDbSonEntUser(request->orgID, response->vtEntUser); break;
    case 1:
      // For this type the orgID field carries the user's id.
      users.getEntUser(request->orgID, user);
      // Added without testing the lookup, so types 1 and 2 yield one entry even when nobody was
      // found.
      response->vtEntUser.push_back(user);
      break;
    case 2:
      users.getEntUserByName(request->enName, user);
      response->vtEntUser.push_back(user);
      break;
    default: break;
  }
  response->code = 0;
  return true;
}

bool entLogic::ent_getOrgInfo(req_getOrgInfo* request, resp_getOrgInfo* response) {
  {
    zujDbScope scope(m_plugin->zujDb());
    // The result is not tested, so an unknown organisation gives code 0 with orgInfo as the lookup
    // left it.
    dbOrg(scope.db()).getOrgInfo(request->orgID, response->orgInfo);
  }
  response->code = 0;
  return true;
}

// Fills gaps in the host's contact list in place: a contact without a nickname gets the name from
// the directory.
bool entLogic::reContactList(void* data) {
  auto* list = static_cast<imsdk::resp_reContactList*>(
      static_cast<_sdkcmd_base*>(static_cast<innerMsg*>(data)->pData));
  if (list == nullptr) return true;
  zujDbScope scope(m_plugin->zujDb());
  dbEntUser users(scope.db());
  for (imsdk::st_reContact& contact : list->_vt) {
    // A nickname that is already there wins over the directory's name.
    if (!contact.nickName.empty()) continue;
    st_entpriseUserInfo user;
    if (users.getEntUser(contact.targetID, user) != 0) continue;
    contact.nickName = user.enName;
    // Set just for contacts whose name was taken from the directory.
    contact.type = 1;
  }
  return true;
}

// Adds the directory's hits to the host's search result in place; other kinds of search pass
// through unchanged.
bool entLogic::localSearch(void* data) {
  auto* result = static_cast<imsdk::resp_SearchResult*>(
      static_cast<_sdkcmd_base*>(static_cast<innerMsg*>(data)->pData));
  if (result == nullptr || !isDirectorySearch(result->type)) return true;
  std::vector<st_organizationInfo> orgs;
  std::vector<st_entpriseUserInfo> users;
  searchOrgAndEntU(result->what, orgs, users);
  for (const st_organizationInfo& o : orgs) {
    st_orGroupinfo hit;
    hit.groupid = o.orgID;
    hit.orderid = static_cast<int32>(o.orderNum);
    hit.groupname = o.orgName;
    // An organisation has no separate group name, so its own name fills both fields.
    hit.orgname = o.orgName;
    result->vtOrgroup.push_back(hit);
  }
  for (const st_entpriseUserInfo& u : users) {
    st_orgUserinfo hit;
    hit.userid = u.userID;
    hit.name = u.enName;
    hit.orgname = u.orgName;
    result->vtorgUser.push_back(hit);
  }
  return true;
}

// Loads both tables and tests the rows in memory, because the name and pinyin matching is done by
// code and not by SQL. The cost therefore grows with the whole directory, not with the number of
// hits.
int entLogic::searchOrgAndEntU(const std::string& key, std::vector<st_organizationInfo>& orgs,
                               std::vector<st_entpriseUserInfo>& users) {
  // Decided once for the whole search: a numeric key is compared with names and ids, another with
  // names and pinyin.
  bool numeric = tools::isNumber(key);
  std::vector<st_organizationInfo> allOrgs;
  std::vector<st_entpriseUserInfo> allUsers;
  {
    zujDbScope scope(m_plugin->zujDb());
    dbOrg(scope.db()).getAllDbOrg(allOrgs);
    dbEntUser(scope.db()).getDbAllEntUser(allUsers);
  }
  for (const st_organizationInfo& o : allOrgs)
    if (matches(key, numeric, o.orgName, o.orgID, o.orgNamePinyin)) orgs.push_back(o);
  for (const st_entpriseUserInfo& u : allUsers)
    if (matches(key, numeric, u.enName, u.userID, u.enNamePy)) users.push_back(u);
  // Hits are appended, so the sum equals the number found just when both lists came in empty, as
  // they do from localSearch.
  return static_cast<int>(orgs.size() + users.size());
}

}  // namespace imsdkzuj
