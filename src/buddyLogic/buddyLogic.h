// buddyLogic: the contact list's synchronisation and the verification
// boxes. One object is built on a handler's stack per command (or per
// synchronisation step); its operations return true for success.
#ifndef IMSDK_BUDDYLOGIC_BUDDYLOGIC_H
#define IMSDK_BUDDYLOGIC_BUDDYLOGIC_H

namespace imsdk {

class IlogicMgr;
class cacheMgr;

class buddyLogic {
 public:
  buddyLogic();
  // The cache is that of logic (none without a logic manager).
  explicit buddyLogic(IlogicMgr* logic);
  virtual ~buddyLogic();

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
  IlogicMgr* _logic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
