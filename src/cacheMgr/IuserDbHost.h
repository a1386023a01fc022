// IuserDbHost: what the user's database set needs of its client: the root
// path, the session's user id, database key and number, the data manager
// that hands out stores, the plug-ins' own databases and the log.
#ifndef IMSDK_CACHEMGR_IUSERDBHOST_H
#define IMSDK_CACHEMGR_IUSERDBHOST_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class DataMgr;

class IuserDbHost {
 public:
  // Log levels of logLine (the client's enlog numbers).
  static const int kLogTrace = 1;
  static const int kLogErr = 4;

  // The process-wide root path, ending with a path separator.
  virtual std::string getRootpath() = 0;
  // The signed-in user's id; 0 before a login.
  virtual int64 getUserId() = 0;
  // The session's database pass phrase; empty when there is none.
  virtual std::string getDbCryptKey() = 0;
  // The login session the files open for: the store sequence takes that
  // session's work (and work bound to none) alone.
  virtual unsigned int loginSession() = 0;
  // Never null while the client lives.
  virtual DataMgr* getDataMgr() = 0;
  // Lets every plug-in open its own database, encrypted or not.
  virtual void initPluginDb(bool bEncrypt) = 0;
#ifdef IM_LEGACY
  // The older core: lets every plug-in close its database before the
  // user's connections close.
  virtual void unInitPluginDb() = 0;
#endif
  // One log line of model "comm" with the given level and tag.
  virtual void logLine(int level, const char* tag, const std::string& text) = 0;

 protected:
  IuserDbHost() = default;
  ~IuserDbHost() = default;
};

}  // namespace imsdk

#endif
