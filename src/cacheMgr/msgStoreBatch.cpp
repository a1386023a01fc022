// msgStoreBatch: a caller's messages as tasks of one store-sequence batch;
// see msgStoreBatch.h.
#include "cacheMgr/msgStoreBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "core/sdkEnums.h"

namespace imsdk {

namespace {

// The batch this thread has open (its owner's thread).
thread_local msgStoreBatch* t_open = nullptr;
// The effects of the task running on this thread (the sequence's).
thread_local storedEffects* t_effects = nullptr;

}  // namespace

msgStoreBatch::msgStoreBatch(cacheMgr& cache, bool postsPull)
    : m_cache(cache), m_postsPull(postsPull), m_outer(t_open) {
  if (m_outer != nullptr) return;
  m_batch = std::make_unique<storeSequence::batch>(cache.storeSeq());
  m_slots = std::make_shared<std::deque<storedEffects>>();
  m_ran = std::make_shared<std::vector<storedEffects*>>();
  // What a task started (marks) or opened (told tickets) stands or goes
  // with its group, known on the sequence before a later group's tasks
  // run: the batch's caller may post more before it learns the outcome.
  // The task's slot holds what its last run left (nothing after a failed
  // run, whose tickets it took back at once).
  std::shared_ptr<std::vector<storedEffects*>> ran = m_ran;
  cacheMgr* owner = &cache;
  m_batch->onDecided([ran, owner](size_t task, bool stored) {
    storedEffects* fx = task < ran->size() ? (*ran)[task] : nullptr;
    if (fx == nullptr) return;
    // A task taken back tells the host nothing.
    if (!stored && !fx->told.empty()) owner->toldTaken(fx->told);
    if (!fx->startedMarks.empty()) owner->marksDecided(fx->startedMarks, stored);
  });
  t_open = this;
}

msgStoreBatch::~msgStoreBatch() { end(); }

storedEffects* msgStoreBatch::effects() { return t_effects; }

bool msgStoreBatch::post(storeSequence::task work, batchTask of, hostTell tell) {
  if (m_outer != nullptr) return m_outer->post(std::move(work), of, std::move(tell));
  if (m_closed) return false;
  std::shared_ptr<std::deque<storedEffects>> slots = m_slots;
  slots->emplace_back();
  storedEffects* slot = &slots->back();
  std::shared_ptr<std::vector<storedEffects*>> ran = m_ran;
  const size_t task = m_posted;
  cacheMgr* cache = &m_cache;
  // Each run starts the task's effects afresh: a run that failed leaves
  // nothing, and a run again follows a rollback of the one before, whose
  // tickets it takes back. The slot is the sequence's until the batch is
  // decided; nothing per task is allocated for the outcome's hook. The
  // batch holds its tasks and hands them over a few at a time.
  const bool posted = m_batch->hold([slots, slot, ran, task, cache, work = std::move(work)] {
    if (ran->size() <= task) ran->resize(task + 1, nullptr);
    if ((*ran)[task] != nullptr && !slot->told.empty()) {
      cache->toldTaken(slot->told);
      slot->told.clear();
    }
    (*ran)[task] = slot;
    storedEffects mine;
    t_effects = &mine;
    const bool ok = work();
    t_effects = nullptr;
    if (!ok) cache->toldTaken(mine.told);
    *slot = ok ? std::move(mine) : storedEffects();
    return ok;
  });
  if (!posted) {
    slots->pop_back();
    return false;
  }
  m_tasks.push_back(of);
  m_tells.push_back(std::move(tell));
  ++m_posted;
  return true;
}

bool msgStoreBatch::decided() { return m_outer != nullptr || m_batch->decided(); }

bool msgStoreBatch::stored(size_t i) {
  if (m_outer != nullptr) return true;
  return i < m_storedTasks.size() && m_storedTasks[i];
}

const storedEffects* msgStoreBatch::effectsOf(size_t i) {
  return m_outer == nullptr && stored(i) ? &(*m_slots)[i] : nullptr;
}

void msgStoreBatch::close() {
  if (m_closed || m_outer != nullptr) return;
  m_closed = true;
  if (t_open == this) t_open = nullptr;
  // The recent contacts of the messages stored commit with them: written
  // after the batch's last message, from the tasks that still stand - those
  // an earlier group stored and those of the merge's own group, whose last
  // run stored (a failed run leaves its slot empty). A task an earlier
  // group took back names no message of the files. The batch outlives the
  // merge: end() waits for it.
  std::shared_ptr<std::deque<storedEffects>> slots = m_slots;
  cacheMgr* cache = &m_cache;
  storeSequence::batch* outcome = m_batch.get();
  auto merge = [slots, cache, outcome] {
    const std::vector<bool> stand = outcome->standing();
    std::vector<const storedEffects*> all;
    all.reserve(slots->size());
    for (size_t i = 0; i < slots->size() && i < stand.size(); ++i)
      if (stand[i]) all.push_back(&(*slots)[i]);
    return cache->mergeRecontacts(all);
  };
  m_merging = m_posted != 0 && m_batch->post(merge);
  m_batch->close();
}

bool msgStoreBatch::end() {
  if (m_ended) return m_stored;
  m_ended = true;
  if (m_outer != nullptr) return true;
  close();
  m_batch->finish();
  std::shared_ptr<std::deque<storedEffects>> slots = m_slots;
  cacheMgr* cache = &m_cache;
  // Work the sequence refused belongs to files that have closed (a logout,
  // another session's): the next login's pull goes on from the marks they
  // kept, and nothing is decided here.
  const bool refused = m_batch->refused();
  std::vector<const storedEffects*> kept;
  std::vector<cacheMgr::storedTell> tells;
  batchOutcome outcome;
  m_stored = true;
  m_storedTasks.assign(m_posted, false);
  for (size_t i = 0; i < m_posted; ++i) {
    const batchTask& of = m_tasks[i];
    m_storedTasks[i] = m_batch->stored(i);
    if (m_storedTasks[i]) {
      kept.push_back(&(*slots)[i]);
      if ((*slots)[i].newToHost && m_tells[i]) tells.emplace_back(&m_tells[i], &(*slots)[i]);
      if (of.pullRound) outcome.pulled.push_back(of.targetID);
      continue;
    }
    m_stored = false;
    // A row a file refused on its own waits for its own retry; anything
    // else is pulled again with the next repair.
    if (m_batch->refusedAlone(i) && of.targetID != 0) {
      outcome.refused.push_back(of.targetID);
    } else {
      outcome.unstored = true;
    }
  }
  if (m_posted == 0 || refused) return m_stored;
  // The recent contacts' rows of what stored, when their own write did not.
  if (m_merging && !m_batch->stored(m_posted)) {
    auto contacts = std::make_shared<storedEffects>();
    for (const st_dbReContactBean* c : cacheMgr::lastContacts(kept))
      contacts->contacts.push_back(*c);
    if (!contacts->contacts.empty())
      m_cache.postStores(
          [contacts, cache] { return cache->mergeRecontacts({contacts.get()}); });
  }
  if (!m_stored)
    m_cache.logLine(
        enlog_err, "chat",
        "message batch not stored whole: " + std::to_string(m_batch->failedTasks()) +
            " task(s) failed, " + std::to_string(m_batch->takenBack()) +
            " taken back with their group; their messages are pulled again");
  m_cache.batchEnded(kept, tells, outcome);
  if (m_postsPull) m_cache.pullFailedBatch();
  return m_stored;
}

}  // namespace imsdk
