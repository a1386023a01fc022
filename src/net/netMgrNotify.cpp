// netMgr's notification pieces: the notification records it hands out and
// takes back and the heartbeat of its channel.
#include "net/netMgr.h"
#include "net/notifyRecords.h"

namespace imsdk {

void* netMgr::getNotifyData(unsigned short type) { return notifyRecords::make(type); }

void netMgr::freeNotifyData(unsigned short type, void* record) {
  notifyRecords::release(type, record);
}

long long netMgr::getLastHBTime() { return m_notifyChannel.getLastHBTime(); }

void netMgr::setLastHBTime(int64 ms) { m_notifyChannel.setLastHBTime(ms); }

}  // namespace imsdk
