// userLogic: the signed-in user's account, profile, settings, searches,
// contact requests, hidden accounts, market applications and emoticons.
// One object is built on a handler's stack per command; its operations
// return 0 for success and -1 for failure (the host reads the response).
#ifndef IMSDK_USERLOGIC_USERLOGIC_H
#define IMSDK_USERLOGIC_USERLOGIC_H

namespace imsdk {

class IlogicMgr;
class cacheMgr;

class userLogic {
 public:
  // The cache is that of logic (none without a logic manager).
  explicit userLogic(IlogicMgr* logic);
  ~userLogic();

  userLogic(const userLogic&) = delete;
  userLogic& operator=(const userLogic&) = delete;

 private:
  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
