// logicPatchHost: the logic manager as the schema upgrade sees it. The
// upgrade reads the session's user, key and root path, raises and lowers
// the manager's upgrade gate, announces itself to the host (event 111) and
// lets the plug-ins upgrade their own databases, all through this adapter.
#ifndef IMSDK_LOGIC_LOGICPATCHHOST_H
#define IMSDK_LOGIC_LOGICPATCHHOST_H

#include <string>

#include "dbMgr/dbPatch/IDbPatchHost.h"

namespace imsdk {

class logicMgr;

class logicPatchHost : public IDbPatchHost {
 public:
  explicit logicPatchHost(logicMgr* logic) : m_logic(logic) {}

  std::string getRootpath() override;
  int64 getUserId() override;
  std::string getDbKey() override;
  void setDbPatch(int flag) override;
  // Event 111 with value_byte = value, posted without waiting; nothing when
  // no record can be taken.
  void notifyDbUpdate(int8 value) override;
  bool isNeedUpdataPluginDb() override;
  void updataPluginDb() override;
  void log(int level, const std::string& line) override;

 private:
  logicMgr* m_logic;
};

}  // namespace imsdk

#endif
