// notifyBatch: opening, bounding and ending the shared commit of stored-
// message notifications; see notifyBatch.h.
#include "logic/notifyBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "cacheMgr/userDataLock.h"
#include "common/tools.h"
#include "dbMgr/dbWriteTurn.h"
#include "net/netCmd.h"

namespace imsdk {

// Taken in this order and released in the reverse one: the gate, the files'
// use, the transactions (whose commits come first).
struct notifyBatch::held {
  explicit held(cacheMgr& cache) : files(cache.dataLock()), store(cache, false) {}
  userDataLock::use files;
  msgStoreBatch store;
};

notifyBatch::notifyBatch(cacheMgr& cache) : m_cache(cache), m_count(0), m_started(0) {}

notifyBatch::~notifyBatch() { end(); }

void notifyBatch::before(unsigned short type) {
  if (type != net_notify_msgStore) {
    end();
    return;
  }
  if (!m_held) open();
  ++m_count;
}

void notifyBatch::after(bool sameQueuedNext) {
  if (!m_held) return;
  const bool full = m_count >= kMaxMessages || tools::get_Startmsec() - m_started >= kMaxMs;
  if (!sameQueuedNext || full) end();
}

notifyBatch::outside::outside(notifyBatch& batch) : m_batch(batch) {
  // Announced first, then the open batch is waited for: a batch that
  // opens after the announcement sees it and does not open.
  m_batch.m_holdOff.fetch_add(1);
  m_batch.m_gate.lock();
  m_batch.m_gate.unlock();
}

notifyBatch::outside::~outside() { m_batch.m_holdOff.fetch_sub(1); }

void notifyBatch::open() {
  m_gate.lock();
  if (m_holdOff.load() != 0) {
    m_gate.unlock();
    return;
  }
  // Taken by no owner of a transaction: the batch's BEGINs still wait for
  // another thread's transaction (msgBatchGate).
  dbWriteTurn::takenFirst(true);
  m_outbox = std::make_unique<reponseOutbox>();
  m_outbox->reserve(kMaxMessages);
  m_held = std::make_unique<held>(m_cache);
  m_count = 0;
  m_started = tools::get_Startmsec();
}

void notifyBatch::end() {
  if (!m_held) return;
  m_held.reset();
  m_count = 0;
  dbWriteTurn::takenFirst(false);
  m_gate.unlock();
  std::unique_ptr<reponseOutbox> outbox = std::move(m_outbox);
  if (outbox) outbox->flush();
  // A batch that was not stored has its messages pulled again, posted with
  // the gate and the files let go.
  m_cache.pullFailedBatch();
}

}  // namespace imsdk
