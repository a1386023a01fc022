// notifyBatch: the stored-message notifications (145) that the "notify"
// channel runs back to back store their messages as one msgStoreBatch -
// tasks of the user's store sequence that share its group commits -
// instead of committing each message by itself.
//
// The client's "notify" worker tells the batch what runs: before() with the
// type of each notification, after() with whether the dispatcher has
// another stored-message notification queued next. A stored message opens
// a batch when none is open; the batch ends after a message when none of
// its kind is queued next, when it holds kMaxMessages or has run for
// kMaxMs, and before any other kind of notification runs. Each message is
// handled exactly as alone (its rows, marks and recent contact are written
// in arrival order); only the commits are shared. Ending the batch waits
// for its commit; what the batch's messages post to the host goes, in
// order, after it.
//
// A batch that could not be stored has the conversations it held pulled
// again (cacheMgr::pullFailedBatch). The batch holds no lock: host
// commands, read marks, a logout hand their work to the same sequence,
// which runs it ahead of the batch's queued messages and commits it apart.
#ifndef IMSDK_LOGIC_NOTIFYBATCH_H
#define IMSDK_LOGIC_NOTIFYBATCH_H

#include <cstddef>
#include <memory>

#include "common/imTypes.h"
#include "core/reponseOutbox.h"

namespace imsdk {

class cacheMgr;
class msgStoreBatch;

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

  notifyBatch(const notifyBatch&) = delete;
  notifyBatch& operator=(const notifyBatch&) = delete;

 private:
  void open();
  void end();

  cacheMgr& m_cache;
  // The open batch: only the "notify" thread reads or changes these.
  std::unique_ptr<msgStoreBatch> m_store;
  // What the batch's notifications post to the host: posted once the batch
  // ended and its locks are free.
  std::unique_ptr<reponseOutbox> m_outbox;
  size_t m_count;
  int64 m_started;
};

}  // namespace imsdk

#endif
