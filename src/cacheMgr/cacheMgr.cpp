// cacheMgr: life cycle, the user's files, the own record, timestamps,
// server information, ticket, table sets and the local buddy/group search.
#include "cacheMgr/cacheMgr.h"

#include <cstdarg>
#include <cstdio>

#include "cacheMgr/cacheRows.h"
#include "cacheMgr/userDb.h"
#include "common/objectId.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IPluginSlot.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/reponseOutbox.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"

namespace imsdk {

// The lambdas given to m_debt and to the store sequence capture this, so they may run only while
// the object lives. m_debt is also handed m_lists, which is declared before it and is therefore
// already built. Without a logic manager, the two lambdas that ask it answer false.
cacheMgr::cacheMgr(IlogicMgr* pLogic, IClient* client)
    : m_pLogic(pLogic),
      m_client(client),
      m_imgCheck(nullptr),
      m_userDb(new userDb(this)),
      m_dbUserID(0),
      m_sdkID(0),
      m_debt(
          m_lists,
          [this](int64 user, std::vector<int64>& named) {
            return m_pLogic != nullptr && m_pLogic->readMembersOwed(user, named);
          },
          [this](int64 user, const std::vector<int64>& groups) {
            return m_pLogic != nullptr && m_pLogic->membersOwed(user, groups);
          },
          [this](int64 ms) { settleDebtIn(ms); }) {
  m_userDb->setSearchHost(this);
  // The settable marks moved by a group's tasks are written once each, as
  // the group's last task leaves them, before it commits; with them, in a
  // group's transaction, the told positions of the events the host got
  // since the last group (after a host command's own work they would each
  // commit alone: the next group takes them).
  storeSeq().setPendingWrites([this](bool keep) {
    // A group taken back has no marks to write: its moves are forgotten, and that counts as
    // success.
    if (!keep) {
      m_settable.drop();
      return true;
    }
    dbUtils* db = getDbUtils();
    // Outside a transaction take() is not called, so the delivered tickets stay in m_toldEvents
    // for a later group.
    if (db != nullptr && db->inTransaction()) toldNow(m_toldEvents.take());
    return m_settable.writeMoved(db);
  });
}

// The data manager may already be gone when the client destroys its logic
// manager, so nothing is written here: buffered messages reach the files at
// logout (unInitDb), not at destruction.
cacheMgr::~cacheMgr() {
  unInitCacheMgr();
  // Goes straight to the userDb: the class's own unInitDb would first store the buffered messages.
  m_userDb->unInitDb();
}

void cacheMgr::log(int level, const char* tag, const char* format, ...) {
  if (m_client == nullptr) return;
  va_list ap;
  va_start(ap, format);
  m_client->vloglog(static_cast<enlogLvl>(level), enlogm_comm, tag, format, ap);
  va_end(ap);
}

// Null when there is no data manager, so callers test the result before each request. The tasks
// below look the store up inside the task, when it runs, not when it is queued.
DataStore* cacheMgr::store(int kind, int64 targetId) {
  DataMgr* dm = getDataMgr();
  return dm == nullptr ? nullptr : dm->create(static_cast<eDataType>(kind), targetId);
}

// ---- IuserDbHost -----------------------------------------------------------

std::string cacheMgr::getRootpath() { return m_client->getRootpath(); }

// 0 when there is no local data; initdb and unInitDb use the same 0 in m_dbUserID for closed
// files.
int64 cacheMgr::getUserId() {
  long long id = 0;
  if (IlocalData* ld = m_client->getLData()) ld->getLocalData(ld_userid, id);
  return id;
}

std::string cacheMgr::getDbCryptKey() {
  IlocalData* ld = m_client->getLData();
  return ld == nullptr ? std::string() : ld->getLocalData(ld_dbCryptKey);
}

unsigned int cacheMgr::loginSession() {
  return m_pLogic != nullptr ? m_pLogic->loginSession() : 0;
}

DataMgr* cacheMgr::getDataMgr() {
  return m_client == nullptr ? nullptr : m_client->getDataMgr();
}

void cacheMgr::initPluginDb(bool bEncrypt) {
  if (IPluginSlot* slot = m_client->getPluginSlot()) slot->initPluginDb(bEncrypt);
}

#ifdef IM_LEGACY
void cacheMgr::unInitPluginDb() {
  if (m_client == nullptr) return;
  if (IPluginSlot* slot = m_client->getPluginSlot()) slot->unInitPluginDb();
}
#endif

void cacheMgr::logLine(int level, const char* tag, const std::string& text) {
  // The text is passed as an argument, not as the format, so a % in it is printed as it stands.
  log(level, tag, "%s", text.c_str());
}

// ---- IMsgSearchHost --------------------------------------------------------

bool cacheMgr::searchGroup(int64 groupID, st_dbGroupBean& group) {
  // getGroup answers an unknown id with a default group of id 0, which is how a miss is told here.
  // The caller's group is overwritten even then, whereas searchBuddy leaves its output alone on a
  // miss.
  group = getGroup(groupID);
  return group.groupID != 0;
}

bool cacheMgr::searchBuddy(int64 userID, st_buddyBean& buddy) {
  CLockHelper guard(&m_buddyLocker, true);
  const st_buddyBean* found = m_buddys.find(userID);
  if (found == nullptr) return false;
  // found points into the map, so the copy has to be made while the lock is held.
  buddy = *found;
  return true;
}

DataStore* cacheMgr::searchStore(eDataType kind, int64 targetID) {
  return store(kind, targetID);
}

// ---- user files ------------------------------------------------------------

std::string cacheMgr::getPath(int kind) { return m_userDb->getPath(kind); }

void cacheMgr::setPath(int kind, const std::string& path) { m_userDb->setPath(kind, path); }

bool cacheMgr::initdb(bool enCryptDb) {
  // What the plug-ins post as their files open goes once they are open.
  reponseOutbox outbox;
  int64 uid = getUserId();
  // The files of another user close below: its buffered messages go first.
  if (m_dbUserID != 0 && m_dbUserID != uid) commitTmpMsgToDB();
  closeTold();
  bool ok = m_userDb->initdb(enCryptDb);
  // A failed open leaves 0, so the next initdb does not take the files for some user's open ones.
  m_dbUserID = ok ? uid : 0;
  if (ok) m_toldEvents.opened();
  return ok;
}

void cacheMgr::unInitDb() {
  // Messages buffered for this user reach its files before they close,
  // and what the host got of the told events.
  commitTmpMsgToDB();
  closeTold();
  m_userDb->unInitDb();
  // Cleared last: the steps above still run with the id of the user whose files are closing.
  m_dbUserID = 0;
}

storeSequence& cacheMgr::storeSeq() { return m_userDb->sequence(); }

// False covers both a refused task and one that ran and reported failure; noteRefusal logs only if
// the calling work belongs to another session, so an ordinary failure adds no line there.
bool cacheMgr::onStores(storeSequence::task task) {
  if (storeSeq().run(std::move(task))) return true;
  noteRefusal();
  return false;
}

// True means the task was queued, not that its write succeeded. The task runs after the caller has
// gone on, so it must own what it captures.
bool cacheMgr::postStores(storeSequence::task task) {
  if (storeSeq().post(std::move(task))) return true;
  noteRefusal();
  return false;
}

bool cacheMgr::endedSessionsWork() {
  const unsigned int work = workSession::current();
  const unsigned int owner = storeSeq().session();
  // A 0 on either side means no session to compare, and is not counted as ended. Work of session 3
  // against files of session 4 gives true; work 0 against 4 gives false.
  return work != 0 && owner != 0 && work != owner;
}

void cacheMgr::noteRefusal() {
  if (!endedSessionsWork()) return;
  log(enlog_warn, "other", "work of an ended session (%u) refused by the files of session %u",
      workSession::current(), storeSeq().session());
}

dbUtils* cacheMgr::getDbUtils() { return m_userDb->getDbUtils(); }
dbUtils* cacheMgr::getGMBDbUtils() { return m_userDb->getGMBDbUtils(); }
dbUtils* cacheMgr::getMsgDbUtils() { return m_userDb->getMsgDbUtils(); }
dbUtils* cacheMgr::getBackMsgDbUtils() { return m_userDb->getBackMsgDbUtils(); }

bool cacheMgr::savePK1(unsigned char* pData, int len) { return m_userDb->savePK1(pData, len); }

int cacheMgr::getPK1(unsigned char* pData) { return m_userDb->getPK1(pData); }

// The steps depend on their order: the caches are emptied, the files opened, and only then is each
// cache filled from its store. The first step that fails ends the run, and the caches after it
// stay empty.
bool cacheMgr::initCacheMgr() {
  // What is posted meanwhile goes once the caches are filled.
  reponseOutbox outbox;
  unInitCacheMgr();
  // unInitCacheMgr keeps the own record, so getMyselfID still names the previous user here. If
  // that differs from the signed-in one, the old files are closed, with their buffered messages
  // stored, before initMyself replaces the record.
  if (getUserId() != getMyselfID()) unInitDb();
  if (!initdb(true)) return false;
  if (!initMyself()) return false;
  if (m_client->hasHL() && !initSrvInfo()) return false;
  return initBuddy() && initGroup() && initRecontact(true) && initTimeStamp();
}

bool cacheMgr::initOther() {
  if (!InitGroupMTs()) return false;
  std::map<int64, int8> memberTables;
  std::map<int64, int8> messageTables;
  // Both sets are read into local maps in one task, then swapped in under their own locks, so
  // neither lock is held while waiting for the files.
  onStores([&] {
    dbGroupMember::initMap(getGMBDbUtils(), memberTables);
    dbMessage::initMap(getMsgDbUtils(), messageTables);
    return true;
  });
  {
    CLockHelper guard(&m_mapGMTblocker, true);
    m_mapGMTbl.swap(memberTables);
  }
  {
    CLockHelper guard(&m_mapMsglocker, true);
    m_mapMsgTbl.swap(messageTables);
  }
  CLockHelper guard(&m_msgStatusLocker, true);
  m_updateMap.clear();
  return true;
}

// Each block releases its lock before the next one takes its own, so no two of these locks are
// held together and their order cannot matter. The caches are therefore not emptied as one step:
// another thread may find the buddies gone and the groups still there.
void cacheMgr::unInitCacheMgr() {
  {
    CLockHelper guard(&m_buddyLocker, true);
    m_buddys.clear();
    m_unstampedPages.clear();
  }
  {
    CLockHelper guard(&m_srvInfoLocker, true);
    m_stvInfoMap.clear();
  }
  {
    CLockHelper guard(&m_timeStampLocker, true);
    m_vtTimeStamp.clear();
  }
  {
    CLockHelper guard(&m_groupLocker, true);
    m_vtGroup.clear();
  }
  {
    CLockHelper guard(&m_contaceLocker, true);
    m_vtRecontact.clear();
  }
  {
    CLockHelper guard(&m_groupTsLocker, true);
    for (auto& e : m_vtMtsGroup) e.second.clear();
    m_vtMtsGroup.clear();
  }
  {
    CLockHelper guard(&m_groupLocker, true);
    m_groupMemrefrushFlagMap.clear();
    m_hiddenGroups.clear();
  }
  m_chatChche.clear();
  forgetSessionMarks();
}

// ---- own user --------------------------------------------------------------

bool cacheMgr::initMyself() {
  // Read into a local row first: the wait for the sequence happens without m_selfLocker, and a
  // failed read leaves the cached record as it was.
  st_userBean row;
  const storeRead read =
      readStore(eUser, 0, [&](DataStore& s) { return s.request(eGetData, &row, nullptr); });
  if (read == storeRead::noStore) {
    log(enlog_err, "user", "myself.initialize() 打开失败");
    return false;
  }
  if (read == storeRead::failed) {
    log(enlog_err, "user", "get myself failed");
    return false;
  }
  CLockHelper guard(&m_selfLocker, true);
  cacherow::raiseFlags(row);
  m_myself = row;
  return true;
}

st_userBean cacheMgr::getMyself() {
  CLockHelper guard(&m_selfLocker, true);
  return m_myself;
}

int64 cacheMgr::getMyselfID() {
  CLockHelper guard(&m_selfLocker, true);
  return m_myself.info.userid;
}

// The record in memory changes before the file does and does not depend on the write's result,
// unlike the buddies and groups. An equal record is not written again, but the stamp is written
// either way.
void cacheMgr::setMyself(st_userBean& ub, int64 timestamp) {
  bool changed = false;
  {
    CLockHelper guard(&m_selfLocker, true);
    if (!(m_myself == ub)) {
      m_myself = ub;
      changed = true;
    }
  }
  // The row and its stamp share the main file: one commit for both.
  onStores([&] {
    // Commits as the lambda returns, so it must be declared before both writes.
    DbTranscationHelper both(getDbUtils(), DbTranscationHelper::commitOnExit);
    if (changed) {
      if (DataStore* s = store(eUser)) s->request(eSetData, &ub, nullptr);
    }
    // The name is stored with the row as spelled here; another spelling would not match stamps
    // already in a user's file.
    writeStamps({stampRow(STAMP_TYPE_USER, "myslef", timestamp)});
    return true;
  });
}

bool cacheMgr::isSameEnt(int64 targetID) {
  return GetObjectEntID(getMyselfID()) == GetObjectEntID(targetID);
}

// ---- synchronisation timestamps --------------------------------------------

bool cacheMgr::initTimeStamp() {
  std::vector<st_dbTimestampBean> rows;
  const storeRead read = readStore(
      eTimestamp, 0, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  if (read == storeRead::noStore) {
    log(enlog_err, "timestamp", "timestamp_db.initialize() 打开失败");
    return false;
  }
  if (read == storeRead::failed) {
    log(enlog_err, "timestamp", "timestamp_db.getTimestamps 打开失败");
    return false;
  }
  CLockHelper guard(&m_timeStampLocker, true);
  // The swap keeps the time under the lock short; a failed read returned earlier and left the old
  // stamps in place.
  m_vtTimeStamp.swap(rows);
  return true;
}

void cacheMgr::getTimeStamp(std::vector<st_dbTimestampBean>& out) {
  CLockHelper guard(&m_timeStampLocker, true);
  out = m_vtTimeStamp;
}

st_dbTimestampBean cacheMgr::stampRow(int16 type, const std::string& stampName, int64 ts) {
  st_dbTimestampBean row;
  row.type = type;
  row.timestamp = ts;
  row.stampName = stampName;
  return row;
}

void cacheMgr::writeStamps(const std::vector<st_dbTimestampBean>& stamps) {
  if (stamps.empty()) return;
  DataStore* s = store(eTimestamp);
  if (s == nullptr) return;
  // The request takes a pointer to rows it may modify, so it gets a copy of the const argument.
  std::vector<st_dbTimestampBean> rows(stamps);
  s->request(eSetDatas, &rows, nullptr);
}

// The row is built now and captured by value, since stampName may be gone when the task runs. The
// cached m_vtTimeStamp is not touched, so getTimeStamp does not show this stamp through this call.
void cacheMgr::updateTimestamp(int16 type, const std::string& stampName, int64 ts) {
  // A stamp a later pull repairs: it follows the rows written before it.
  postStores([this, row = stampRow(type, stampName, ts)] {
    writeStamps({row});
    return true;
  });
}

void cacheMgr::updateBuddyTs(int32 page, int64 ts) {
  // One stamp row per page: page 3 is stored under "buddy3".
  postStores([this, row = stampRow(STAMP_TYPE_BUDDY, "buddy" + std::to_string(page), ts)] {
    // Captures are const in a lambda that is not mutable, hence the copy for the request.
    st_dbTimestampBean copy = row;
    DataStore* s = store(eTimestamp);
    return s != nullptr && s->request(eUpdateData, &copy, nullptr);
  });
}

// ---- server information ----------------------------------------------------

bool cacheMgr::initSrvInfo() {
  // Only checks that the store can be reached: the lambda reads nothing and returns true. The map
  // starts empty and is filled by addSrvInfo as enterprises turn up.
  if (readStore(eServer, 0, [](DataStore&) { return true; }) == storeRead::noStore) {
    log(enlog_err, "other", "cacheMgr::initSrvInfo 打开失败");
    return false;
  }
  CLockHelper guard(&m_srvInfoLocker, true);
  m_stvInfoMap.clear();
  return true;
}

bool cacheMgr::getSrvInfo(int64 entID, st_dbServerInfo& info) {
  CLockHelper guard(&m_srvInfoLocker, true);
  auto it = m_stvInfoMap.find(entID);
  // An entry with an empty name is a placeholder for an enterprise met but not yet named, and is
  // answered like an unknown one.
  if (it == m_stvInfoMap.end() || it->second.srvName.empty()) return false;
  info = it->second;
  return true;
}

void cacheMgr::addSrvInfo(int64 entID, st_dbServerInfo& info) {
  {
    CLockHelper guard(&m_srvInfoLocker, true);
    m_stvInfoMap[entID] = info;
  }
  // A placeholder stays in memory; only a named enterprise reaches the store.
  if (info.srvName.empty()) return;
  onStores([&] {
    DataStore* s = store(eServer);
    return s != nullptr && s->request(eInsertData, &info, &entID);
  });
}

int cacheMgr::getEmptySrv(std::vector<int64>& ids) {
  CLockHelper guard(&m_srvInfoLocker, true);
  for (const auto& e : m_stvInfoMap) {
    if (e.second.srvName.empty()) ids.push_back(e.first);
  }
  // The ids are appended and the whole vector is counted: with 2 ids already in it and 3 nameless
  // enterprises, the result is 5.
  return static_cast<int>(ids.size());
}

// srvName is left unchanged unless a name is known. The own-record and server-information locks
// are taken one after the other, both inner to the buddies' and groups' locks, so a caller may
// hold one of those.
void cacheMgr::fillSrvName(int64 objectID, std::string& srvName) {
  if (!m_client->hasHL() || isSameEnt(objectID)) return;
  int64 entID = GetObjectEntID(objectID);
  st_dbServerInfo info;
  if (getSrvInfo(entID, info)) {
    srvName = info.srvName;
    return;
  }
  st_dbServerInfo unknown;
  // Registers the enterprise with an empty name so that getEmptySrv lists it. addSrvInfo returns
  // before its store write for an empty name, so nothing here waits for the sequence.
  addSrvInfo(entID, unknown);
}

// ---- ticket ----------------------------------------------------------------

void cacheMgr::setSessionTicket(st_Ticket& ticket) {
  CLockHelper guard(&m_ticketLocker, true);
  m_SessonTicket = ticket;
}

st_Ticket cacheMgr::getSessionTicket() {
  CLockHelper guard(&m_ticketLocker, true);
  return m_SessonTicket;
}

// ---- table sets ------------------------------------------------------------

namespace {

// The id after a table name's 7-character prefix ("im_gmb_", "im_msg_").
int64 tableId(const std::string& tbl) {
  // "im_msg_42" has 9 characters and gives 42; a name of 7 or fewer has no id part and gives 0.
  // The prefix itself is not compared.
  return tbl.size() > 7 ? tools::atoint64(tbl.c_str() + 7) : 0;
}

}  // namespace

bool cacheMgr::isGMExsit(const std::string& tbl) { return isGMExsit(tableId(tbl)); }

bool cacheMgr::isGMExsit(int64 groupID) {
  CLockHelper guard(&m_mapGMTblocker, true);
  return m_mapGMTbl.count(groupID) != 0;
}

bool cacheMgr::isMSGExsit(const std::string& tbl) {
  CLockHelper guard(&m_mapMsglocker, true);
  return m_mapMsgTbl.count(tableId(tbl)) != 0;
}

bool cacheMgr::addGMTbl(int64& id) {
  CLockHelper guard(&m_mapGMTblocker, true);
  // Only the key counts for isGMExsit; the 0 is a filler, and adding a known id again leaves a
  // single entry.
  m_mapGMTbl[id] = 0;
  return true;
}

bool cacheMgr::addMSGTbl(int64& id) {
  CLockHelper guard(&m_mapMsglocker, true);
  m_mapMsgTbl[id] = 0;
  return true;
}

void cacheMgr::delGMTbl(int64& id) {
  CLockHelper guard(&m_mapGMTblocker, true);
  m_mapGMTbl.erase(id);
}

void cacheMgr::delMSGTbl(int64& id) {
  CLockHelper guard(&m_mapMsglocker, true);
  m_mapMsgTbl.erase(id);
}

std::map<int64, int8> cacheMgr::getMsgMap() {
  CLockHelper guard(&m_mapMsglocker, true);
  return m_mapMsgTbl;
}

void cacheMgr::getMsgTargetVt(std::vector<int64>& ids) {
  CLockHelper guard(&m_mapMsglocker, true);
  // Appended in ascending id order, after whatever ids already holds.
  for (const auto& e : m_mapMsgTbl) ids.push_back(e.first);
}

// ---- local search ----------------------------------------------------------

namespace {

// Search text longer than any pattern the matcher takes finds nothing; it
// is turned away before it is copied or scanned once per entry.
bool tooLong(const std::string& key) { return key.size() > tools::kMaxPatternLen; }

// The key is the pattern and comes first; swapping the arguments would search for the stored text
// in the key.
bool matches(const std::string& key, const std::string& text) {
  return tools::matchStr(key.c_str(), text.c_str()) != 0;
}

}  // namespace

bool matchByPinyin(const std::string& key, const std::string& src) {
  if (tooLong(key)) return false;
  // The matcher works on a copy, so the caller's key is not altered.
  std::string query = key;
  return tools::matchByPinyin(query, src);
}

// Matches are appended to out and the result is its full size, so entries the caller left there
// count too; a key that is too long adds nothing.
int cacheMgr::searchBuddy(std::string& key, std::vector<st_buddyBean>& out) {
  if (tooLong(key)) return static_cast<int>(out.size());
  bool isNumber = tools::isNumber(key);
  // Runs under the buddies' lock, so the visit must only read and must not call anything that
  // takes that lock, such as getBuddy.
  eachBuddy([&](int64 id, const st_buddyBean& b) {
    bool hit = matches(key, b.remark) || matches(key, b.info.name);
    if (!hit) {
      // Tried only when remark and name both miss. A key like "12" is compared with the id written
      // as text and never with the pinyin; a key that is not a number goes to the pinyin of the
      // remark, then of the name.
      hit = isNumber ? matches(key, std::to_string(id))
                     : (matchByPinyin(key, b.remarkPy) || matchByPinyin(key, b.info.pinyin));
    }
    if (hit) out.push_back(b);
  });
  return static_cast<int>(out.size());
}

int cacheMgr::searchGroup(std::string& key, std::vector<st_dbGroupBean>& out) {
  if (tooLong(key)) return static_cast<int>(out.size());
  bool isNumber = tools::isNumber(key);
  // getGroups returns a copy, so the matching runs without the groups' lock, unlike the buddy
  // search.
  for (const st_dbGroupBean& g : getGroups()) {
    // The name is tried first; a number then goes to the group id, other text to the pinyin.
    bool hit = matches(key, g.groupName) || (isNumber ? matches(key, std::to_string(g.groupID))
                                                      : matchByPinyin(key, g.pingyin));
    if (hit) out.push_back(g);
  }
  return static_cast<int>(out.size());
}

}  // namespace imsdk
