// cmdAnswer: taking, filling and posting one response record.
#include "logic/cmdAnswer.h"

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "logic/logicMgr.h"

namespace imsdk {

int64 requestLocalID(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return 0;
  void* record = static_cast<innerMsg*>(data)->pData;
  return record != nullptr ? static_cast<_sdkcmd_base*>(record)->localID : 0;
}

cmdAnswer::cmdAnswer(logicMgr* logic, unsigned short cmd, void* data, unsigned int len,
                     bool sync)
    : m_logic(logic),
      m_cmd(cmdAnsweredAs(cmd)),
      m_sync(sync),
      m_done(false),
      m_posted(false),
      m_resp(nullptr) {
  if (m_cmd < logic_cmd_max) {
    void* record = logic->getIClient()->getCmdData(m_cmd, false);
    m_resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
  }
  if (m_resp != nullptr) m_resp->localID = requestLocalID(data, len);
}

cmdAnswer::~cmdAnswer() { send(); }

void cmdAnswer::setCode(int32 code) {
  if (m_resp != nullptr) m_resp->setResult(code);
}

bool cmdAnswer::check(const void* request, bool needsResponse) {
  if (request == nullptr) {
    setCode(err_sdk_param);
    send();
    return false;
  }
  if (needsResponse && m_resp == nullptr) {
    send();
    return false;
  }
  return true;
}

bool cmdAnswer::send() {
  if (m_done) return false;
  m_done = true;
  m_posted = m_logic->sendResponse(m_cmd, m_resp, m_sync);
  return m_posted;
}

void cmdAnswer::dismiss() {
  if (m_done) return;
  m_done = true;
  if (m_resp != nullptr) m_logic->getIClient()->freeCmdata(m_cmd, m_resp, false);
}

_sdkrespcmd_base* cmdAnswer::handOver() {
  m_done = true;
  _sdkrespcmd_base* resp = m_resp;
  m_resp = nullptr;
  return resp;
}

}  // namespace imsdk
