// notifyBatch: opening, bounding and ending the shared commit of stored-
// message notifications; see notifyBatch.h.
#include "logic/notifyBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "common/tools.h"
#include "core/reponseOutbox.h"
#include "net/netCmd.h"

namespace imsdk {

struct notifyBatch::batch {
  std::unique_ptr<msgStoreBatch> store;
  // What the batch's notifications post to the host: active on the
  // "notify" thread while one of them runs, posted once the batch is
  // decided.
  reponseOutbox outbox;
};

notifyBatch::notifyBatch(cacheMgr& cache) : m_cache(cache), m_count(0), m_started(0) {}

notifyBatch::~notifyBatch() { end(); }

void notifyBatch::before(unsigned short type) {
  if (type != net_notify_msgStore) {
    end();
    return;
  }
  if (m_open) {
    m_open->outbox.enter();
  } else {
    open();
  }
  ++m_count;
}

void notifyBatch::after(bool sameQueuedNext) {
  if (!m_open) return;
  m_open->outbox.leave();
  const bool full = m_count >= kMaxMessages || tools::get_Startmsec() - m_started >= kMaxMs;
  if (!sameQueuedNext) {
    end();
  } else if (full) {
    closeOpen();
  } else {
    tellDecided();
  }
}

void notifyBatch::open() {
  m_open = std::make_unique<batch>();
  m_open->outbox.reserve(kMaxMessages);
  m_open->store = std::make_unique<msgStoreBatch>(m_cache, false);
  m_count = 0;
  m_started = tools::get_Startmsec();
}

void notifyBatch::closeOpen() {
  // Taken out first: what a batch's end runs may end a batch again.
  std::unique_ptr<batch> closing = std::move(m_open);
  m_count = 0;
  closing->outbox.leave();
  // Its group commits once its last task has run, while the next batch's
  // tasks queue behind it.
  closing->store->close();
  tellDecided();
  while (m_closed.size() >= kClosedAtMost) tellOldest();
  m_closed.push_back(std::move(closing));
}

void notifyBatch::tellDecided() {
  while (!m_closed.empty() && m_closed.front()->store->decided()) tellOldest();
}

void notifyBatch::end() {
  if (m_open) closeOpen();
  while (!m_closed.empty()) tellOldest();
}

void notifyBatch::tellOldest() {
  // Taken out first: what telling it runs may end a batch again.
  std::unique_ptr<batch> oldest = std::move(m_closed.front());
  m_closed.pop_front();
  tell(std::move(oldest));
}

void notifyBatch::tell(std::unique_ptr<batch> b) {
  // Waits for the batch's commit (its outcome, when the batch was closed
  // long enough ago), applies what its stored messages left and tells the
  // host of them after what the notifications posted, in order.
  b->outbox.enter();
  b->store->end();
  // The host has its events before the batch's tasks are freed.
  b->outbox.flush();
  b->store.reset();
  // A batch that was not stored has its messages pulled again.
  m_cache.pullFailedBatch();
}

}  // namespace imsdk
