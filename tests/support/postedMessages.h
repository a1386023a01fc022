// postedMessages: stored messages handed to a client's "notify" channel as
// the poll's decoder hands them over (the wire left out): the channel owns
// each record once it took it, and a full channel is waited for, as the
// poll's handler does.
#ifndef IMTEST_SUPPORT_POSTEDMESSAGES_H
#define IMTEST_SUPPORT_POSTEDMESSAGES_H

#include <chrono>
#include <thread>
#include <vector>

#include "aphead_types.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "net/netCmd.h"
#include "net/notifyRecords.h"

namespace imtest {

inline void postStoredMessages(
    imsdk::IClient* client,
    const std::vector<com::yox::im::service::MessageStorageBean>& msgs) {
  for (const auto& m : msgs) {
    auto* record = static_cast<com::yox::im::service::MessageStorageBean*>(
        imsdk::notifyRecords::make(net_notify_msgStore));
    *record = m;
    innerMsg msg;
    msg.pData = record;
    msg.len = imsdk::notifyRecords::length(net_notify_msgStore);
    while (client->getDispatchMgr()->sendtoNotifyer(static_cast<short>(net_notify_msgStore),
                                                    &msg, msg.size(), false, 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace imtest

#endif
