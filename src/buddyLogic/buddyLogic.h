// buddyLogic: the contact list's synchronisation and the verification
// boxes. One object is built on a handler's stack per command (or per
// synchronisation); its operations return true for success.
//
// Within a synchronisation, what only follows the contact list's last
// groups into the file - their outcome, the page stamps, the contacts'
// hidden marks - is done on a thread of the object's own, in that order,
// while the synchronisation's next steps go on the wire: settle() waits
// for it, and the destructor finishes it.
#ifndef IMSDK_BUDDYLOGIC_BUDDYLOGIC_H
#define IMSDK_BUDDYLOGIC_BUDDYLOGIC_H

#include <cstddef>
#include <functional>
#include <vector>

#include "cmd/recBuddy.h"
#include "common/imTypes.h"
#include "common/orderedFollowUp.h"

namespace imsdk {

class IlogicMgr;
class cacheMgr;

class buddyLogic {
 public:
  buddyLogic();
  // The cache is that of logic (none without a logic manager).
  explicit buddyLogic(IlogicMgr* logic);
  virtual ~buddyLogic();

  // ---- contact synchronisation and verification boxes ----------------------
  // The server's page stamps (entry i for page i + 1): fetches the pages
  // whose stored stamp is missing or differs, merges them, and stores their
  // stamps only when every fetch succeeded and the file holds every
  // contact. Returns once the pages are fetched; the last groups' outcome
  // and the stamps follow on the object's own thread, unless a departed
  // contact must be looked for on other pages (then before it returns).
  void updateBuddys(const std::vector<int64>& stamps);
  // Fetches the pages (numbers from 1) of a list of pageCount pages and
  // merges them into im_buddy as they arrive, into the buddy cache and the
  // host's events once the file holds them; buddies gone from the fetched
  // pages are removed only once every page arrived.
  // A list beyond the synchronisation's bounds (pages, contacts) or a page
  // number the wire cannot carry is refused with a log line. 0 on success
  // (also for no pages), -1 when a fetch failed or a bound refused it (the
  // pages stored before stay).
  int getBuddysfromNet(const std::vector<int64>& pages, int pageCount);
  // The hidden marks of buddies (bit 13 of isstar) and groups (bit 14 of
  // the level word) from the server's hidden-account map. The groups are
  // marked before it returns; the buddies once the contact list that
  // updateBuddys brought is decided.
  void updateHiddenTargets();
  // Returns once what updateBuddys and updateHiddenTargets left to follow
  // is done: the contact map, the host and the stamps have their outcome.
  // Before anything reads the contacts this synchronisation brings.
  void settle();
  // The file holds every page under the server's stamp of it (entry i for
  // page i + 1), as updateBuddys leaves a list the file took whole.
  bool stampedAs(const std::vector<int64>& stamps);
  // Where a later step hands what must follow the contacts' outcome (a
  // later list's outcome and host event, which come after the contacts'
  // events); settle() waits for it too.
  orderedFollowUp& following() { return m_after; }
  // Pending contact requests / answers into im_sysMsg.
  void updateBuddyReqVerifyBox();
  void updateBuddyRespVerifyBox();

  buddyLogic(const buddyLogic&) = delete;
  buddyLogic& operator=(const buddyLogic&) = delete;

  // ---- older core (IM_LEGACY) ----
#ifdef IM_LEGACY
  // The older login synchronisation's hidden-account step: every cached
  // buddy whose id the server lists as hidden gets the hidden mark, every
  // other loses it; the buddies it marks or unmarks go back to the cache
  // as updated. Applied only when the server answers with code 0.
  void updateHiddenBuddys();
#endif

 private:
  void updateVerifyBox(unsigned short cmd, int16 msgType);
  // Fetches and merges the pages as getBuddysfromNet describes, and gives
  // done its outcome. With later, the wait for the last groups' outcome
  // and done are handed to later, unless a departed contact must be
  // looked for on other pages; without it, done runs before this returns.
  void walkPages(const std::vector<int64>& pages, int pageCount, orderedFollowUp* later,
                 std::function<void(int)> done);
  // The pages of a list of pageCount pages are within the bounds and fit
  // the wire; logs the refusal otherwise.
  bool pagesFit(const std::vector<int64>& pages, size_t pageCount);

  IlogicMgr* _logic;
  cacheMgr* _cache;
  // Declared last: its destructor finishes what was left to follow while
  // the rest of the object is whole.
  orderedFollowUp m_after;
};

}  // namespace imsdk

#endif
