// orderedFollowUp: the follow-up thread of work handed to the store
// sequence; see orderedFollowUp.h.
#include "common/orderedFollowUp.h"

#include <system_error>
#include <utility>

#include "common/lockLedger.h"
#include "common/workSession.h"

namespace imsdk {

orderedFollowUp::~orderedFollowUp() {
  if (!m_thread.joinable()) return;
  {
    held guard(m_lock);
    m_ending = true;
    m_changed.notify_all();
  }
  // The lock is released by now: the thread needs it to take the remaining jobs, so joining while
  // holding it would never end.
  lockLedger::waiting("orderedFollowUp: the end of its thread");
  m_thread.join();
}

void orderedFollowUp::hand(job j) {
  if (!m_thread.joinable()) {
    try {
      m_thread = std::thread(&orderedFollowUp::loop, this, workSession::current());
    } catch (const std::system_error&) {
      // No thread means nothing is queued, so running j here keeps the order; the next hand()
      // tries to start a thread again.
      j();
      return;
    }
  }
  held guard(m_lock);
  m_jobs.push_back(std::move(j));
  m_changed.notify_all();
}

void orderedFollowUp::wait() {
  lockLedger::waiting("orderedFollowUp::wait");
  // An empty queue is not enough: loop() removes a job before running it, and m_busy covers that
  // one.
  held guard(m_lock);
  while (m_busy || !m_jobs.empty()) m_changed.wait(m_lock);
}

void orderedFollowUp::loop(unsigned int session) {
  workSession::scope bound(session);
  for (;;) {
    job next;
    {
      held guard(m_lock);
      while (m_jobs.empty() && !m_ending) m_changed.wait(m_lock);
      // Reached only when ending; with two jobs left, both run first.
      if (m_jobs.empty()) return;
      next = std::move(m_jobs.front());
      m_jobs.pop_front();
      m_busy = true;
    }
    // Runs unlocked, so hand() can queue more meanwhile.
    next();
    held guard(m_lock);
    m_busy = false;
    m_changed.notify_all();
  }
}

}  // namespace imsdk
