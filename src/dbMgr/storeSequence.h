// storeSequence: the one thread that owns a signed-in user's store - the
// user's connections, the stores over them and every statement run on
// them - and its queue. It is started when the user's files open, opens
// and closes them as tasks of its own, and stops when they close. Every
// other thread hands it work:
// - run(t): t runs ahead of the batches' tasks (below) that other threads
//   posted and are still queued, behind everything else, and the caller
//   waits for its end. A posted group open at the time is decided first,
//   and what t writes commits on its own before run returns: a host
//   command that answers after its write is answered after the commit, and
//   a read sees only what has committed.
// - post(t): t is queued and the caller goes on. For writes that a later
//   pull repairs (read marks, stamps, recent contacts, messages). Posted
//   tasks run in order and commit in groups: one transaction per grouped
//   file, opened before a group's first task and committed in the files'
//   order when a run() is next, when the queue is empty and a batch's
//   caller waits for the group or closed the batch its last batch task
//   belongs to (plain posts run after that task ride along), or when the
//   queue has been silent for kGroupMs; and, between two batches (never
//   inside one batch's tasks queued back to back, though possibly at a
//   plain post between them), once kGroupTasks tasks ran or kGroupMs
//   passed since the group began.
// - batch: posts whose caller learns, once they have all been decided,
//   which of them are stored (a notification batch that sends its host
//   events after the commit, the offline pull's rounds). Its caller bounds
//   it: a batch is one burst or one page. A batch may also hold its tasks
//   and hand them over kHandOff at a time (hold()): one entry of the queue
//   for them all, each still decided on its own. Held tasks are handed
//   over before anything else the same thread hands to a sequence, and at
//   the batch's close, finish() or decided(): a thread's work keeps its
//   order, and a run() of another thread waits at most for the tasks
//   handed over with the one in hand.
//
// A group's outcome, per task and per file:
// - Tasks run straight in the group's transactions, without a savepoint.
//   When one reports failure, the group is rolled back to its checkpoint
//   (its start at first) and its tasks since run again one by one, each
//   inside a savepoint on every grouped file it writes, so that exactly the
//   tasks that fail again are taken back; the checkpoint then moves to the
//   end of them and the group goes on without savepoints. So a task runs at
//   most twice in its group, however many of the group's tasks fail, and
//   what it does outside the files (caches, marks kept in memory, host
//   events) follows from its outcome, never from its running.
// - A task is stored when its last run reported success and its group
//   committed on every file. The files commit in the order setGroupFiles
//   names them, the file whose rows witness the others' (the main file's
//   marks) last. A file whose transaction SQLite ended under the group (an
//   I/O error, a full disk) fails the group before anything commits. A
//   COMMIT that fails rolls that file and every later one back, and the
//   earlier files that committed have the rows the group inserted into
//   them taken back (on the files named for it: the message tables, whose
//   rows tell what the host was told of), each in a transaction of its own.
//   The group then stored nothing: its tasks are taken back, and the files
//   hold what they held before it but for writes that are not inserts
//   (a stamp, a trim), which later pulls repair. A take-back that fails in
//   its turn leaves the rows as a crash between the two commits would.
// - What tasks leave in memory to be written once per group rather than
//   once per task (setPendingWrites: the settable marks) is written into
//   the group's transactions before it commits; a write that fails counts
//   as a task's failure (the group runs again one by one). While tasks run
//   one by one, each task's pending writes follow it inside its savepoint.
//   A group, or a task's savepoint, that rolls back drops what is pending,
//   so that it never outlives the rows it came from.
// - Nothing of a run() is ever inside a group.
//
// The sequence waits for a file another connection holds (the plug-in's
// or the older core's readers) at most kBusyBoundMs in all per run() task,
// per group's commits and per take-back; a grouped file never spills its
// page cache in the middle of a group (which would wait for every reader),
// so a group's writes stay in memory until its commit. A queued host
// command therefore waits behind a reader for about three bounds at most.
//
// A task carries the login session it was handed over in
// (workSession::current()); one of a session other than the sequence's is
// refused. Tasks run bound to their session.
//
// The sequence is a leaf of the lock ledger (kName): a task takes no engine
// lock but innermost ones, calls no server, posts nothing it then waits
// for and never calls the host, and run() or a batch's finish() from the
// sequence itself is refused. Any thread may therefore wait for it while
// holding engine locks (lockLedger::waitingForLeaf); the test build stops
// the process when a task breaks the rule. In the test build every store
// entry also checks that it runs on the sequence that owns it (check()).
#ifndef IMSDK_DBMGR_STORESEQUENCE_H
#define IMSDK_DBMGR_STORESEQUENCE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/queueLock.h"
#include "common/threadSafety.h"

namespace imsdk {

class dbUtils;

class storeSequence {
 public:
  // A task reports whether it did its work; false takes a posted task back
  // and makes run() return false.
  using task = std::function<bool()>;

  // The bounds of a group of posted tasks.
  static constexpr size_t kGroupTasks = 256;
  // The most tasks a batch holds before it hands them over.
  static constexpr size_t kHandOff = 32;
  static constexpr int kGroupMs = 20;
  // The sequence's waits for a file another connection holds, in all per
  // run() task, per group's commits and per take-back.
  static constexpr int kBusyBoundMs = 400;
  // The leaf's name in the lock ledger.
  static const char* const kName;

  storeSequence();
  // Stops the sequence (without a last task) if it runs.
  ~storeSequence();

  // Starts the thread for the work of session (0: any work). False when it
  // runs already.
  bool start(unsigned int session);
  // Takes no more tasks, runs every task queued before the call, commits
  // the open group, runs last (when given) and ends the thread; returns
  // once it has ended. Several callers at once: each returns once it has.
  // Nothing when the sequence does not run. Not from the sequence itself.
  void stop(const task& last = task());
  bool running();
  // The session whose work the sequence takes.
  unsigned int session();

  // The grouped files, in the order their group transactions commit (the
  // files the others depend on last), and those of them whose inserted rows
  // a later file's failed COMMIT takes back; null entries are left out. A
  // grouped file's page cache does not spill. From a task (or before
  // start).
  void setGroupFiles(const std::vector<dbUtils*>& files,
                     const std::vector<dbUtils*>& rowsTakenBack = {});

  // What tasks leave in memory for their group's end (see above): keep
  // true writes it on the sequence's connections (false when a write
  // failed), keep false drops it. Called on the sequence before a group
  // commits, after each task run one by one or by run(), and whenever a
  // group or a task's savepoint rolls back. From a task (or before start).
  using pendingWrites = std::function<bool(bool keep)>;
  void setPendingWrites(pendingWrites writes);

  // See above. False when the task was refused (the sequence does not run
  // or stops, the caller is the sequence itself, the caller's session is
  // not the sequence's) or, for run(), when it reported failure or its
  // commit failed.
  bool run(task t);
  bool post(task t);

  // A caller's posted tasks whose outcome it waits for, over a scope.
  class batch {
   public:
    explicit batch(storeSequence& sequence);
    // finish(), when not called.
    ~batch();
    // Posts t as part of the batch; false when refused (also once the
    // batch is closed). The tasks taken are numbered from 0 in the order
    // they were posted.
    bool post(task t);
    // Holds t as part of the batch, handing what it holds over once that is
    // kHandOff tasks (see above); false once the batch is closed. Tasks the
    // sequence refuses at their hand-over keep their numbers, decided as
    // not stored, and refused() tells.
    bool hold(task t);
    // Hands what the batch holds over now. False when the sequence refused it.
    bool handOver();
    // Closes the batch without waiting: nothing more is posted to it, and
    // the group holding its last task commits once that task has run, as
    // it does when the caller waits, instead of waiting for more work.
    void close();
    // Closes the batch and waits until each of its tasks is decided: true
    // when every one of them is stored and none was refused. Later calls
    // return the same. False at once from the sequence itself. The tasks
    // (what they captured) are destroyed here, not on the sequence.
    bool finish();
    // After finish(): whether task i is stored.
    bool stored(size_t i);
    // From a later task of the batch, on the sequence: per task taken so
    // far, whether it still stands - stored, or in the group that runs the
    // caller and shares its fate; false once it is taken back or failed.
    std::vector<bool> standing();
    // After finish(): whether task i reported failure in a group that
    // committed (it was taken back on its own, not with its group).
    bool refusedAlone(size_t i);
    // Hands over what the batch holds, then whether every task posted so
    // far is decided (does not wait). The batch's owner only.
    bool decided();
    // On the sequence, as a group decides each task of the batch it held:
    // its number and whether it is stored - before any task of a later
    // group runs, so that what the sequence keeps of the outcome is there
    // for them, whenever the caller learns it. Set before the first post.
    using decidedFn = std::function<void(size_t task, bool stored)>;
    void onDecided(decidedFn fn);
    // Tasks of the batch that reported failure (taken back alone), and that
    // a failed group took back.
    size_t failedTasks();
    size_t takenBack();
    // Some task of the batch was refused.
    bool refused();

    batch(const batch&) = delete;
    batch& operator=(const batch&) = delete;

   private:
    storeSequence& m_sequence;
    std::shared_ptr<struct batchState> m_state;
    // Tasks held, not handed over yet, and the session they were held in
    // (the owner's thread only).
    std::vector<task> m_held;
    unsigned int m_heldSession = 0;
    bool m_closed;
    bool m_finished;
    bool m_result;
    // Per task, as finish() found them all decided (empty before, or when
    // finish() was refused): the caller reads them without taking the
    // lock the sequence works under.
    std::vector<bool> m_stored;
    std::vector<bool> m_refusedAlone;
    bool m_known = false;
    // The decided tasks finish() took from the sequence: destroyed with the
    // batch, on its owner's thread, once the owner has told what it stored
    // rather than before.
    std::vector<task> m_spent;
  };

  // The calling thread is this sequence's.
  bool onSequence() const;
  // The test build's sequence checker: stops the process, naming entry,
  // when a store entry owned by owner (null: by nobody) is reached off that
  // sequence's thread. Nothing in other builds.
  static void check(const storeSequence* owner, const char* entry);

  storeSequence(const storeSequence&) = delete;
  storeSequence& operator=(const storeSequence&) = delete;

 private:
  // The queue's own lock (queueLock).
  using held = queueLock::held;

  struct runState;
  struct entry {
    task fn;
    // Or several tasks of a batch handed over together, numbered from
    // index on.
    std::vector<task> tasks;
    unsigned int session = 0;
    std::thread::id from;               // the thread that handed it over
    std::shared_ptr<batchState> batch;  // posted through a batch
    size_t index = 0;                   // its number in the batch
    runState* waiter = nullptr;         // run(): the caller's
  };
  // A task of the open group and what its last run reported.
  struct ran {
    entry e;
    bool ok;
  };
  using clock = std::chrono::steady_clock;

  // Queues e unless refused: a run() after the last task of its own thread
  // or of another run(), a posted task at the end.
  bool enqueue(entry e);
  // Puts e in its place in the queue.
  void queue(entry e) IM_REQUIRES(m_lock);
  void loop();
  enum step { hostTask, postedTask, closeGroup, finished };
  // What the sequence does next, waiting until there is something: a
  // task taken into e (a run()'s or a posted one), the open group's
  // commit, or the end (stopping and drained).
  step next(entry& e) IM_REQUIRES(m_lock);
  void runHost(entry& e);
  // Runs e's task, or each of the tasks handed over in it in turn.
  void runPosted(entry e);
  void runOne(entry e);
  // Runs e's task bound to its session; false when it reported failure.
  bool runTask(entry& e);
  // Begins the group's transaction on each open file.
  void beginGroup();
  void openGroup();
  // Rolls the group back to its checkpoint, runs its tasks since again one
  // by one, each inside savepoints of its own, and sets the checkpoint
  // after them; false when a file was lost meanwhile.
  bool rerunOneByOne();
  // A file whose transaction the group began has ended under it.
  bool lostFile();
  // Rolls back what is open of the group on every file, and drops what its
  // tasks left pending.
  void rollbackGroup();
  // What tasks left pending, written (false when a write failed) or dropped.
  bool writePending();
  void dropPending();
  // Commits the open group (in the files' order), taking back what earlier
  // files committed when a later one fails, and decides its tasks.
  void endGroup();
  // Whether the open group must end before the next posted task (bounds,
  // a waiting run()); under the queue's lock.
  bool groupDue() IM_REQUIRES(m_lock);
  // The group's tasks are decided: stored when committed and their last
  // run succeeded.
  void decide(bool committed);

  queueLock m_lock;
  std::condition_variable_any m_work;     // the sequence waits for tasks
  std::condition_variable_any m_decided;  // callers wait for outcomes
  std::deque<entry> m_queue IM_GUARDED_BY(m_lock);
  // The sequence waits on m_work: a task queued meanwhile wakes it. While
  // it works, a post only queues (no wake-up for a thread that is awake).
  bool m_waiting IM_GUARDED_BY(m_lock) = false;
  bool m_running IM_GUARDED_BY(m_lock);
  bool m_stopping IM_GUARDED_BY(m_lock);
  unsigned int m_session IM_GUARDED_BY(m_lock);
  int m_awaited IM_GUARDED_BY(m_lock);  // batches whose finish() waits
  task m_last IM_GUARDED_BY(m_lock);
  std::thread m_thread IM_GUARDED_BY(m_lock);
  std::atomic<std::thread::id> m_id;  // the thread's id while it runs

  // The sequence's own state: touched on its thread only.
  std::vector<dbUtils*> m_files;
  // Which of m_files have their inserted rows taken back.
  std::vector<bool> m_takesBack;
  // Which of m_files the open group began a transaction on.
  std::vector<bool> m_begun;
  bool m_groupOpen;
  size_t m_groupTasks;
  // The open group's tasks that ran one by one and stand before its
  // checkpoint (0: none; the checkpoint is the group's start).
  size_t m_settled;
  // The batch of the group's last task posted through a batch (null:
  // none); alive while the group holds that batch's state.
  const batchState* m_lastBatch = nullptr;
  clock::time_point m_groupStart;
  clock::time_point m_lastTaken;  // the last posted task was taken
  // The open group's tasks, in the order they ran.
  std::vector<ran> m_group;
  pendingWrites m_pending;
};

}  // namespace imsdk

#endif
