// msgStoreBatch: messages a caller stores together, as tasks of the user's
// store sequence that share its group commits (one transaction per file,
// committed history, working set, members' file, main file) instead of a
// commit of their own each.
//
// The caller posts each message's store work (its rows, then the marks
// they allow); the work runs on the sequence, each task inside its own
// savepoint, and end() waits until every group that held the batch's tasks
// has committed or been taken back. The recent contacts' rows of the
// messages stored are written by the batch's last task, so they commit
// with them. What the tasks leave for after the commit (storedEffects: the
// recent contacts the host's list in memory takes, the messages the host
// was told of that are now stored, the gap pulls their marks asked for) is
// applied by the caller once the batch is decided, off the sequence: a
// host event or a pull never leaves for work that a failed commit took
// back.
//
// A batch opened on a thread that has one open already joins it: its tasks
// go into the outer batch, which decides. A batch that could not be stored
// has the conversations it held pulled again (cacheMgr::pullFailedBatch);
// one whose owner must let other things go first (the notification batch)
// posts that pull itself.
#ifndef IMSDK_CACHEMGR_MSGSTOREBATCH_H
#define IMSDK_CACHEMGR_MSGSTOREBATCH_H

#include <memory>
#include <utility>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

class cacheMgr;

// What a batch's tasks leave for after its commit, in the order they ran.
struct storedEffects {
  // Recent-contact entries of the stored messages.
  std::vector<st_dbReContactBean> contacts;
  // Messages stored: (conversation, message id).
  std::vector<std::pair<int64, int64>> stored;
  // Gap pulls the marks asked for: (conversation, newest id to reach).
  std::vector<std::pair<int64, int64>> gaps;
  // Conversations whose first mark the batch set: lost with it.
  std::vector<int64> startedMarks;

  void append(storedEffects&& other);
};

class msgStoreBatch {
 public:
  // postsPull false: the owner calls cacheMgr::pullFailedBatch() after the
  // batch, once it holds no engine lock.
  explicit msgStoreBatch(cacheMgr& cache, bool postsPull = true);
  // Ends the batch (end()) unless it has ended.
  ~msgStoreBatch();

  // Posts work to run on the store sequence as one task of the batch;
  // false when the sequence refused it (no files open, another session's
  // work, the sequence stops).
  bool post(storeSequence::task work);
  // Closes the batch, waits until its tasks are decided and applies their
  // effects: whether every one of them is stored (a batch that joined an outer one:
  // true, the outer one decides).
  bool end();

  // On the store sequence, within a task of a batch: the effects the task
  // leaves (kept only when it reports success); null anywhere else.
  static storedEffects* effects();

  msgStoreBatch(const msgStoreBatch&) = delete;
  msgStoreBatch& operator=(const msgStoreBatch&) = delete;

 private:
  cacheMgr& m_cache;
  bool m_postsPull;
  bool m_ended = false;
  bool m_stored = true;
  // The batch this thread had open already, which this one joins.
  msgStoreBatch* const m_outer;
  std::unique_ptr<storeSequence::batch> m_batch;
  std::shared_ptr<storedEffects> m_effects;
  size_t m_posted = 0;
};

}  // namespace imsdk

#endif
