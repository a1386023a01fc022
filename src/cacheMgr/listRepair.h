// listRepair: when the lists the user's files refused are fetched and
// stored again within the session - the contacts, the group list, a
// group's members. A list whose rows a file did not take (a reader held
// it, a commit failed) is retried on the messages' schedule
// (retryPolicies::kUnstoredMessages: at once, then after 1, 2, 4 ...
// seconds, at most a minute apart), each list on its own schedule, for as
// long as the session lasts, until a run of it ends with the list whole and
// nothing refused since the run began. Other traffic never re-arms a
// schedule: a refusal of a list already waiting leaves its schedule alone.
// The owner (cacheMgr) posts the retries takeDue() names and looks again at
// each tick of the repair's timer while pending(). Thread-safe: one lock of
// its own, held around its own state only.
#ifndef IMSDK_CACHEMGR_LISTREPAIR_H
#define IMSDK_CACHEMGR_LISTREPAIR_H

#include <map>
#include <utility>
#include <vector>

#include "common/imTypes.h"
#include "common/retrySchedule.h"
#include "core/CLocker.h"

namespace imsdk {

class listRepair {
 public:
  enum kind { contacts = 1, groupList = 2, members = 4 };
  // A list: its kind and, for members, the group (0 otherwise).
  using list = std::pair<kind, int64>;

  listRepair() = default;

  // A file refused rows of l at now: l is due at once unless it waits
  // already.
  void refused(const list& l, int64 now);
  // The lists due at now that are not posted yet: each is marked posted and
  // its next retry scheduled.
  std::vector<list> takeDue(int64 now);
  // The retry of l posted did not run (a synchronisation was running).
  void notRun(const list& l);
  // A run of l begins (a retry or any other): what ended() takes.
  unsigned begins(const list& l);
  // That run of l ended; whole: it left the list whole in the file. l's
  // series ends when whole and nothing of l was refused since begins().
  void ended(const list& l, unsigned run, bool whole);
  // Some list waits for a retry: the owner's timer ticks.
  bool pending();
  // Some list of that kind waits.
  bool waits(kind k);
  // The groups whose member lists wait, in ascending order.
  std::vector<int64> memberGroups();
  // The session ended: nothing waits.
  void reset();

  listRepair(const listRepair&) = delete;
  listRepair& operator=(const listRepair&) = delete;

 private:
  struct entry {
    retrySchedule schedule{retryPolicies::kUnstoredMessages};
    bool posted = false;
    unsigned refusals = 0;
  };

  CLocker m_lock;
  std::map<list, entry> m_lists IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif
