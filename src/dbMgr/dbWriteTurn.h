// dbWriteTurn: which thread's transaction a connection holds, so that the
// writes of other threads commit apart from it.
//
// SQLite keeps one transaction per connection, and every statement run on
// the connection while it is open becomes part of it, whichever thread
// runs it. The engine's connections are shared by all its threads: when a
// message batch rolled back after its history commit failed, a write that
// another thread had made on the main file meanwhile (a host command after
// its server call, a page of the synchronisation) went with it, although
// the caches held it and the host had been answered. So the thread that
// begins a transaction owns it until it ends; another thread's write - a
// statement outside any transaction, or the BEGIN of one of its own -
// waits for that end and then commits apart.
//
// Waiting is safe only for a thread that cannot hold the owner up: one that
// holds no engine lock (CLocker::heldHere) and owns no transaction on
// another connection. Any other thread joins the open transaction as it
// always did rather than risk a deadlock; such a write is kept and applied
// again after the owner's rollback (dbJoinedWrites), and the engine writes
// the user's files outside its cache locks where it can.
//
// A hold keeps the turn over a few statements that commit one by one, so
// that a write checked against the open transaction runs before any other
// thread's transaction begins.
#ifndef IMSDK_DBMGR_DBWRITETURN_H
#define IMSDK_DBMGR_DBWRITETURN_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class dbWriteTurn {
 public:
  dbWriteTurn() = default;
  dbWriteTurn(const dbWriteTurn&) = delete;
  dbWriteTurn& operator=(const dbWriteTurn&) = delete;

  // The turn over a scope: Enter says whether the calling thread holds it
  // now, Leave gives it back then.
  template <bool (dbWriteTurn::*Enter)(), void (dbWriteTurn::*Leave)()>
  class scope {
   public:
    explicit scope(dbWriteTurn& turn) : m_turn(turn), m_holds((turn.*Enter)()) {}
    ~scope() {
      if (m_holds) (m_turn.*Leave)();
    }
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

   private:
    dbWriteTurn& m_turn;
    bool m_holds;
  };

  // Runs begin (the BEGIN; true when it ran) for the calling thread. False
  // without running it when this thread's transaction is open already, or
  // another thread's is and this thread may not wait for it (it joins
  // that one). Otherwise waits until no other thread's transaction is
  // open; a BEGIN that ran makes the thread the owner.
  bool begin(const std::function<bool()>& begin);
  // The connection has no transaction open any more (after a COMMIT or a
  // ROLLBACK, or it closed): the threads waiting for that go on.
  void ended();
  // True while the calling thread owns the open transaction.
  bool mine();
  // Another thread owns the turn (its transaction, or a hold). Read without
  // the lock, under the connection's mutex: set before a BEGIN runs and
  // cleared after the transaction ended, so a statement that finds a
  // transaction open and this true runs inside that thread's transaction.
  bool othersOwn() const;
  // Threads that wait now for another thread's transaction to end.
  int waiting() const { return m_waiting.load(); }

 private:
  // write's turn: true when it holds the lock for its scope (no transaction
  // is open), false when its thread owns the open one or joins another's.
  // Whether the lock stays held is decided at run time: the analysis
  // cannot follow that.
  bool enterWrite() IM_NO_THREAD_SAFETY_ANALYSIS;
  void leaveWrite() IM_NO_THREAD_SAFETY_ANALYSIS;
  // hold's turn: true when the calling thread holds it now.
  bool enterHold();
  void leaveHold();
  // A thread that holds nothing the owner of a transaction could wait for;
  // asked before m_lock is taken.
  static bool mayWait();
  // Waits, the lock held, while another thread owns the transaction and
  // the calling thread may wait (canWait, from mayWait()); true when no
  // other thread's is open afterwards.
  bool waitForOthers(bool canWait) IM_REQUIRES(m_lock);
  void setOwner(std::thread::id owner) IM_REQUIRES(m_lock);

 public:
  // One write statement of the calling thread outside its own transaction,
  // over the scope that runs it. It waits while another thread's
  // transaction is open (when the thread may wait), and holds the turn
  // until it has run, so that no other thread's transaction begins under
  // it.
  using write = scope<&dbWriteTurn::enterWrite, &dbWriteTurn::leaveWrite>;
  // The turn over a scope without a transaction of its own: taken as a
  // transaction's BEGIN would be (after another thread's transaction has
  // ended; nothing is held when this thread joins that one instead), so
  // that no other thread's transaction begins and no write of a thread
  // that may wait runs until it ends. The holder's statements commit one
  // by one; a transaction it begins inside runs as its own.
  using hold = scope<&dbWriteTurn::enterHold, &dbWriteTurn::leaveHold>;

 private:
  // Taken after any engine lock and before the connection's own locks.
  CLocker m_lock{true};  // a turn of the connection
  std::condition_variable_any m_ended;
  // The owner of the open transaction, or of a hold; none when neither is.
  std::thread::id m_owner IM_GUARDED_BY(m_lock);
  // The owner holds the turn (hold) rather than a transaction: the end of
  // a transaction it began inside does not end it.
  bool m_held IM_GUARDED_BY(m_lock) = false;
  // m_owner, for othersOwn().
  std::atomic<std::thread::id> m_ownerSeen{};
  std::atomic<int> m_waiting{0};
};

}  // namespace imsdk

#endif
