// storeSequence: the user's store thread, its queue, its groups of posted
// tasks and the checker of the test build; see storeSequence.h.
#include "dbMgr/storeSequence.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/lockLedger.h"
#include "common/workSession.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

// The outcome of a batch's tasks so far; read and changed under the
// sequence's queue lock.
struct batchState {
  enum outcome : char { undecided, stored, failed, dropped };
  // Queued, running or in a group not yet ended; changed under the lock,
  // read without it by decided().
  std::atomic<size_t> pending{0};
  std::vector<outcome> tasks;  // per task taken, in order
  size_t failedTasks = 0;      // reported failure
  size_t takenBack = 0;        // dropped by a group that failed
  bool refused = false;
  bool closed = false;  // nothing is posted after its last task
  // Called on the sequence as each task is decided; set before any post.
  storeSequence::batch::decidedFn onDecided;
  // The tasks decided, kept for the caller's thread to destroy once it
  // has learnt the outcome (finish()): what they hold is freed off the
  // sequence.
  std::vector<storeSequence::task> spent;
};

struct storeSequence::runState {
  bool done = false;
  bool result = false;
};

const char* const storeSequence::kName = "the user's store sequence";

namespace {

// The sequence whose thread this is.
thread_local const storeSequence* t_current = nullptr;
// The batch whose held tasks this thread has not handed over yet.
thread_local storeSequence::batch* t_holding = nullptr;

}  // namespace

storeSequence::storeSequence()
    : m_running(false),
      m_stopping(false),
      m_session(0),
      m_awaited(0),
      m_groupOpen(false),
      m_groupTasks(0),
      m_settled(0) {}

storeSequence::~storeSequence() {
  stop();
  std::thread finished;
  {
    held guard(m_lock);
    finished = std::move(m_thread);
  }
  if (finished.joinable()) finished.join();
}

bool storeSequence::onSequence() const { return t_current == this; }

void storeSequence::check(const storeSequence* owner, const char* entry) {
#ifdef IM_LOCK_LEDGER
  if (owner == nullptr || t_current == owner) return;
  std::fprintf(stderr, "store sequence checker: %s reached off the sequence that owns it\n",
               entry);
  std::fflush(stderr);
  std::abort();
#else
  (void)owner;
  (void)entry;
#endif
}

bool storeSequence::start(unsigned int session) {
  std::thread ended;
  {
    held guard(m_lock);
    if (m_running) return false;
    // The thread of the last run has left its loop; it is joined here if
    // no stop() took it.
    ended = std::move(m_thread);
  }
  if (ended.joinable()) ended.join();
  held guard(m_lock);
  if (m_running || m_thread.joinable()) return false;
  m_running = true;
  m_stopping = false;
  m_session = session;
  m_last = task();
  m_thread = std::thread([this] { loop(); });
  return true;
}

void storeSequence::stop(const task& last) {
  // A stop from the sequence would wait for itself.
  if (onSequence()) return;
  lockLedger::waiting("storeSequence::stop");
  std::thread ended;
  {
    held guard(m_lock);
    if (!m_running) return;
    if (!m_stopping) {
      m_stopping = true;
      m_last = last;
      m_work.notify_all();
    }
    while (m_running) m_decided.wait(m_lock);
    ended = std::move(m_thread);
  }
  if (ended.joinable()) ended.join();
}

bool storeSequence::running() {
  held guard(m_lock);
  return m_running && !m_stopping;
}

unsigned int storeSequence::session() {
  held guard(m_lock);
  return m_session;
}

void storeSequence::setGroupFiles(const std::vector<dbUtils*>& files,
                                  const std::vector<dbUtils*>& rowsTakenBack) {
  check(running() ? this : nullptr, "storeSequence::setGroupFiles");
  for (dbUtils* f : m_files) f->recordInserts(false);
  m_files.clear();
  m_takesBack.clear();
  for (dbUtils* f : files) {
    if (f == nullptr) continue;
    m_files.push_back(f);
    bool takesBack = false;
    for (dbUtils* t : rowsTakenBack) takesBack = takesBack || t == f;
    m_takesBack.push_back(takesBack);
    // A spill in the middle of a group would wait for every reader of the
    // file: the group's pages stay in memory until its commit. Past a
    // commit the cache keeps 1 MiB of clean pages and reuses their memory
    // for the next group's, rather than growing the heap (each new page of
    // it costs a page fault) up to SQLite's default of 2 MiB per file.
    f->excuteNonQuery("PRAGMA cache_spill=OFF");
    f->excuteNonQuery("PRAGMA cache_size=-1024");
  }
}

void storeSequence::setPendingWrites(pendingWrites writes) {
  check(running() ? this : nullptr, "storeSequence::setPendingWrites");
  m_pending = std::move(writes);
}

bool storeSequence::writePending() { return !m_pending || m_pending(true); }

void storeSequence::dropPending() {
  if (m_pending) m_pending(false);
}

bool storeSequence::enqueue(entry e) {
  // What this thread holds goes ahead of what it hands over now.
  if (t_holding != nullptr) t_holding->handOver();
  e.from = std::this_thread::get_id();
  bool wake = false;
  {
    held guard(m_lock);
    if (!m_running || m_stopping) return false;
    if (e.session != 0 && m_session != 0 && e.session != m_session) return false;
    queue(std::move(e));
    wake = m_waiting;
  }
  // Woken after the lock is released, so that the sequence does not wake
  // only to wait for it; it looks at the queue under the lock before it
  // waits, so a task queued while it works needs no wake-up.
  if (wake) m_work.notify_all();
  return true;
}

void storeSequence::queue(entry e) {
  if (e.batch) {
    const size_t n = e.tasks.empty() ? 1 : e.tasks.size();
    e.batch->pending += n;
    e.index = e.batch->tasks.size();
    e.batch->tasks.insert(e.batch->tasks.end(), n, batchState::undecided);
  }
  auto at = m_queue.end();
  if (e.waiter != nullptr) {
    // Ahead of the batches' tasks other threads queued (a stream of
    // messages), behind everything else: each thread's work keeps its
    // order, and a read sees the plain posts before it.
    while (at != m_queue.begin()) {
      auto before = std::prev(at);
      if (!before->batch || before->from == e.from) break;
      at = before;
    }
  }
  m_queue.insert(at, std::move(e));
}

bool storeSequence::run(task t) {
  // The caller would wait for its own end.
  if (onSequence()) return false;
  runState state;
  entry e;
  e.fn = std::move(t);
  e.session = workSession::current();
  e.waiter = &state;
  if (!enqueue(std::move(e))) return false;
  lockLedger::waitingForLeaf(kName);
  held guard(m_lock);
  while (!state.done) m_decided.wait(m_lock);
  return state.result;
}

bool storeSequence::post(task t) {
  entry e;
  e.fn = std::move(t);
  e.session = workSession::current();
  return enqueue(std::move(e));
}

bool storeSequence::groupDue() {
  return m_groupTasks >= kGroupTasks ||
         clock::now() - m_groupStart >= std::chrono::milliseconds(kGroupMs);
}

storeSequence::step storeSequence::next(entry& e) {
  for (;;) {
    if (!m_queue.empty()) {
      const entry& front = m_queue.front();
      // A run() commits apart: the open group ends before it. The bounds
      // end a group between batches, not inside one: a batch's tasks
      // queued back to back commit together.
      const bool runNext = front.waiter != nullptr;
      const bool batchGoesOn = front.batch && front.batch.get() == m_lastBatch;
      if (m_groupOpen && (runNext || (groupDue() && !batchGoesOn))) return closeGroup;
      e = std::move(m_queue.front());
      m_queue.pop_front();
      if (runNext) return hostTask;
      m_lastTaken = clock::now();
      return postedTask;
    }
    if (m_groupOpen) {
      // Nothing queued: the group commits now when a batch's caller waits
      // for it or the batch of its last task is closed; otherwise it waits
      // for more work until the queue has been silent for kGroupMs (a batch
      // still adding to it, the next burst).
      const clock::time_point quiet = m_lastTaken + std::chrono::milliseconds(kGroupMs);
      const bool lastClosed = m_lastBatch != nullptr && m_lastBatch->closed;
      if (m_awaited != 0 || m_stopping || lastClosed || clock::now() >= quiet)
        return closeGroup;
      m_waiting = true;
      m_work.wait_until(m_lock, quiet);
      m_waiting = false;
      continue;
    }
    if (m_stopping) return finished;
    m_waiting = true;
    m_work.wait(m_lock);
    m_waiting = false;
  }
}

void storeSequence::loop() {
  t_current = this;
  lockLedger::leaf(kName);
  m_id.store(std::this_thread::get_id());
  step what = finished;
  do {
    entry e;
    {
      held guard(m_lock);
      what = next(e);
    }
    switch (what) {
      case hostTask: runHost(e); break;
      case postedTask: runPosted(std::move(e)); break;
      case closeGroup: endGroup(); break;
      case finished: break;
    }
  } while (what != finished);
  task last;
  {
    held guard(m_lock);
    last = std::move(m_last);
  }
  if (last) {
    // The closing work belongs to the session that ends.
    workSession::scope bound(session());
    last();
  }
  m_files.clear();
  m_id.store(std::thread::id());
  t_current = nullptr;
  held guard(m_lock);
  m_running = false;
  m_stopping = false;
  m_decided.notify_all();
}

bool storeSequence::runTask(entry& e) {
  workSession::scope bound(e.session);
  return e.fn ? e.fn() : true;
}

void storeSequence::runHost(entry& e) {
  bool ok;
  {
    dbUtils::busyBound bound(kBusyBoundMs);
    ok = runTask(e) && writePending();
  }
  if (!ok) dropPending();
  // A task that left a transaction open would hold it into the next
  // group: it is taken back, and the task failed.
  for (dbUtils* f : m_files) {
    if (f->inTransaction()) {
      f->rollbackTransaction();
      ok = false;
    }
  }
  held guard(m_lock);
  e.waiter->result = ok;
  e.waiter->done = true;
  m_decided.notify_all();
}

void storeSequence::beginGroup() {
  m_begun.assign(m_files.size(), false);
  for (size_t i = 0; i < m_files.size(); ++i) {
    dbUtils* f = m_files[i];
    m_begun[i] = f->isOpen() && !f->inTransaction() && f->beginTransaction();
    if (m_begun[i] && m_takesBack[i]) f->recordInserts(true);
  }
}

void storeSequence::openGroup() {
  beginGroup();
  m_groupOpen = true;
  m_groupTasks = 0;
  m_settled = 0;
  m_lastBatch = nullptr;
  m_groupStart = clock::now();
}

bool storeSequence::lostFile() {
  for (size_t i = 0; i < m_files.size(); ++i)
    if (m_begun[i] && !m_files[i]->inTransaction()) return true;
  return false;
}

void storeSequence::rollbackGroup() {
  for (size_t i = 0; i < m_files.size(); ++i) {
    dbUtils* f = m_files[i];
    if (f->inTransaction()) f->rollbackTransaction();
    if (m_begun[i] && m_takesBack[i]) f->recordInserts(false);
  }
  dropPending();
}

void storeSequence::runPosted(entry e) {
  if (e.tasks.empty()) {
    runOne(std::move(e));
    return;
  }
  std::vector<task> tasks = std::move(e.tasks);
  for (size_t k = 0; k < tasks.size(); ++k) {
    entry one;
    one.fn = std::move(tasks[k]);
    one.session = e.session;
    one.from = e.from;
    one.batch = e.batch;
    one.index = e.index + k;
    runOne(std::move(one));
  }
}

void storeSequence::runOne(entry e) {
  if (!m_groupOpen) openGroup();
  const bool ok = runTask(e);
  ++m_groupTasks;
  // A plain post between a batch's tasks (a hand-off of what the host got)
  // rides in the batch's group: the group still commits once that batch is
  // closed, and the batch's next task still goes on in it.
  if (e.batch) m_lastBatch = e.batch.get();
  m_group.push_back(ran{std::move(e), ok});
  // A file whose transaction SQLite ended by itself (an I/O error, a full
  // disk) took the group's work with it: the whole group fails.
  if (lostFile() || (!ok && !rerunOneByOne())) {
    rollbackGroup();
    m_groupOpen = false;
    decide(false);
  }
}

bool storeSequence::rerunOneByOne() {
  // Back to the group's checkpoint: its start, or where its last run one by
  // one ended. What tasks left pending since is gone with it.
  if (m_settled == 0) {
    rollbackGroup();
    beginGroup();
  } else {
    for (size_t i = 0; i < m_files.size(); ++i)
      if (m_begun[i] && !m_files[i]->rollbackToCheckpoint()) return false;
    dropPending();
  }
  for (size_t k = m_settled; k < m_group.size(); ++k) {
    ran& r = m_group[k];
    for (size_t i = 0; i < m_files.size(); ++i)
      if (m_begun[i]) m_files[i]->armSavepoint();
    r.ok = runTask(r.e) && writePending();
    if (!r.ok) dropPending();
    for (dbUtils* f : m_files) f->endSavepoint(r.ok);
    if (lostFile()) return false;
  }
  // The tasks so far are decided within the group: a later failure runs
  // again only those after them, so that no task runs more than twice.
  m_settled = m_group.size();
  for (size_t i = 0; i < m_files.size(); ++i)
    if (m_begun[i] && !m_files[i]->setCheckpoint()) return false;
  return true;
}

void storeSequence::endGroup() {
  m_groupOpen = false;
  // What the tasks left pending goes into the group first; a write that
  // fails is taken back with the task it came from.
  if (lostFile() || (!writePending() && !rerunOneByOne())) {
    rollbackGroup();
    decide(false);
    return;
  }
  // In order: a file commits only after those it depends on have. The first
  // that fails takes back what the ones before it committed.
  size_t failedAt = m_files.size();
  {
    dbUtils::busyBound bound(kBusyBoundMs);
    for (size_t i = 0; i < m_files.size(); ++i) {
      dbUtils* f = m_files[i];
      if (!m_begun[i]) continue;
      if (failedAt == m_files.size() && !f->commitTransaction()) failedAt = i;
      if (failedAt < i) f->rollbackTransaction();
    }
  }
  const bool committed = failedAt == m_files.size();
  // What the pending writes were kept from is gone with the group.
  if (!committed) dropPending();
  {
    dbUtils::busyBound bound(kBusyBoundMs);
    for (size_t i = 0; i < m_files.size(); ++i) {
      if (!m_begun[i] || !m_takesBack[i]) continue;
      if (!committed && i < failedAt) m_files[i]->takeBackInserts();
      m_files[i]->recordInserts(false);
    }
  }
  decide(committed);
}

void storeSequence::decide(bool committed) {
  // The batches' own hooks first, on the sequence and without its lock:
  // a caller that learns of the outcome finds them done.
  for (const ran& r : m_group) {
    batchState* b = r.e.batch.get();
    if (b != nullptr && b->onDecided) b->onDecided(r.e.index, committed && r.ok);
  }
  {
    held guard(m_lock);
    for (ran& r : m_group) {
      batchState* b = r.e.batch.get();
      if (b == nullptr) continue;
      batchState::outcome o = !committed ? batchState::dropped
                              : r.ok     ? batchState::stored
                                         : batchState::failed;
      b->tasks[r.e.index] = o;
      b->spent.push_back(std::move(r.e.fn));
      if (o == batchState::failed) ++b->failedTasks;
      if (o == batchState::dropped) ++b->takenBack;
      --b->pending;
    }
  }
  // The callers wake once the lock is free: none of them waits for it.
  m_decided.notify_all();
  m_group.clear();
}

// ---- batch -----------------------------------------------------------------

storeSequence::batch::batch(storeSequence& sequence)
    : m_sequence(sequence),
      m_state(std::make_shared<batchState>()),
      m_closed(false),
      m_finished(false),
      m_result(true) {}

storeSequence::batch::~batch() { finish(); }

bool storeSequence::batch::post(task t) {
  if (m_closed) return false;
  // What the batch holds goes first: enqueue() hands it over.
  entry e;
  e.fn = std::move(t);
  e.session = workSession::current();
  e.batch = m_state;
  if (m_sequence.enqueue(std::move(e))) return true;
  held guard(m_sequence.m_lock);
  m_state->refused = true;
  return false;
}

bool storeSequence::batch::hold(task t) {
  if (m_closed) return false;
  // Another batch's held tasks of this thread go first, and tasks handed
  // over together share the session they were held in.
  if (t_holding != nullptr && t_holding != this) t_holding->handOver();
  const unsigned int session = workSession::current();
  if (!m_held.empty() && session != m_heldSession) handOver();
  t_holding = this;
  m_heldSession = session;
  m_held.push_back(std::move(t));
  if (m_held.size() >= kHandOff) handOver();
  return true;
}

bool storeSequence::batch::handOver() {
  if (t_holding == this) t_holding = nullptr;
  if (m_held.empty()) return true;
  entry e;
  e.tasks.swap(m_held);
  e.session = m_heldSession;
  e.batch = m_state;
  const size_t n = e.tasks.size();
  if (m_sequence.enqueue(std::move(e))) return true;
  // Refused: the tasks keep their numbers, none of them stored.
  held guard(m_sequence.m_lock);
  m_state->refused = true;
  m_state->tasks.insert(m_state->tasks.end(), n, batchState::dropped);
  return false;
}

void storeSequence::batch::close() {
  handOver();
  m_closed = true;
  held guard(m_sequence.m_lock);
  m_state->closed = true;
  m_sequence.m_work.notify_all();
}

bool storeSequence::batch::finish() {
  handOver();
  if (m_finished) return m_result;
  m_finished = true;
  m_closed = true;
  // Its tasks run after this task: it cannot wait for them.
  if (m_sequence.onSequence()) {
    m_result = false;
    return m_result;
  }
  lockLedger::waitingForLeaf(kName);
  held guard(m_sequence.m_lock);
  if (m_state->pending != 0) {
    // The group holding its last tasks commits once they have run.
    ++m_sequence.m_awaited;
    m_sequence.m_work.notify_all();
    while (m_state->pending != 0) m_sequence.m_decided.wait(m_sequence.m_lock);
    --m_sequence.m_awaited;
  }
  m_result = m_state->failedTasks == 0 && m_state->takenBack == 0 && !m_state->refused;
  m_spent.swap(m_state->spent);
  m_stored.resize(m_state->tasks.size());
  m_refusedAlone.resize(m_state->tasks.size());
  for (size_t i = 0; i < m_state->tasks.size(); ++i) {
    m_stored[i] = m_state->tasks[i] == batchState::stored;
    m_refusedAlone[i] = m_state->tasks[i] == batchState::failed;
  }
  m_known = true;
  return m_result;
}

bool storeSequence::batch::stored(size_t i) {
  if (m_known) return i < m_stored.size() && m_stored[i];
  held guard(m_sequence.m_lock);
  return i < m_state->tasks.size() && m_state->tasks[i] == batchState::stored;
}

std::vector<bool> storeSequence::batch::standing() {
  held guard(m_sequence.m_lock);
  std::vector<bool> stand(m_state->tasks.size());
  for (size_t i = 0; i < stand.size(); ++i)
    stand[i] =
        m_state->tasks[i] == batchState::stored || m_state->tasks[i] == batchState::undecided;
  return stand;
}

bool storeSequence::batch::refusedAlone(size_t i) {
  if (m_known) return i < m_refusedAlone.size() && m_refusedAlone[i];
  held guard(m_sequence.m_lock);
  return i < m_state->tasks.size() && m_state->tasks[i] == batchState::failed;
}

bool storeSequence::batch::decided() {
  // Only the batch's owner posts to it: a zero read here counts every
  // task it posted, once what it held is handed over.
  handOver();
  return m_state->pending.load() == 0;
}

void storeSequence::batch::onDecided(decidedFn fn) { m_state->onDecided = std::move(fn); }

size_t storeSequence::batch::failedTasks() {
  held guard(m_sequence.m_lock);
  return m_state->failedTasks;
}

size_t storeSequence::batch::takenBack() {
  held guard(m_sequence.m_lock);
  return m_state->takenBack;
}

bool storeSequence::batch::refused() {
  held guard(m_sequence.m_lock);
  return m_state->refused;
}

}  // namespace imsdk
