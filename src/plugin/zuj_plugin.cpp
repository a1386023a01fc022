// zuj_plugin: the enterprise plug-in object.
#include "plugin/zuj_plugin.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "common/jsonAdapter.h"
#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/pinyin.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/reponseOutbox.h"
#include "plugin/dbPatchMgr.h"
#include "plugin/pluginDb.h"
#include "plugin/pluginNet.h"
#include "plugin/pluginNotify.h"
#include "plugin/pluginOther.h"
#include "plugin/pluginRequest.h"
#include "plugin/zujCmd.h"
#include "plugin/zujCmdTable.h"

namespace imsdkzuj {

using imsdk::CLockHelper;
using imsdk::req_sendMessage;
using imsdk::resp_commonResult;
using imsdk::tools;

const char* const kZujPluginName = "zujplugin";

namespace {

const char kLogTag[] = "other";
const size_t kLogLineSize = 2048;
const char kZujFile[] = "zuj.db";
const char kImuserFile[] = "imuser.db";
const char kImsgFile[] = "backimsg.db";
// The host's send command, as which sendTaskMsg is answered.
const unsigned short kHostSend = imsdk::logic_cmd_sendMessage;
void* const kNoCommand = reinterpret_cast<void*>(-1);

// State this library keeps for itself, made once by the library's own
// code: the pinyin table of its copy of the utilities.
void prepareLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xxInitPinyinDB(); });
}

}  // namespace

zuj_plugin::zuj_plugin(const zujFeatures* features)
    : m_slot(nullptr),
      m_db(new pluginDb(this)),
      m_net(new pluginNet(this)),
      m_notify(new pluginNotify(this)),
      m_other(new pluginOther(this)),
      m_request(new pluginRequest(this)),
      m_entID(0),
      m_upgrading(false),
      m_features(features != nullptr ? features : &g_zujFeatures) {
  prepareLibrary();
}

// The stage handlers go first, then the connections close with their
// members.
zuj_plugin::~zuj_plugin() {
  m_request.reset();
  m_other.reset();
  m_notify.reset();
  m_net.reset();
  m_db.reset();
}

// ---- IPlugin ------------------------------------------------------------------

void zuj_plugin::setPlugSlot(IPluginSlot* slot) {
  m_slot = slot;
  // This library's walks start from the engine's root, checked and held
  // here as the engine holds it.
  if (slot != nullptr) imsdk::ownerOnly::setRoot(slot->getRootPath());
}

std::string zuj_plugin::getName() { return kZujPluginName; }

bool zuj_plugin::onRequest(unsigned short cmd, void* data, unsigned int len) {
  if (m_slot == nullptr || !isZujCmd(cmd)) return false;
  if (m_upgrading) {
    log(imsdk::enlog_debug, "插件数据库升级中.");
    _sdkcmd_base* request = payloadRecord(data, len);
    int64 localID = request != nullptr ? request->localID : 0;
    releaseRequest(cmd, request);
    sendError(cmd, localID, imsdk::err_sdk_dbUpdate);
    return true;
  }
  return m_request->onRequest(cmd, data, len);
}

bool zuj_plugin::onNotify(unsigned short type, void* data, unsigned int len) {
  return m_slot != nullptr && m_notify->onNotify(type, data, len);
}

bool zuj_plugin::onDb(unsigned short cmd, void* data, unsigned int len) {
  if (m_slot == nullptr || !isZujCmd(cmd)) return false;
  // The files stay the ones the command was sent for while it runs; one
  // sent before they closed is answered without touching the next user's.
  // Its answers go to the host once the files lock is free.
  imsdk::reponseOutbox outbox;
  CLockHelper files(&m_filesLock, true);
  unsigned int session = 0;
  if (!admit(cmd, data, len, session)) {
    refuseEnded(cmd, data, len);
    return true;
  }
  return m_db->onDb(cmd, data, len, session);
}

bool zuj_plugin::onOther(unsigned short type, void* data, unsigned int len) {
  return m_slot != nullptr && m_other->onOther(type, data, len);
}

bool zuj_plugin::onNetRequest(unsigned short cmd, void* data, unsigned int len) {
  if (m_slot == nullptr) return false;
  // The engine's session ended, however: the files close before the next
  // login can open another user's.
  if (cmd == imsdk::kPluginSessionEnd) {
    closeUserDbs();
    return false;
  }
  if (!isZujCmd(cmd)) return false;
  // The server calls of these commands run holding no lock: "net" is the
  // thread of logouts, kick-offs and logins, so none of them ends the
  // session while one runs.
  unsigned int session = 0;
  if (!admit(cmd, data, len, session)) {
    refuseEnded(cmd, data, len);
    return true;
  }
  return m_net->onNet(cmd, data, len, session);
}

void zuj_plugin::onTimer(short) {}

void zuj_plugin::onpreResponse(unsigned short cmd, void* data, unsigned int len) {
  _sdkcmd_base* record = payloadRecord(data, len);
  if (m_slot == nullptr || record == nullptr) return;
  auto* resp = static_cast<_sdkrespcmd_base*>(record);
  switch (cmd) {
    case imsdk::logic_cmd_login:
      if (resp->code == imsdk::err_ok) m_db->initEntIDandOrgTmp();
      break;
    case imsdk::logic_cmd_simpleSearch: m_db->localSearch(data); break;
    case imsdk::logic_cmd_reContactList: m_db->reContactList(data); break;
    case imsdk::logic_cmd_dbUpdateNotifyer: {
      int8 stage = static_cast<resp_commonResult*>(resp)->value_byte;
      if (stage == 0) m_upgrading = true;
      if (stage == 1) m_upgrading = false;
      break;
    }
    default: break;
  }
}

void zuj_plugin::onpostRespnse(unsigned short, void*, unsigned int) {}

bool zuj_plugin::onSendServer(unsigned short netCmd, void* request, void* result) {
  return m_net->onSendServer(netCmd, request, result);
}

void zuj_plugin::onpostServer(unsigned short netCmd, void* result, unsigned int) {
  if (m_slot != nullptr) m_net->onpostServer(netCmd, result);
}

void* zuj_plugin::transData(unsigned short cmd, void* hostRequest, int len) {
  if (!isZujCmd(cmd)) return kNoCommand;
  // A command that cannot run without its record is refused without one.
  if (hostRequest == nullptr) return zujNeedsRequest(cmd) ? kNoCommand : nullptr;
  // The host's object is read as the command's request record: one that
  // is said to be shorter would be read past its end, a length of 0 would
  // make a record that never travels, and a record of another type would
  // be read as this one.
  if (len < zujRequestSize(cmd) || !zujRequestFits(cmd, hostRequest)) return kNoCommand;
  if (cmd != zuj_cmd_sendTaskMsg) return zujCopyRequest(cmd, hostRequest);
  if (m_slot == nullptr) return nullptr;
  auto* pooled = static_cast<req_sendMessage*>(
      static_cast<_sdkcmd_base*>(m_slot->getCommonCmdData(kHostSend, true)));
  if (pooled == nullptr) return nullptr;
  *pooled = *static_cast<const req_sendMessage*>(static_cast<_sdkcmd_base*>(hostRequest));
  return static_cast<_sdkcmd_base*>(pooled);
}

void zuj_plugin::freeData(unsigned short cmd, void* record) {
  // The host hands back response records after delivery, and a request
  // record of transData whose post it could not make. Only a response
  // carries a result: every response record derives from _sdkrespcmd_base,
  // no request record does.
  auto* base = static_cast<_sdkcmd_base*>(record);
  if (base != nullptr && dynamic_cast<_sdkrespcmd_base*>(base) == nullptr) {
    releaseRequest(cmd, record);
    return;
  }
  zujDeleteRecord(cmd, record, false);
}

bool zuj_plugin::isNeedUpdataPluginDb() {
  if (m_slot == nullptr) return false;
  return dbPatchMgr(this).isNeedUpdataPluginDb();
}

void zuj_plugin::updataPluginDb() { dbPatchMgr(this).update(); }

void zuj_plugin::initPluginDb(bool withKey) { initDbs(withKey); }

void zuj_plugin::getCmdRange(st_msgRange& range) {
  range.minCmd = kZujCmdFirst;
  range.maxCmd = kZujRangeMax;
}

void zuj_plugin::trans_reqAndroid(void*, unsigned short, void*) {}

void zuj_plugin::trans_respAndroid(void*, void*, unsigned short, void*) {}

void* zuj_plugin::getCmdData(short) { return nullptr; }

// ---- the plug-in's own operations ---------------------------------------------

IPluginSlot* zuj_plugin::getPlugInSlot() { return m_slot; }

zujConnection& zuj_plugin::zujDb() { return m_zujDb; }
zujConnection& zuj_plugin::imuserDb() { return m_imuserDb; }
zujConnection& zuj_plugin::imsgDb() { return m_imsgDb; }
dbUtils* zuj_plugin::getDbUtils() { return m_zujDb.db(); }
dbUtils* zuj_plugin::getImuserDbUtils() { return m_imuserDb.db(); }
dbUtils* zuj_plugin::getImsgDbUtils() { return m_imsgDb.db(); }

void* zuj_plugin::getZujCmdData(unsigned short cmd, bool isRequest) {
  return g_zujCmdData_func(cmd, isRequest);
}

void zuj_plugin::setSendTasklocalID(int64 localID) {
  CLockHelper guard(&m_taskLock, true);
  m_sendTasks.push_back(localID);
}

bool zuj_plugin::takeSendTasklocalID(int64 localID) {
  CLockHelper guard(&m_taskLock, true);
  for (auto it = m_sendTasks.begin(); it != m_sendTasks.end(); ++it) {
    if (*it == localID) {
      m_sendTasks.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<int64> zuj_plugin::getSendTasklocalID() {
  CLockHelper guard(&m_taskLock, true);
  return m_sendTasks;
}

int64 zuj_plugin::getEntID() { return m_entID; }

void zuj_plugin::setEntID(int64 entID) { m_entID = entID; }

void zuj_plugin::setOldOrgTmp(const std::map<int64, int64>& stamps) {
  CLockHelper guard(&m_oldTsLock, true);
  for (const auto& stamp : stamps) m_oldOrgTs[stamp.first] = stamp.second;
}

void zuj_plugin::getOldOrgTimstamp(std::map<int64, int64>& stamps) {
  CLockHelper guard(&m_oldTsLock, true);
  stamps = m_oldOrgTs;
}

void zuj_plugin::setNewOrgTmp(const std::map<int64, int64>& stamps) {
  CLockHelper guard(&m_newTsLock, true);
  m_newOrgTs = stamps;
}

void zuj_plugin::getNewOrgTimstamp(std::map<int64, int64>& stamps) {
  CLockHelper guard(&m_newTsLock, true);
  stamps = m_newOrgTs;
}

void zuj_plugin::forgetOrgTimstamps() {
  setNewOrgTmp(std::map<int64, int64>());
  CLockHelper guard(&m_oldTsLock, true);
  m_oldOrgTs.clear();
}

void zuj_plugin::setNeedRekey(const std::string& folder) {
  CLockHelper guard(&m_userLock, true);
  m_rekeyFolders.insert(folder);
}

bool zuj_plugin::isNeedRekey(const std::string& folder) {
  CLockHelper guard(&m_userLock, true);
  return m_rekeyFolders.count(folder) != 0;
}

void zuj_plugin::getUpDbVt(std::vector<IDbPatchDetail*>& patches) { patches = m_patches; }

void zuj_plugin::setUpDbVt(const std::vector<IDbPatchDetail*>& patches) {
  m_patches = patches;
}

bool zuj_plugin::isUpgrading() { return m_upgrading; }

bool zuj_plugin::initDbs(bool withKey) {
  log(imsdk::enlog_trace, "orgAndEntuser: init zuj_DB");
  if (m_slot == nullptr) return false;
  std::string folder = tools::GBToUTF8(m_slot->getDbPath().c_str());
  std::string key = withKey ? m_slot->getDbKey() : std::string();
  // Work of the files open so far stops at its next check, also while the
  // step under way finishes.
  endFilesSession();
  // What the opening posts to the host (the stored rooms) goes once both
  // locks are free.
  imsdk::reponseOutbox outbox;
  CLockHelper files(&m_filesLock, true);
  CLockHelper guard(&m_userLock, true);
  closeConnections();
  if (!m_dbFolder.empty() && folder != m_dbFolder) forgetUser();
  m_dbFolder = folder;
  // The files are the engine's session's now, also those that fail to
  // open: its commands find what could be opened.
  m_filesSession.store(m_slot->loginSession());
  std::string zujPath = folder + kZujFile;
  // Tried once: a failure is not repeated at every login.
  bool convert = m_rekeyFolders.erase(folder) != 0;
  if (convert && !dbUtils::encrypt(zujPath.c_str(), key.c_str())) {
    logRefusal();
    m_slot->loglog(imsdk::enlog_err, imsdk::enlogm_comm, kLogTag, "加密失败!");
    return false;
  }
  if (!m_zujDb.open(zujPath, key)) {
    logRefusal();
    m_slot->loglog(imsdk::enlog_err, imsdk::enlogm_comm, kLogTag, "open失败!");
    return false;
  }
  if (!openUserDbs(folder, key)) return false;
  m_net->initDb();
  return true;
}

bool zuj_plugin::openUserDbs(const std::string& folder, const std::string& key) {
  if (m_imuserDb.openForRead(folder + kImuserFile, key) &&
      m_imsgDb.openForRead(folder + kImsgFile, key))
    return true;
  logRefusal();
  return false;
}

void zuj_plugin::closeConnections() {
  m_zujDb.close();
  m_imuserDb.close();
  m_imsgDb.close();
}

void zuj_plugin::closeUserDbs() {
  // Refused as signed out from now on; the command running finishes first.
  endFilesSession();
  imsdk::reponseOutbox outbox;
  CLockHelper files(&m_filesLock, true);
  CLockHelper guard(&m_userLock, true);
  closeConnections();
  forgetUser();
  m_dbFolder.clear();
}

bool zuj_plugin::hasUserDbs() { return m_zujDb.isOpen(); }

zuj_plugin::forwarded zuj_plugin::forwardInSession(innerMsg& msg,
                                                   const std::function<bool()>& post) {
  CLockHelper sending(&m_sendLock, true);
  const unsigned int files = m_filesSession.load();
  const unsigned int now =
      files != 0 && m_slot != nullptr && files == m_slot->loginSession() ? files : 0;
  if (msg.session != 0 && msg.session != now) return forwarded::ended;
  msg.session = now;
  return post() ? forwarded::posted : forwarded::refused;
}

void zuj_plugin::endFilesSession() {
  CLockHelper sending(&m_sendLock, true);
  m_filesSession.store(0);
}

bool zuj_plugin::admit(unsigned short cmd, void* data, unsigned int len,
                       unsigned int& session) {
  const unsigned int files = m_filesSession.load();
  const bool stamped = data != nullptr && len >= sizeof(innerMsg);
  session = stamped ? static_cast<innerMsg*>(data)->session : files;
  if (session == 0 || session == files) return true;
  log(imsdk::enlog_warn, "msg %d of an ended session (%u, now %u) refused", cmd, session,
      files);
  return false;
}

void zuj_plugin::refuseEnded(unsigned short cmd, void* data, unsigned int len) {
  _sdkcmd_base* request = payloadRecord(data, len);
  int64 localID = request != nullptr ? request->localID : 0;
  releaseRequest(cmd, request);
  sendError(cmd, localID, imsdk::err_sdk_cancle);
}

// Another user signs in, or the user signed out: nothing of the previous
// user's directory or tasks may carry over.
void zuj_plugin::forgetUser() {
  m_entID = 0;
  forgetOrgTimstamps();
  CLockHelper guard(&m_taskLock, true);
  m_sendTasks.clear();
}

bool zuj_plugin::sendError(unsigned short cmd, int64 localID, int code) {
  if (cmd == zuj_cmd_sendTaskMsg) return answerHostSend(localID, code);
  auto* resp =
      static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(getZujCmdData(cmd, false)));
  if (resp == nullptr) return false;
  resp->localID = localID;
  resp->code = code;
  return postResponse(cmd, resp);
}

bool zuj_plugin::postResponse(unsigned short cmd, _sdkrespcmd_base* resp,
                              unsigned int session) {
  if (post(cmd, resp, session)) return true;
  zujDeleteRecord(cmd, static_cast<_sdkcmd_base*>(resp), false);
  return false;
}

bool zuj_plugin::answerHostSend(int64 localID, int code) {
  if (m_slot == nullptr) return false;
  auto* resp = static_cast<_sdkrespcmd_base*>(
      static_cast<_sdkcmd_base*>(m_slot->getCommonCmdData(kHostSend, false)));
  if (resp == nullptr) return false;
  resp->localID = localID;
  resp->code = code;
  if (post(kHostSend, resp)) return true;
  m_slot->freeCommonCmdata(kHostSend, static_cast<_sdkcmd_base*>(resp), false);
  return false;
}

bool zuj_plugin::post(unsigned short cmd, _sdkrespcmd_base* resp, unsigned int session) {
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(resp);
  msg.len = resp->getSize();
  msg.session = session;
  if (m_slot == nullptr) return false;
  // Made under the plug-in's files lock: posted once it is free.
  if (imsdk::reponseOutbox* outbox = imsdk::reponseOutbox::active()) {
    outbox->keep(&zuj_plugin::postKept, this, static_cast<short>(cmd), &msg, msg.size(), 0);
    return true;
  }
  imsdk::lockLedger::waiting("the plug-in's post to the host");
  return m_slot->sendtoReponse(static_cast<short>(cmd), &msg, msg.size(), false) != 0;
}

void zuj_plugin::postKept(void* owner, short cmd, void* data, int len, int) {
  auto* plugin = static_cast<zuj_plugin*>(owner);
  if (plugin->m_slot->sendtoReponse(cmd, data, len, false) != 0) return;
  // Not taken: the record goes back to the pool it came from.
  void* record = static_cast<innerMsg*>(data)->pData;
  const auto ucmd = static_cast<unsigned short>(cmd);
  if (ucmd == kHostSend)
    plugin->m_slot->freeCommonCmdata(kHostSend, record, false);
  else
    zujDeleteRecord(ucmd, static_cast<_sdkcmd_base*>(record), false);
}

void zuj_plugin::releaseRequest(unsigned short cmd, void* record) {
  if (record == nullptr) return;
  if (cmd == zuj_cmd_sendTaskMsg) {
    if (m_slot != nullptr) m_slot->freeCommonCmdata(kHostSend, record, true);
    return;
  }
  zujDeleteRecord(cmd, record, true);
}

void zuj_plugin::log(enlogLvl level, const char* format, ...) {
  if (m_slot == nullptr) return;
  char text[kLogLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  m_slot->loglog(level, imsdk::enlogm_zuj, kLogTag, "%s", text);
}

void zuj_plugin::logRefusal() {
  const std::string refusal = imsdk::ownerOnly::lastRefusal();
  if (m_slot != nullptr && !refusal.empty())
    m_slot->loglog(imsdk::enlog_err, imsdk::enlogm_zuj, "file", "refused %s", refusal.c_str());
}

void zuj_plugin::logAs(const char* tag, enlogLvl level, const char* format, ...) {
  if (m_slot == nullptr) return;
  char text[kLogLineSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  m_slot->loglog(level, imsdk::enlogm_zuj, tag, "%s", text);
}

bool zuj_plugin::parse_json(const char* text, st_msgProperties& out) {
  imsdk::jsonReader json;
  if (text == nullptr || !json.parse(text) || !json.isObject()) return false;
  int64 timeZone = 0, timeTask = 0, isFinish = 0, isTask = 0;
  json.getInt64("timeZone", timeZone);
  json.getInt64("timeTask", timeTask);
  json.getInt64("isFinish", isFinish);
  json.getInt64("isTask", isTask);
  out.timeZone = static_cast<int32>(timeZone);
  out.timeTask = timeTask;
  out.isFinish = static_cast<int32>(isFinish);
  out.isTask = static_cast<int32>(isTask);
  return true;
}

const zujFeatures& zuj_plugin::features() { return *m_features; }

zuj_plugin* getzuj_Plugin(IPlugin* plugin) { return static_cast<zuj_plugin*>(plugin); }

IPluginSlot* getPluginSlot(IPlugin* plugin) {
  return plugin != nullptr ? getzuj_Plugin(plugin)->getPlugInSlot() : nullptr;
}

}  // namespace imsdkzuj
