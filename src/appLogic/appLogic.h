// appLogic: application information. One object is built on a handler's
// stack per command; its operations return true for success.
#ifndef IMSDK_APPLOGIC_APPLOGIC_H
#define IMSDK_APPLOGIC_APPLOGIC_H

namespace imsdk {

class IlogicMgr;
class cacheMgr;

class appLogic {
 public:
  // logic must not be null; the cache is always taken from it.
  explicit appLogic(IlogicMgr* logic);
  virtual ~appLogic();

  appLogic(const appLogic&) = delete;
  appLogic& operator=(const appLogic&) = delete;

 private:
  IlogicMgr* m_pLogic;
  cacheMgr* m_pCache;
};

}  // namespace imsdk

#endif
