// chatLogic: one page of a conversation's pull, asked again with fewer
// messages while the server's answer is too large to be read whole, and the
// message too large even alone, which the pull passes and the host is told
// of.
#include <algorithm>

#include "cacheMgr/cacheMgr.h"
#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "cmd/cmdTable.h"
#include "core/IClient.h"
#include "core/IlogicMgr.h"
#include "core/errCode.h"
#include "logic/featureFrame.h"

namespace imsdk {

namespace {

// The most messages a page is asked for.
const int kFullPage = 30;

}  // namespace

int chatLogic::fetchPage(int64 targetID, int64 start, int& size,
                         com::yox::im::ap::MessageStorageResult& page) {
  for (;;) {
    page = com::yox::im::ap::MessageStorageResult();
    if (getMsgsFromNet(targetID, start, -size, page) != 0) return -1;
    if (page.code != err_sdk_tooLarge) {
      size = std::min(kFullPage, size * 2);
      return 0;
    }
    if (size > 1) {
      size /= 2;
      featureLog(_plogic, enlog_trace, LogTagChat,
                 "offline pull of %lld: a page after %lld too large, asked again with %d",
                 static_cast<long long>(targetID), static_cast<long long>(start), size);
      continue;
    }
    // The one message after start does not fit even alone. It came without
    // its long texts, or not at all (then the page fails, as any page).
    if (page.msgs.messageList.size() != 1) return -1;
    tellTooLarge(targetID, page.msgs.messageList.front());
    return 1;
  }
}

void chatLogic::tellTooLarge(int64 targetID,
                             const com::yox::im::service::MessageStorageBean& message) {
  featureLog(_plogic, enlog_warn, LogTagChat,
             "message %lld of %lld too large to receive: passed without its text",
             static_cast<long long>(message.messageID), static_cast<long long>(targetID));
  auto* event = takeEvent<resp_msgBean>(_plogic, logic_cmd_msgStore);
  if (event == nullptr) return;
  setRespCode(event, err_sdk_tooLarge);
  event->msg = msgConverter::fromStorage(message);
  event->msg.message.clear();
  event->msg.targetID = targetID;
  // It tells of nothing stored, but goes the way of every event 39.
  if (!_cache->toldPending(event, {})) {
    _plogic->getIClient()->freeCmdata(logic_cmd_msgStore, event, false);
    return;
  }
  postEvent(_plogic, logic_cmd_msgStore, event, false);
}

}  // namespace imsdk
