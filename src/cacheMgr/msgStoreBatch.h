// msgStoreBatch: messages a caller stores together, as tasks of the user's
// store sequence that share its group commits (one transaction per file,
// committed history, working set, members' file, main file) instead of a
// commit of their own each.
//
// The caller posts each message's store work (its rows, then the marks
// they allow); the work runs on the sequence (possibly more than once: see
// storeSequence.h), close() lets the group commit once the last has run,
// and end() waits until every task is decided. The recent contacts' rows
// of the messages stored are written by the batch's last task, so they
// commit with them. What each task leaves for after the commit
// (storedEffects: the recent contacts the host's list in memory takes, the
// host's events of the messages new to it and the told tickets they carry,
// the gap pulls its marks asked for) is applied by the caller once the
// batch is decided, off the sequence, for the tasks that are stored and
// for them alone: a host event or a pull never leaves for work that was
// taken back (whose tickets the sequence takes back as it decides), and a
// task's effects count once however often it ran.
//
// A batch opened on a thread that has one open already joins it: its tasks
// go into the outer batch, which decides. A batch with a task that was not
// stored has the conversations it held pulled again, when the repair's
// schedule says (cacheMgr::pullFailedBatch, pullRepair); one whose owner
// must let other things go first (the notification batch, the pull) asks
// for that pull itself.
//
// Who owns what: the batch belongs to the thread that opened it (posts,
// close(), end()); its tasks' slots of effects are written by the store
// sequence while a task runs and read by the owner only after end().
#ifndef IMSDK_CACHEMGR_MSGSTOREBATCH_H
#define IMSDK_CACHEMGR_MSGSTOREBATCH_H

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

class cacheMgr;

// What a batch's task leaves for after its commit, in the order it ran.
struct storedEffects {
  // The recent-contact entry of the task's message as its post built it,
  // shared with the task rather than copied on the store sequence; null
  // when the task made its own (contacts).
  std::shared_ptr<const st_dbReContactBean> posted;
  // Recent-contact entries of the stored messages, after posted.
  std::vector<st_dbReContactBean> contacts;
  // The task stored a message new to the host: what its post gave to tell
  // the host of it (event 39), if anything, runs once the batch is decided.
  bool newToHost = false;
  // Ids of the messages a pull's task stored that are new to the host (its
  // own conversation's), which the pull tells the host of.
  std::vector<int64> pulled;
  // Gap pulls the marks asked for: (conversation, newest id to reach).
  std::vector<std::pair<int64, int64>> gaps;
  // The conversation without a mark whose gap pull the host's event of the
  // task's message waits for (0: none): the host meets a conversation new
  // on the device with its unread count stored.
  int64 tellAfterGap = 0;
  // Conversations whose first mark the task set.
  std::vector<int64> startedMarks;
  // Tickets of the told positions the task opened for the host's events
  // (cacheMgr::tellFrom): a run that fails, or that is taken back with its
  // group, takes them back.
  std::vector<int64> told;
};

// What a batch's task stores: the conversation it belongs to (0: none) and
// whether it is a round of a pull.
struct batchTask {
  int64 targetID = 0;
  bool pullRound = false;
};

// How a batch's tasks that were not stored failed, and whose pull rounds
// stored (see pullRepair).
struct batchOutcome {
  // A task was taken back with its group (the group was not committed).
  bool unstored = false;
  // The conversations of tasks a file refused on their own.
  std::vector<int64> refused;
  // The conversations of the pull rounds stored.
  std::vector<int64> pulled;
};

class msgStoreBatch {
 public:
  // postsPull false: the owner calls cacheMgr::pullFailedBatch() after the
  // batch, once it holds no engine lock.
  explicit msgStoreBatch(cacheMgr& cache, bool postsPull = true);
  // Ends the batch (end()) unless it has ended.
  ~msgStoreBatch();

  // Tells the host of a stored message, with the tickets its task opened;
  // kept by the batch's owner, never handed to the sequence.
  using hostTell = std::function<void(const std::vector<int64>& tickets)>;
  // Posts work to run on the store sequence as the batch's next task
  // (numbered from 0); false when the sequence refused it (no files open,
  // another session's work, the sequence stops). tell runs after the
  // commit when the task is stored and marked its message new to the host.
  bool post(storeSequence::task work, batchTask of = batchTask(), hostTell tell = hostTell());
  // Tasks posted so far (the next one's number).
  size_t posted() const { return m_posted; }
  // Closes the batch without waiting: nothing more is posted to it, and
  // its group commits once its last task has run (see storeSequence's
  // batch). A batch that joined an outer one: nothing.
  void close();
  // Whether every task posted so far is decided (does not wait; a batch
  // that joined an outer one: true).
  bool decided();
  // Closes the batch, waits until its tasks are decided and applies the
  // effects of those stored: whether every one of them is stored (a batch
  // that joined an outer one: true, the outer one decides).
  bool end();
  // After end(): whether the batch's task i is stored (a batch that joined
  // an outer one: true).
  bool stored(size_t i);
  // The effects task i left when it is stored; null otherwise.
  const storedEffects* effectsOf(size_t i);

  // On the store sequence, within a task of a batch: the effects the task
  // leaves (kept only when it is stored); null anywhere else.
  static storedEffects* effects();

  msgStoreBatch(const msgStoreBatch&) = delete;
  msgStoreBatch& operator=(const msgStoreBatch&) = delete;

 private:
  cacheMgr& m_cache;
  bool m_postsPull;
  bool m_closed = false;
  bool m_ended = false;
  // The batch's last task writes the recent contacts.
  bool m_merging = false;
  bool m_stored = true;
  // The batch this thread had open already, which this one joins.
  msgStoreBatch* const m_outer;
  std::unique_ptr<storeSequence::batch> m_batch;
  // Per task posted, what its last run left (nothing after a failed run).
  // Written by the sequence through a pointer to its own entry while the
  // caller adds entries: a deque keeps each in place.
  std::shared_ptr<std::deque<storedEffects>> m_slots;
  // Per task (by number) that ran, its slot of effects, which the outcome's
  // hook reads for the marks it started and the tickets it opened. Touched
  // on the sequence only.
  std::shared_ptr<std::vector<storedEffects*>> m_ran;
  std::vector<bool> m_storedTasks;
  std::vector<batchTask> m_tasks;
  // Per task posted, what tells the host of its message (owner's only).
  std::vector<hostTell> m_tells;
  size_t m_posted = 0;
};

}  // namespace imsdk

#endif
