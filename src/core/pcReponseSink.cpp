// pcReponseSink: delivery to a synchronous waiter or the host callback, and
// the release of records after delivery.
#include "core/pcReponseSink.h"

#include <cxxabi.h>

#include <exception>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "common/lockLedger.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IPluginSlot.h"
#include "core/SyncHelper.h"
#include "core/innerMsg.h"
#include "core/torvane.h"

namespace imsdk {

namespace {

// One call of the host's callback. What it throws stops at this boundary:
// the engine's thread logs it and goes on with the next delivery (a
// thread's cancellation still unwinds).
void callHost(IClient* client, imMsgCallBack* callback, unsigned short cmd, void* record,
              int len) {
  // A copy: the exception is gone once its handler ends.
  std::string what;
  try {
    callback->onMsg(cmd, record, len);
    return;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "not a std::exception";
  }
  client->loglog(enlog_err, enlogm_comm, "app", "the host's callback threw at msg = %d: %s",
                 cmd, what.c_str());
}

}  // namespace

pcReponseSink::pcReponseSink() : call_back(nullptr), m_inHost(0) {}

pcReponseSink::~pcReponseSink() {}

void pcReponseSink::setCallBack(imMsgCallBack* callback) {
  CLockHelper guard(&m_hostLock, true);
  call_back = callback;
}

int pcReponseSink::detach() {
  CLockHelper guard(&m_hostLock, true);
  call_back = nullptr;
  return m_inHost;
}

imMsgCallBack* pcReponseSink::enterHost() {
  CLockHelper guard(&m_hostLock, true);
  if (call_back != nullptr) ++m_inHost;
  return call_back;
}

void pcReponseSink::leaveHost() {
  CLockHelper guard(&m_hostLock, true);
  --m_inHost;
}

int pcReponseSink::onReponse(IClient* client, unsigned short cmd, void* msg, void*, void*) {
  imMsgCallBack* callback = enterHost();
  if (callback == nullptr) return 0;
  struct leaving {
    pcReponseSink* sink;
    ~leaving() { sink->leaveHost(); }
  } leave{this};
  lockLedger::waiting("the host's callback");
  if (msg == nullptr) {
    callHost(client, callback, cmd, nullptr, 0);
    return 1;
  }
  auto* payload = static_cast<innerMsg*>(msg);
  auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(payload->pData));
  if (resp != nullptr) {
    const SyncHelper::taken taken =
        SyncHelper::instance()->deliver(cmd, client->getClientID(), *payload);
    if (taken == SyncHelper::kDropped) logDropped(client, cmd, resp->localID);
    if (taken != SyncHelper::kNotTaken) return 1;
  }
  callHost(client, callback, cmd, payload->pData, payload->len);
  return 1;
}

void pcReponseSink::logDropped(IClient* client, unsigned short cmd, int64 localID) {
  client->loglog(enlog_warn, enlogm_comm, "app",
                 "answer msg = %d localID = %lld dropped: its synchronous caller was released "
                 "unanswered",
                 cmd, static_cast<long long>(localID));
}

void pcReponseSink::releaseReponse(IClient* client, unsigned short cmd, void* msg) {
  releaseRecord(client, cmd, msg);
}

void pcReponseSink::releaseRecord(IClient* client, unsigned short cmd, void* msg) {
  if (msg == nullptr) return;
  void* record = static_cast<innerMsg*>(msg)->pData;
  if (record == nullptr) return;
  // Every record goes back, recent-contact pages of every flag included: the
  // host copies what it keeps, and a page kept out of its pool is lost.
  if (cmd > logic_cmd_max) {
    client->getPluginSlot()->freeData(cmd, record);
  } else {
    client->freeCmdata(cmd, record, false);
  }
}

}  // namespace imsdk
