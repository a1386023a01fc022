// toldHandOff: the events that tell the host of stored messages (39, 56,
// 57) on their way to it, each with the tickets of the told positions it
// carries (settableMarks::tell), from the moment it is posted until the
// host's callback returned, when the tickets are delivered to the user's
// files. Pushed messages and a pull's counts go the same way.
//
// Whatever closes the user's files (a logout, an account switch, a
// kick-off, another login of the same user) hands over what the host got
// before they close: the tickets of events whose callbacks returned went
// to the files already, and those of an event in the callback at the close
// go with it; an event still on its way is revoked - dropped when it comes,
// never shown - and its messages are left to the next login, which tells
// them. So an event is either delivered before the files close or left to
// the next login, never both, and the close waits for nothing of the
// host's.
//
// An event is known by its record, which goes back to the client's pool
// once delivered or dropped: an entry left behind by a record dropped
// elsewhere is replaced when the record is posted again.
//
// The tickets delivered wait for one task of the files (the store
// sequence's) at a time, which takes all that came meanwhile: a burst's
// events cost the files one task per group, not one each.
//
// Thread-safe: a lock of its own, under which the task is queued (the store
// sequence's queue never waits), so that a close that follows finds it
// queued before the files' last task; the tickets due have an innermost
// lock, which the task takes on the sequence.
#ifndef IMSDK_CACHEMGR_TOLDHANDOFF_H
#define IMSDK_CACHEMGR_TOLDHANDOFF_H

#include <functional>
#include <map>
#include <vector>

#include "common/imTypes.h"
#include "core/CLocker.h"

namespace imsdk {

class toldHandOff {
 public:
  // Queues the task of the user's files after which they take the tickets
  // due (take(), with the group's pending writes); false when the files
  // refused it. Called under the hand-off's lock.
  using toFiles = std::function<bool()>;

  toldHandOff() = default;

  // The user's files are open: events may be posted.
  void opened();
  // Before event is posted with tickets: false when the files are not open
  // (the event must not go; its messages wait for the next login).
  bool posting(const void* event, std::vector<int64> tickets);
  // As event is about to reach the host's callback: false when it must
  // not (revoked by a close), and then it is forgotten.
  bool handing(const void* event);
  // The host's callback of event returned: its tickets are due to the
  // files (queued through post when no task is), unless the close took
  // them.
  void delivered(const void* event, const toFiles& post);
  // The event was dropped on its way and never reached the host: its
  // tickets stay open.
  void dropped(const void* event);
  // The user's files close: the tickets of the events in the host's
  // callback now are due (as for delivered); the events still on their way
  // are revoked.
  void closing(const toFiles& post);
  // On the files' sequence, as a group ends: the tickets due since the
  // last one took them; the next ticket due queues a task again.
  std::vector<int64> take();

  toldHandOff(const toldHandOff&) = delete;
  toldHandOff& operator=(const toldHandOff&) = delete;

 private:
  enum class step {
    posted,   // on its way to the host
    inHand,   // in the host's callback
    closed,   // in the callback when the files closed, which took its tickets
    revoked,  // on its way when the files closed
  };
  struct entry {
    step at = step::posted;
    std::vector<int64> tickets;
  };

  // Makes tickets due, and queues the files' task when none is.
  void due(const std::vector<int64>& tickets, const toFiles& post) IM_REQUIRES(m_lock);

  CLocker m_lock;
  bool m_open IM_GUARDED_BY(m_lock) = false;
  std::map<const void*, entry> m_events IM_GUARDED_BY(m_lock);
  CLocker m_dueLock{lockLedger::innermost};
  std::vector<int64> m_due IM_GUARDED_BY(m_dueLock);
  bool m_queued IM_GUARDED_BY(m_dueLock) = false;
};

}  // namespace imsdk

#endif
