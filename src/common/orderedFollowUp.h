// orderedFollowUp: what follows work a thread hands to the user's store
// sequence without waiting for it - waiting for a batch's outcome and
// acting on it (telling the host of what it stored) - run on a thread of
// its own, in the order handed over, so that the handing thread goes on
// meanwhile (fetches the next page) and the outcome is acted on as soon as
// it is known rather than when that thread comes back.
//
// The owner hands jobs over and waits for them (wait()) before it reads
// what they wrote: a job and its owner never touch the same state at once.
// The thread starts with the first job, bound to the owner's login session
// (workSession) at that time; the destructor runs what is left and ends
// it. A job must not wait for its owner.
#ifndef IMSDK_COMMON_ORDEREDFOLLOWUP_H
#define IMSDK_COMMON_ORDEREDFOLLOWUP_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "common/queueLock.h"
#include "common/threadSafety.h"

namespace imsdk {

class orderedFollowUp {
 public:
  using job = std::function<void()>;

  orderedFollowUp() = default;
  // Runs the jobs left, then ends the thread.
  ~orderedFollowUp();

  // Queues j behind the jobs handed over before it. Without a thread of
  // its own (none could be started) j runs here, at once.
  void hand(job j);
  // Returns once every job handed over has run.
  void wait();

  orderedFollowUp(const orderedFollowUp&) = delete;
  orderedFollowUp& operator=(const orderedFollowUp&) = delete;

 private:
  using held = queueLock::held;

  void loop(unsigned int session);

  queueLock m_lock;
  std::condition_variable_any m_changed;
  std::deque<job> m_jobs IM_GUARDED_BY(m_lock);
  bool m_busy IM_GUARDED_BY(m_lock) = false;    // a job runs
  bool m_ending IM_GUARDED_BY(m_lock) = false;  // the owner ends
  // Started by the owner's first hand(), joined by its destructor.
  std::thread m_thread;
};

}  // namespace imsdk

#endif
