// buddyLogic: the contact list's synchronisation and the verification
// boxes. One object is built on a handler's stack per command (or per
// synchronisation step); its operations return true for success.
#ifndef IMSDK_BUDDYLOGIC_BUDDYLOGIC_H
#define IMSDK_BUDDYLOGIC_BUDDYLOGIC_H

#include <cstddef>
#include <vector>

#include "cmd/recBuddy.h"
#include "common/imTypes.h"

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
  // stamps only when every fetch succeeded.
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
  // the level word) from the server's hidden-account map.
  void updateHiddenTargets();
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
  // The pages of a list of pageCount pages are within the bounds and fit
  // the wire; logs the refusal otherwise.
  bool pagesFit(const std::vector<int64>& pages, size_t pageCount);

  IlogicMgr* _logic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
