// groupLogic: groups and their members. One object is built on a
// handler's stack per command (or per synchronisation step); its
// operations return true for success. It reaches the cache through its
// logic manager whenever it needs it.
#ifndef IMSDK_GROUPLOGIC_GROUPLOGIC_H
#define IMSDK_GROUPLOGIC_GROUPLOGIC_H

namespace imsdk {

class IlogicMgr;

class groupLogic {
 public:
  explicit groupLogic(IlogicMgr* logic);

  groupLogic(const groupLogic&) = delete;
  groupLogic& operator=(const groupLogic&) = delete;

 private:
  IlogicMgr* _plogic;
};

}  // namespace imsdk

#endif
