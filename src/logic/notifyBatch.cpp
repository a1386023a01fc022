// notifyBatch: opening, bounding and ending the shared commit of stored-
// message notifications; see notifyBatch.h.
#include "logic/notifyBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "common/tools.h"
#include "net/netCmd.h"

namespace imsdk {

notifyBatch::notifyBatch(cacheMgr& cache) : m_cache(cache), m_count(0), m_started(0) {}

notifyBatch::~notifyBatch() { end(); }

void notifyBatch::before(unsigned short type) {
  if (type != net_notify_msgStore) {
    end();
    return;
  }
  if (!m_store) open();
  ++m_count;
}

void notifyBatch::after(bool sameQueuedNext) {
  if (!m_store) return;
  const bool full = m_count >= kMaxMessages || tools::get_Startmsec() - m_started >= kMaxMs;
  if (!sameQueuedNext || full) end();
}

void notifyBatch::open() {
  m_outbox = std::make_unique<reponseOutbox>();
  m_outbox->reserve(kMaxMessages);
  m_store = std::make_unique<msgStoreBatch>(m_cache, false);
  m_count = 0;
  m_started = tools::get_Startmsec();
}

void notifyBatch::end() {
  if (!m_store) return;
  // Taken out first: what the batch's end runs may end a batch again.
  std::unique_ptr<msgStoreBatch> store = std::move(m_store);
  std::unique_ptr<reponseOutbox> outbox = std::move(m_outbox);
  m_count = 0;
  // Waits for the batch's commit: the host hears of its messages after.
  store->end();
  store.reset();
  if (outbox) outbox->flush();
  // A batch that was not stored has its messages pulled again.
  m_cache.pullFailedBatch();
}

}  // namespace imsdk
