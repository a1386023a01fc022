// msgStoreBatch: one transaction on each of the user's files that storing
// messages writes - the main file (read marks, recent contacts), the
// working and the history message files - held for the object's lifetime.
// The stores' own guards join these transactions, so the messages of a
// whole batch cost one commit per file instead of several per message or
// conversation. No network call may run inside: the files stay locked for
// writing until the end, and other threads' writes on the same connections
// join the batch.
//
// Leaving the scope commits history, then the working set, then the main
// file, each checked. The read marks in the main file tell the next
// offline pull where to start, so they must never get ahead of the rows:
// when the history commit fails the working set and the main file are
// rolled back, when the working set's fails the main file is, and the
// failure is logged. The next pull then fetches the batch's messages
// again. A batch that joined an outer one leaves the decision to it. While
// a batch owns the main file's transaction the message path reads each
// conversation's read mark once (cacheMgr::keepReadMarks).
#ifndef IMSDK_CACHEMGR_MSGSTOREBATCH_H
#define IMSDK_CACHEMGR_MSGSTOREBATCH_H

#include "dbMgr/DbTranscationHelper.h"

namespace imsdk {

class cacheMgr;

class msgStoreBatch {
 public:
  explicit msgStoreBatch(cacheMgr& cache);
  ~msgStoreBatch();

  msgStoreBatch(const msgStoreBatch&) = delete;
  msgStoreBatch& operator=(const msgStoreBatch&) = delete;

 private:
  cacheMgr& m_cache;
  DbTranscationHelper m_main;
  DbTranscationHelper m_working;
  DbTranscationHelper m_history;
};

}  // namespace imsdk

#endif
