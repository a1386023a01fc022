// msgBatchGate: one message batch at a time on the user's files.
//
// A batch's transactions live on connections that every thread shares, and
// a thread that holds engine locks (as a batch's owner does) joins another
// thread's transaction open on a connection instead of waiting for it
// (dbWriteTurn). Two batches of different threads would then
// commit and roll back each other's writes: when the first one's history
// commit failed and rolled everything back, the second went on writing
// outside any transaction, and its read marks reached the main file while
// its rows were refused by the history file - the next offline pull then
// started past messages that were never stored. The thread that opens a
// batch takes the gate and lets it go when the batch has ended; a batch
// opened inside one on the same thread joins it without waiting.
//
// The gate is taken after every other lock a batch's owner holds (the
// notification batch's gate, the files' use) and nothing waits on another
// thread while holding it except the statements and commits of the batch,
// and its BEGINs, which wait for another thread's transaction open on the
// file to end (dbWriteTurn): a batch that joined one committed its read
// marks with it or lost them to its rollback. That wait is safe because
// no thread takes the gate while it owns a transaction.
#ifndef IMSDK_CACHEMGR_MSGBATCHGATE_H
#define IMSDK_CACHEMGR_MSGBATCHGATE_H

#include <atomic>
#include <thread>

#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class msgBatchGate {
 public:
  msgBatchGate() = default;

  // The gate over a batch's scope: taken unless this thread holds it.
  class turn {
   public:
    explicit turn(msgBatchGate& gate);
    ~turn();
    // Lets the gate go before the scope ends (once the batch has ended).
    void release();

    turn(const turn&) = delete;
    turn& operator=(const turn&) = delete;

   private:
    msgBatchGate& m_gate;
    bool m_took;
  };

  msgBatchGate(const msgBatchGate&) = delete;
  msgBatchGate& operator=(const msgBatchGate&) = delete;

 private:
  // Taken and let go on one thread, but by a turn that decides at run time
  // whether it takes it: the analysis cannot follow that.
  bool enter() IM_NO_THREAD_SAFETY_ANALYSIS;
  void leave() IM_NO_THREAD_SAFETY_ANALYSIS;

  CLocker m_lock{true};  // a turn of the store's connections
  // The thread inside, or none; written only by that thread under m_lock.
  std::atomic<std::thread::id> m_holder{};
};

}  // namespace imsdk

#endif
