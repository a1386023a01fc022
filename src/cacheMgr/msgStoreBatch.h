// msgStoreBatch: one transaction on each of the user's files that storing
// messages writes - the main file (read marks, recent contacts), the
// working and the history message files - held for the object's lifetime.
// The stores' own guards join these transactions, so the messages of a
// whole batch cost one commit per file instead of several per message or
// conversation. Leaving the scope commits, as the stores' guards do. No
// network call may run inside: the files stay locked for writing until the
// end, and other threads' writes on the same connections join the batch.
#ifndef IMSDK_CACHEMGR_MSGSTOREBATCH_H
#define IMSDK_CACHEMGR_MSGSTOREBATCH_H

#include "dbMgr/DbTranscationHelper.h"

namespace imsdk {

class cacheMgr;

class msgStoreBatch {
 public:
  explicit msgStoreBatch(cacheMgr& cache);

  msgStoreBatch(const msgStoreBatch&) = delete;
  msgStoreBatch& operator=(const msgStoreBatch&) = delete;

 private:
  // Committed in reverse order: history, working set, main file.
  DbTranscationHelper m_main;
  DbTranscationHelper m_working;
  DbTranscationHelper m_history;
};

}  // namespace imsdk

#endif
