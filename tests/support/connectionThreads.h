// connectionThreads: the task queue of the local server's HTTP endpoints.
// Every accepted connection gets a thread of its own, so held long polls and
// idle keep-alive connections never starve a fixed pool; finished threads
// are joined as new ones start, and shutdown() joins the rest.
#ifndef IMTEST_SUPPORT_CONNECTIONTHREADS_H
#define IMTEST_SUPPORT_CONNECTIONTHREADS_H

#include <httplib.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "support/testMutex.h"

namespace imtest {

class connectionThreads : public httplib::TaskQueue {
 public:
  connectionThreads() = default;
  ~connectionThreads() override;

  void enqueue(std::function<void()> fn) override;
  // Waits for every connection thread; the endpoint has made them end.
  void shutdown() override;

 private:
  struct worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void reapFinished() IM_REQUIRES(m_mutex);

  testMutex m_mutex;
  std::list<worker> m_workers IM_GUARDED_BY(m_mutex);
};

}  // namespace imtest

#endif
