// IDbPatchHost: what the schema upgrade needs of the signed-in client. The
// logic manager implements it (session values, the upgrade gate, event 111,
// the plug-in slot's database hooks, the log), so that the upgrade code does
// not depend on the client's classes.
#ifndef IMSDK_DBMGR_DBPATCH_IDBPATCHHOST_H
#define IMSDK_DBMGR_DBPATCH_IDBPATCHHOST_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IDbPatchHost {
 public:
  virtual ~IDbPatchHost() {}
  // The process-wide root folder, ending with '/'.
  virtual std::string getRootpath() = 0;
  // The signed-in user's id (local data ld_userid).
  virtual int64 getUserId() = 0;
  // The session's database pass phrase (local data ld_dbCryptKey; the login
  // stores the same text as ld_privatekey). Never logged.
  virtual std::string getDbKey() = 0;
  // The logic manager's upgrade gate: 1 refuses commands with
  // err_sdk_dbUpdate, 0 lets them through again.
  virtual void setDbPatch(int flag) = 0;
  // Posts event 111 (logic_cmd_dbUpdateNotifyer, resp_commonResult) with
  // value_byte = value: 0 when the upgrade starts, 1 when it ends.
  virtual void notifyDbUpdate(int8 value) = 0;
  // The plug-in slot's hooks: whether a plug-in database needs an upgrade,
  // and running it.
  virtual bool isNeedUpdataPluginDb() = 0;
  virtual void updataPluginDb() = 0;
  // One log line (model "comm", tag "other"); level as enlog_* (0 debug ..
  // 4 error).
  virtual void log(int level, const std::string& line) = 0;
};

enum { enPatchLog_trace = 1, enPatchLog_err = 4 };

}  // namespace imsdk

#endif
