// logicMgr: channel entries of the logic manager. Host commands without a
// handler are answered with err_sdk_noAchieve, so that every command gets
// exactly one response and its records go back to the pools.
#include "logic/logicMgr.h"

#include <cstdlib>
#include <ctime>

#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "common/pinyin.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"

namespace imsdk {

namespace {

// Set by the first construction; clients are built one at a time (the
// C interface's calling rule), so a plain flag suffices.
bool g_processReady = false;

void prepareProcess() {
  if (g_processReady) return;
  logicCmdDataFuncInit();
  srand(static_cast<unsigned int>(time(nullptr)));
  xxInitPinyinDB();
  g_processReady = true;
}

// The record carried by a channel payload, or null.
void* payloadRecord(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return nullptr;
  return static_cast<innerMsg*>(data)->pData;
}

}  // namespace

logicMgr::logicMgr(IClient* client)
    : m_client(client), m_deviceType(0), m_language(1) {
  prepareProcess();
}

logicMgr::~logicMgr() {}

int logicMgr::onRequest(unsigned short cmd, void* data, unsigned int len, bool) {
  answerUnhandled(cmd, data, len, err_sdk_noAchieve);
  return 1;
}

int logicMgr::onNotify(unsigned short, void*, unsigned int, bool) { return 0; }

int logicMgr::onOther(unsigned short, void*, unsigned int, bool) { return 0; }

int logicMgr::onDb(unsigned short, void*, unsigned int, bool) { return 0; }

int logicMgr::onNetRequest(unsigned short, void*, unsigned int, bool) { return 0; }

void logicMgr::onTimer(short) {}

std::string logicMgr::getPath(short) { return std::string(); }

enLoginMode logicMgr::getLoginMode() { return enLogin_unkown; }

bool logicMgr::isUpdate() { return false; }

void* logicMgr::getCmdData(unsigned short cmd, bool bisReq) {
  return g_cmdData_func(cmd, bisReq);
}

void logicMgr::sendResponse(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync) {
  IdispatchMgr* dispatch = m_client->getDispatchMgr();
  short channelCmd = static_cast<short>(cmd);
  if (resp == nullptr) {
    dispatch->sendtoReponse(channelCmd, nullptr, 0, bsync, 0);
    return;
  }
  innerMsg msg;
  msg.pData = resp;
  msg.len = resp->getSize();
  // A response that cannot be posted goes straight back to its pool.
  if (dispatch->sendtoReponse(channelCmd, &msg, msg.size(), bsync, 0) == 0)
    m_client->freeCmdata(cmd, resp, false);
}

bool logicMgr::sendProgress(int64 localID, int extra_req, int progress, const char* info) {
  auto* resp = static_cast<resp_Progress*>(m_client->getCmdData(logic_cmd_progress, false));
  if (resp == nullptr) return false;
  resp->localID = localID;
  resp->extra_req = extra_req;
  resp->progess = progress;
  resp->info = info != nullptr ? info : "";
  sendResponse(logic_cmd_progress, resp, false);
  return true;
}

void logicMgr::answerUnhandled(unsigned short cmd, void* data, unsigned int len,
                               int32 code) {
  void* request = payloadRecord(data, len);
  // Records of commands from 160 up belong to plug-ins; they are not ours to
  // read or free.
  bool ours = cmd < logic_cmd_max;
  auto* resp = ours ? static_cast<_sdkrespcmd_base*>(m_client->getCmdData(cmd, false))
                    : nullptr;
  if (resp != nullptr) {
    resp->code = code;
    if (request != nullptr)
      resp->localID = static_cast<_sdkcmd_base*>(request)->localID;
  }
  sendResponse(cmd, resp, false);
  if (ours && request != nullptr) m_client->freeCmdata(cmd, request, true);
}

}  // namespace imsdk
