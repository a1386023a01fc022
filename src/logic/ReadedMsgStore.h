// ReadedMsgStore: the read marks that the host set while the client could
// not send them, queued until the next login delivers them. Filled on the
// "net" thread and drained on an "other" thread; every operation holds the
// queue's lock for its whole duration.
#ifndef IMSDK_LOGIC_READEDMSGSTORE_H
#define IMSDK_LOGIC_READEDMSGSTORE_H

#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class ReadedMsgStore {
 public:
  struct message {
    int64 msgID;
    int64 targetId;
  };

  void addMsg(long long msgID, long long targetId);
  // True while marks are queued.
  bool isunReadMsg();
  // Removes the first queued mark of the conversation targetId.
  void delMsg(long long targetId);
  // Removes the first queued mark of exactly that conversation and message
  // (a mark added meanwhile for the same conversation stays).
  void delMsg(long long targetId, long long msgID);
  // A copy of the queue, oldest first.
  std::vector<message> getMsgs();
  void clear();

 private:
  CLocker _lock;
  std::vector<message> _messages IM_GUARDED_BY(_lock);
};

}  // namespace imsdk

#endif
