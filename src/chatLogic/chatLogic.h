// chatLogic: messages, read marks, history and files of conversations. One
// object is built on a handler's stack per command; its operations return
// true for success (several return true in every case).
#ifndef IMSDK_CHATLOGIC_CHATLOGIC_H
#define IMSDK_CHATLOGIC_CHATLOGIC_H

namespace imsdk {

class IlogicMgr;
class cacheMgr;

class chatLogic {
 public:
  // The cache is that of logic (none without a logic manager).
  explicit chatLogic(IlogicMgr* logic);

  chatLogic(const chatLogic&) = delete;
  chatLogic& operator=(const chatLogic&) = delete;

 private:
  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
