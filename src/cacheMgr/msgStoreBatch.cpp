// msgStoreBatch: a caller's messages as tasks of one store-sequence batch;
// see msgStoreBatch.h.
#include "cacheMgr/msgStoreBatch.h"

#include <iterator>

#include "cacheMgr/cacheMgr.h"
#include "core/sdkEnums.h"

namespace imsdk {

namespace {

// The batch this thread has open (its owner's thread).
thread_local msgStoreBatch* t_open = nullptr;
// The effects of the task running on this thread (the sequence's).
thread_local storedEffects* t_effects = nullptr;

template <class T>
void moveAppend(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()),
            std::make_move_iterator(from.end()));
}

}  // namespace

void storedEffects::append(storedEffects&& other) {
  moveAppend(contacts, other.contacts);
  moveAppend(stored, other.stored);
  moveAppend(gaps, other.gaps);
  moveAppend(startedMarks, other.startedMarks);
}

msgStoreBatch::msgStoreBatch(cacheMgr& cache, bool postsPull)
    : m_cache(cache), m_postsPull(postsPull), m_outer(t_open) {
  if (m_outer != nullptr) return;
  m_batch = std::make_unique<storeSequence::batch>(cache.storeSeq());
  m_effects = std::make_shared<storedEffects>();
  t_open = this;
}

msgStoreBatch::~msgStoreBatch() { end(); }

storedEffects* msgStoreBatch::effects() { return t_effects; }

bool msgStoreBatch::post(storeSequence::task work) {
  if (m_outer != nullptr) return m_outer->post(std::move(work));
  if (m_ended) return false;
  std::shared_ptr<storedEffects> into = m_effects;
  // A task's effects are kept only when it stored: one rolled back to its
  // savepoint leaves nothing.
  const bool posted = m_batch->post([into, work = std::move(work)] {
    storedEffects mine;
    t_effects = &mine;
    const bool ok = work();
    t_effects = nullptr;
    if (ok) into->append(std::move(mine));
    return ok;
  });
  if (posted) ++m_posted;
  return posted;
}

bool msgStoreBatch::end() {
  if (m_ended) return m_stored;
  m_ended = true;
  if (m_outer != nullptr) return true;
  t_open = nullptr;
  // The recent contacts of the messages stored commit with them: written
  // after the batch's last message, from the tasks that stored.
  if (m_posted != 0) {
    std::shared_ptr<storedEffects> stored = m_effects;
    cacheMgr* cache = &m_cache;
    m_batch->post([stored, cache] { return cache->mergeRecontacts(stored->contacts); });
  }
  const bool committed = m_batch->finish();
  m_stored = committed && m_batch->failedTasks() == 0;
  // Work the sequence refused belongs to files that have closed (a logout,
  // another session's): the next login's pull goes on from the marks they
  // kept, and nothing is decided here.
  if (m_posted == 0 || m_batch->refused()) return m_stored;
  if (!committed)
    m_cache.logLine(enlog_err, "chat",
                    "message batch not stored: a commit of its group failed; its read marks "
                    "were rolled back with its rows and its messages are pulled again");
  // A message its store refused (rolled back alone) is no failed commit.
  m_cache.batchEnded(committed, *m_effects);
  if (m_postsPull) m_cache.pullFailedBatch();
  return m_stored;
}

}  // namespace imsdk
