// netMgr's notification pieces: the notification records it hands out and
// takes back, the catch-up pull and the heartbeat of its channel.
#include "net/netMgr.h"
#include "net/notifyRecords.h"

namespace imsdk {

void* netMgr::getNotifyData(unsigned short type) { return notifyRecords::make(type); }

void netMgr::freeNotifyData(int type, void* record) {
  if (type < 0 || type > 0xFFFF) return;
  notifyRecords::release(static_cast<unsigned short>(type), record);
}

void netMgr::pullNotifyMsg() { m_notifyChannel.pullNotifyMsg(); }

int64 netMgr::getLastHBTime() { return m_notifyChannel.getLastHBTime(); }

void netMgr::setLastHBTime(int64 ms) { m_notifyChannel.setLastHBTime(ms); }

}  // namespace imsdk
