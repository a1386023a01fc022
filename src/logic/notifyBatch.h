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
// in arrival order); only the commits are shared. What the batch's
// messages post to the host goes, in order, once its commit is decided.
//
// A batch that ends on its bounds while more messages are queued is closed
// without waiting: its group commits while the next batches' messages are
// handled and queue behind that commit, so that the store sequence has the
// burst's next batches in hand while the host is told of the first. The
// closed batches are told (their outcomes applied, their host events
// posted) in order, each as soon as a notification finds it decided, and
// at the latest when closing another would leave more than kClosedAtMost
// closed and untold; the host hears of them in order. Any other end
// (nothing of its kind queued next, another kind, a stop) waits for all.
//
// A batch that could not be stored has the conversations it held pulled
// again (cacheMgr::pullFailedBatch). The batch holds no lock: host
// commands, read marks, a logout hand their work to the same sequence,
// which runs it ahead of the batch's queued messages and commits it apart.
#ifndef IMSDK_LOGIC_NOTIFYBATCH_H
#define IMSDK_LOGIC_NOTIFYBATCH_H

#include <cstddef>
#include <deque>
#include <memory>

#include "common/imTypes.h"

namespace imsdk {

class cacheMgr;
class msgStoreBatch;

class notifyBatch {
 public:
  static constexpr size_t kMaxMessages = 256;
  static constexpr int64 kMaxMs = 20;
  // Closed batches not yet told, at most (beside the open one).
  static constexpr size_t kClosedAtMost = 3;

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
  // On the "notify" thread as it leaves the channel (a stop): ends the
  // batches under way, whose locks belong to that thread.
  void leave() { end(); }

  notifyBatch(const notifyBatch&) = delete;
  notifyBatch& operator=(const notifyBatch&) = delete;

 private:
  struct batch;
  void open();
  // Closes the open batch without waiting; the oldest closed ones are
  // told first while more than kClosedAtMost would be left.
  void closeOpen();
  // Tells the oldest closed batches that are decided, without waiting.
  void tellDecided();
  // Takes the oldest closed batch out and tells it (waits for its outcome).
  void tellOldest();
  // Closes the open batch and tells all.
  void end();
  // Waits for a closed batch's outcome and tells the host.
  void tell(std::unique_ptr<batch> b);

  cacheMgr& m_cache;
  // Only the "notify" thread reads or changes these: the open batch, those
  // closed before it and not yet told (oldest first), and the open one's
  // bounds.
  std::unique_ptr<batch> m_open;
  std::deque<std::unique_ptr<batch>> m_closed;
  size_t m_count;
  int64 m_started;
};

}  // namespace imsdk

#endif
