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

  // req_getAppinfo -> resp_getAppInfo: one application's details, its name
  // in the client's language and its configuration as two lists in
  // ascending key order. 1 when the server answered (whatever its code;
  // the fields are copied anyway), 0 when the call did not complete
  // (code -1, fields unchanged).
  int getAppInfo(void* request, void* response);

  appLogic(const appLogic&) = delete;
  appLogic& operator=(const appLogic&) = delete;

 private:
  IlogicMgr* m_pLogic;
  cacheMgr* m_pCache;
};

}  // namespace imsdk

#endif
