// olderDbOps: the always-agreeing update check and the inert patch-update
// object.
#include "legacy/olderDbOps.h"

#include "core/IlogicMgr.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

bool checkDbUpdate(endbType, std::string&, std::string&) { return true; }

dbPatchUpdate::dbPatchUpdate(IlogicMgr* logic) : m_db(new dbUtils()), m_pLogic(logic) {
  if (m_pLogic != nullptr) std::string unused = m_pLogic->getPath(user_dbPath) + "dbpatch";
}

dbPatchUpdate::~dbPatchUpdate() {}

}  // namespace imsdk
