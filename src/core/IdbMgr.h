// IdbMgr: the client's database shell as other subsystems see it.
#ifndef IMSDK_CORE_IDBMGR_H
#define IMSDK_CORE_IDBMGR_H

namespace imsdk {

class IClient;

class IdbMgr {
 public:
  virtual IClient* getIClient() = 0;

 protected:
  IdbMgr() = default;
  ~IdbMgr() = default;
};

}  // namespace imsdk

#endif
