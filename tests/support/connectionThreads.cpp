// connectionThreads: one thread per accepted connection.
#include "support/connectionThreads.h"

#include <utility>

#include "support/testLock.h"

namespace imtest {

// Gives each queued connection its own thread and joins it later. The thread sets its done flag
// last, so enqueue() joins flagged threads with hardly any wait, and shutdown() joins the rest.
connectionThreads::~connectionThreads() { shutdown(); }

void connectionThreads::enqueue(std::function<void()> fn) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([fn = std::move(fn), done] {
    fn();
    done->store(true);
  });
  testLock lock(m_mutex);
  reapFinished();
  m_workers.push_back(worker{std::move(thread), done});
}

void connectionThreads::shutdown() {
  std::list<worker> all;
  {
    testLock lock(m_mutex);
    all.swap(m_workers);
  }
  // Joined without the lock, so a long-lived connection does not block enqueue().
  for (auto& w : all) w.thread.join();
}

void connectionThreads::reapFinished() {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = m_workers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace imtest
