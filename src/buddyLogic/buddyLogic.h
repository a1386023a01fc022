// buddyLogic: the contact list's synchronisation and the verification
// boxes. One object is built on a handler's stack per command (or per
// synchronisation step); its operations return true for success.
#ifndef IMSDK_BUDDYLOGIC_BUDDYLOGIC_H
#define IMSDK_BUDDYLOGIC_BUDDYLOGIC_H

#include <vector>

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
  // Fetches the pages (numbers from 1) and merges them into the buddy
  // cache and im_buddy; nothing is applied unless every page arrived. 0 on
  // success (also for no pages), -1 when a fetch failed or was refused.
  int getBuddysfromNet(const std::vector<int64>& pages, int pageCount);
  // The hidden marks of buddies (bit 13 of isstar) and groups (bit 14 of
  // the level word) from the server's hidden-account map.
  void updateHiddenTargets();
  // Pending contact requests / answers into im_sysMsg.
  void updateBuddyReqVerifyBox();
  void updateBuddyRespVerifyBox();

  buddyLogic(const buddyLogic&) = delete;
  buddyLogic& operator=(const buddyLogic&) = delete;

 private:
  void updateVerifyBox(unsigned short cmd, int16 msgType);

  IlogicMgr* _logic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
