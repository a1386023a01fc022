// cmdAnswer: taking, filling and posting one response record.
#include "logic/cmdAnswer.h"

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "common/workSession.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "logic/logicMgr.h"

namespace imsdk {

// Gives a host command a single answer. The constructor takes the response record and opens a
// ticket for the current session; send, dismiss or handOver then settles that ticket. They share
// m_done, so the destructor's send posts only when nothing has ended the answer before.
int64 requestLocalID(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return 0;
  void* record = static_cast<innerMsg*>(data)->pData;
  return record != nullptr ? static_cast<_sdkcmd_base*>(record)->localID : 0;
}

uint64_t requestCall(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return 0;
  return static_cast<innerMsg*>(data)->call;
}

cmdAnswer::cmdAnswer(logicMgr* logic, unsigned short cmd, void* data, unsigned int len,
                     bool sync)
    : m_logic(logic),
      m_cmd(cmdAnsweredAs(cmd)),
      m_sync(sync),
      m_done(false),
      m_posted(false),
      m_resp(nullptr),
      m_ticket(0) {
  // A number at or above logic_cmd_max leaves m_resp null, which is why later uses of the record
  // test it first.
  if (m_cmd < logic_cmd_max) {
    void* record = logic->getIClient()->getCmdData(m_cmd, false);
    m_resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
  }
  const int64 localID = requestLocalID(data, len);
  if (m_resp != nullptr) m_resp->localID = localID;
  // The answer belongs to the session of the work that makes it.
  m_ticket =
      logic->answers().begin(workSession::current(), cmd, localID, requestCall(data, len));
  if (m_ticket == sessionAnswers::kEnded) {
    // Its session ended before it began: the host has its answer now;
    // what the handler makes of it goes nowhere.
    logic->sendError(cmd, localID, false, err_sdk_cancle);
  }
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
  // With needsResponse false a missing record passes, and the handler must then cope with a null
  // record().
  if (needsResponse && m_resp == nullptr) {
    send();
    return false;
  }
  return true;
}

bool cmdAnswer::send() {
  if (m_done) return false;
  // Set before the claim and the post, so a failed post is not tried again by the destructor.
  m_done = true;
  sessionAnswers& answers = m_logic->answers();
  // The claim must come before the post: posting first could give the host a second answer after
  // the session's end had already cancelled the command.
  if (!answers.claim(m_ticket)) {
    // The end of its session answered it as cancelled.
    m_logic->getIClient()->loglog(enlog_warn, enlogm_comm, "other",
                                  "answer %d of an ended session dropped", m_cmd);
    if (m_resp != nullptr) m_logic->getIClient()->freeCmdata(m_cmd, m_resp, false);
    return false;
  }
  m_posted = m_logic->postAnswer(m_cmd, m_resp, m_sync);
  answers.sent(m_ticket);
  return m_posted;
}

void cmdAnswer::dismiss() {
  if (m_done) return;
  m_done = true;
  m_logic->answers().forget(m_ticket);
  if (m_resp != nullptr) m_logic->getIClient()->freeCmdata(m_cmd, m_resp, false);
}

_sdkrespcmd_base* cmdAnswer::handOver() {
  // After send or dismiss the ticket is already settled, so it is not forgotten again.
  if (!m_done) m_logic->answers().forget(m_ticket);
  m_done = true;
  _sdkrespcmd_base* resp = m_resp;
  // From here setCode does nothing, and the caller alone holds the record.
  m_resp = nullptr;
  return resp;
}

}  // namespace imsdk
