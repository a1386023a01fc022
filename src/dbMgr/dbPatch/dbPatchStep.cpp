// dbPatchStep: the open-run-close frame of the upgrade steps.
#include "dbMgr/dbPatch/dbPatchStep.h"

namespace imsdk {

bool dbPatchStep::exec() {
  if (m_pLogic == nullptr) return false;
  dbPatchFiles files(dbPatchFiles::dbPathOf(m_pLogic), m_pLogic->getDbKey());
  if (!files.open(true)) {
    log(enPatchLog_err, "数据库初始化失败");
    return false;
  }
  bool ok = run(files);
  files.close();
  return ok;
}

void dbPatchStep::log(int level, const std::string& line) {
  if (m_pLogic != nullptr) m_pLogic->log(level, line);
}

}  // namespace imsdk
