// msgStoreBatch: one transaction on each of the user's files that storing
// messages writes - the main file (read marks, recent contacts), the
// working and the history message files - held for the object's lifetime.
// The stores' own guards join these transactions, so the messages of a
// whole batch cost one commit per file instead of several per message or
// conversation. No network call may run inside: the files stay locked for
// writing until the end. Batches take turns (msgBatchGate): one of another
// thread waits until the open one has ended, and so do the host's local
// write commands (logicMgr::runCmd), which then commit apart. Any other
// thread's write on the same connections (a command's after its server
// call, a synchronisation's) waits for the batch's transaction on that
// file to end and commits apart too (dbWriteTurn), unless that thread
// holds an engine lock: then it joins the batch, and a rollback of the
// batch applies it again on its own (dbJoinedWrites).
//
// Leaving the scope commits history, then the working set, then the main
// file, each checked. The read marks in the main file tell the next
// offline pull where to start, so they must never get ahead of the rows:
// when the history commit fails the working set and the main file are
// rolled back, when the working set's fails the main file is, and the
// failure is logged. Each commit that fails busy (another connection reads
// the file) is retried first (dbUtils::commitTransaction). A batch that
// still fails has the offline pull run again (cacheMgr::pullFailedBatch),
// which fetches the conversations it held from the read marks it left, so
// the session keeps no hole; a batch whose owner holds other locks
// (notifyBatch) posts that pull itself once it has let them go. A batch
// that joined an outer one leaves the decision to it. While
// a batch owns the main file's transaction the message path reads each
// conversation's read mark once (cacheMgr::keepReadMarks).
#ifndef IMSDK_CACHEMGR_MSGSTOREBATCH_H
#define IMSDK_CACHEMGR_MSGSTOREBATCH_H

#include "cacheMgr/msgBatchGate.h"
#include "dbMgr/DbTranscationHelper.h"

namespace imsdk {

class cacheMgr;

class msgStoreBatch {
 public:
  // postsPull false: the owner calls cacheMgr::pullFailedBatch() after the
  // batch, once it holds no engine lock.
  explicit msgStoreBatch(cacheMgr& cache, bool postsPull = true);
  // Ends the batch (end()) unless it has ended.
  ~msgStoreBatch();

  // Ends the batch now, as leaving the scope does: whether what it wrote
  // is stored (a batch that joined an outer one: true, the outer one
  // decides).
  bool end();

  msgStoreBatch(const msgStoreBatch&) = delete;
  msgStoreBatch& operator=(const msgStoreBatch&) = delete;

 private:
  // Commits the three files in order; false, with all of them rolled back,
  // when one fails.
  bool commitAll();

  cacheMgr& m_cache;
  bool m_postsPull;
  bool m_ended = false;
  bool m_stored = true;
  // Taken before the transactions begin: no other thread's batch is open.
  msgBatchGate::turn m_turn;
  DbTranscationHelper m_main;
  DbTranscationHelper m_working;
  DbTranscationHelper m_history;
};

}  // namespace imsdk

#endif
