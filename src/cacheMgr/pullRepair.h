// pullRepair: when the messages the user's files did not take are pulled
// from the server again. It keeps trying, on the engine's retry policies
// (retrySchedule), for as long as the session lasts and something is left
// unstored:
// - a batch whose group was not committed (a reader held a file, a commit
//   failed) leaves its messages unstored: every conversation is pulled
//   again (the repair pull: the cursors, then what lies past each
//   conversation's mark) at once, then on kUnstoredMessages - 1, 2, 4 ...
//   seconds, at most a minute apart - until a repair pull stores what it
//   brings;
// - a conversation whose row a file refused on its own is held back: no
//   pull takes it (neither a repair for others nor a gap pull) until its
//   own retry is due on kRefusedRow - 5, 10, 20, 40 minutes, then hourly -,
//   which a repair pull then takes; a round of it a pull stores lets it go.
//   Other conversations' traffic never re-arms it.
// The owner (cacheMgr) reports every batch's end and every repair pull,
// posts the repair pull when takeDue() says so and looks again at each tick
// of a timer it keeps while pending() (one a second). Thread-safe: one lock
// of its own, held around its own state only.
#ifndef IMSDK_CACHEMGR_PULLREPAIR_H
#define IMSDK_CACHEMGR_PULLREPAIR_H

#include <map>
#include <set>
#include <vector>

#include "common/imTypes.h"
#include "common/retrySchedule.h"
#include "core/CLocker.h"

namespace imsdk {

class pullRepair {
 public:
  pullRepair() = default;

  // A message batch ended at now: unstored, a task of it was taken back
  // with its group; refused, the conversations of tasks a file refused on
  // their own; pulled, the conversations a stored pull round moved.
  void batchEnded(int64 now, bool unstored, const std::vector<int64>& refused,
                  const std::vector<int64>& pulled);
  // Whether a repair pull is due at now and neither posted nor running;
  // true marks it posted.
  bool takeDue(int64 now);
  // The pull posted did not run (a synchronisation ran, whose end asks
  // again; the post was refused): it is due as it was.
  void notRun();
  // A repair pull begins at now; the held-back conversations whose retry
  // is due go with it (their next retry is scheduled now). What ended()
  // takes.
  unsigned started(int64 now);
  // The repair pull that started() answered run for ended at now; ok: it
  // got the cursors. Nothing when the session ended meanwhile.
  void ended(unsigned run, int64 now, bool ok);
  // Whether pulls leave targetID alone for now (held back, its retry not
  // running).
  bool heldBack(int64 targetID);
  // Something is due later or runs: the owner's timer ticks.
  bool pending();
  // The session ended: nothing is due.
  void reset();

  pullRepair(const pullRepair&) = delete;
  pullRepair& operator=(const pullRepair&) = delete;

 private:
  CLocker m_lock;
  // The series of repair pulls of batches not committed.
  retrySchedule m_unstored IM_GUARDED_BY(m_lock){retryPolicies::kUnstoredMessages};
  bool m_posted IM_GUARDED_BY(m_lock) = false;
  bool m_running IM_GUARDED_BY(m_lock) = false;
  // A batch was not committed while the repair pull ran.
  bool m_failedMeanwhile IM_GUARDED_BY(m_lock) = false;
  // Held-back conversations, each on its own schedule, and those whose
  // retry runs.
  std::map<int64, retrySchedule> m_refused IM_GUARDED_BY(m_lock);
  std::set<int64> m_retrying IM_GUARDED_BY(m_lock);
  // Counts the sessions' ends: a pull that outlived its session ends
  // nothing of the next.
  unsigned m_generation IM_GUARDED_BY(m_lock) = 0;
};

}  // namespace imsdk

#endif
