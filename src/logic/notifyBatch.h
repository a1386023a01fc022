// notifyBatch: the stored-message notifications (145) that the "notify"
// channel runs back to back share one msgStoreBatch - one transaction on
// each message file, committed history, working set, main file - instead
// of committing each message by itself.
//
// The client's "notify" worker tells the batch what runs: before() with the
// type of each notification, after() with whether the dispatcher has
// another stored-message notification queued next. A stored message opens
// a batch when none is open; the batch ends after a message when none of
// its kind is queued next, when it holds kMaxMessages or has run for
// kMaxMs, and before any other kind of notification runs. Each message is
// handled exactly as alone (its rows, marks and recent contact are written
// in arrival order); only the commits are shared. What the batch's
// messages post to the host goes, in order, once the batch ended and its
// locks are free.
//
// A batch that could not be stored has the conversations it held pulled
// again (cacheMgr::pullFailedBatch), posted once the gate is open.
//
// An open batch holds the user's files in use (a logout or login that
// closes them waits for its end) and the batch gate. Commands that must
// never run inside a batch - logout, kick-off, read marks, whose mark must
// not go out for a message that is not committed - keep batches off
// (outside) while they run: they wait for the open batch to end, and no
// batch opens meanwhile (stored messages then run one by one). They hold
// no lock while they run, so they may call the server and the host.
#ifndef IMSDK_LOGIC_NOTIFYBATCH_H
#define IMSDK_LOGIC_NOTIFYBATCH_H

#include <atomic>
#include <cstddef>
#include <memory>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/reponseOutbox.h"

namespace imsdk {

class cacheMgr;

class notifyBatch {
 public:
  static constexpr size_t kMaxMessages = 256;
  static constexpr int64 kMaxMs = 20;

  explicit notifyBatch(cacheMgr& cache);
  // Ends a batch still open (on the thread that opened it).
  ~notifyBatch();

  // On the "notify" thread, before a notification of type runs.
  void before(unsigned short type);
  // On the "notify" thread, after it ran; sameQueuedNext: the next queued
  // notification is a stored message too.
  void after(bool sameQueuedNext);
  // Messages the open batch holds; 0 when none is open ("notify" thread).
  size_t size() const { return m_count; }
  // On the "notify" thread as it leaves the channel (a stop): ends the open
  // batch, whose locks belong to that thread.
  void leave() { end(); }

  // A command that must not run inside a batch, over a scope.
  class outside {
   public:
    explicit outside(notifyBatch& batch);
    ~outside();
    outside(const outside&) = delete;
    outside& operator=(const outside&) = delete;

   private:
    notifyBatch& m_batch;
  };

  notifyBatch(const notifyBatch&) = delete;
  notifyBatch& operator=(const notifyBatch&) = delete;

 private:
  struct held;

  // The gate stays held from open() to end(), across the notifications of
  // the batch, by the "notify" thread alone.
  void open() IM_NO_THREAD_SAFETY_ANALYSIS;
  void end() IM_NO_THREAD_SAFETY_ANALYSIS;

  cacheMgr& m_cache;
  CLocker m_gate{true};  // a turn of the store's connections
  // Commands running outside any batch: no batch opens while it is not 0.
  std::atomic<int> m_holdOff{0};
  // The open batch: only the "notify" thread reads or changes these.
  std::unique_ptr<held> m_held;
  // What the batch's notifications post to the host: posted once the batch
  // ended and its locks are free.
  std::unique_ptr<reponseOutbox> m_outbox;
  size_t m_count;
  int64 m_started;
};

}  // namespace imsdk

#endif
