// notifyChannel: heartbeat and network notices; see notifyChannel.h.
#include "net/notifyChannel.h"

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "net/InetMgr.h"

namespace imsdk {

notifyChannel::notifyChannel(InetMgr* owner)
    : m_bRun(false), m_bNetUp(false), m_pNetMgr(owner), m_lastHBTime(0) {}

notifyChannel::~notifyChannel() { stopNotify(); }

bool notifyChannel::startNotify() { return false; }

void notifyChannel::stopNotify() { m_bRun.store(false); }

void notifyChannel::pullNotifyMsg() {}

void notifyChannel::sendNetNotifer(signed char state) {
  const bool up = state == 0;
  bool was = !up;
  // Only the thread that flips the flag posts the notice.
  if (!m_bNetUp.compare_exchange_strong(was, up)) return;
  IClient* client = m_pNetMgr->getIClient();
  auto* rec = static_cast<resp_netNotifyer*>(client->getCmdData(logic_cmd_netNotifyer, false));
  if (rec == nullptr) return;
  rec->type = state;
  innerMsg msg;
  msg.pData = rec;
  msg.len = rec->getSize();
  IdispatchMgr* dispatch = client->getDispatchMgr();
  if (dispatch == nullptr ||
      dispatch->sendtoReponse(logic_cmd_netNotifyer, &msg, msg.size(), false, 0) == 0)
    client->freeCmdata(logic_cmd_netNotifyer, rec, false);
}

int64 notifyChannel::getLastHBTime() {
  CLockHelper guard(&m_hbLock, true);
  return m_lastHBTime;
}

void notifyChannel::setLastHBTime(int64 now) {
  CLockHelper guard(&m_hbLock, true);
  m_lastHBTime = now;
}

}  // namespace imsdk
