// DbTranscationHelper: outermost-owner scoped transaction.
#include "dbMgr/DbTranscationHelper.h"

#include "dbMgr/dbUtils.h"

namespace imsdk {

// BEGIN fails inside an open transaction, which makes this guard a joiner;
// SQLite decides that under the connection's mutex, so two threads cannot
// both become owners.
DbTranscationHelper::DbTranscationHelper(dbUtils* pUtils, eExit onExit)
    : m_pUtils(pUtils),
      m_onExit(onExit),
      m_bOwner(pUtils != nullptr && pUtils->beginTransaction()),
      m_bDone(false),
      m_bResult(true) {}

DbTranscationHelper::~DbTranscationHelper() {
  if (!m_bOwner || m_bDone) return;
  if (m_onExit == commitOnExit) {
    commit();
  } else {
    m_bDone = true;
    m_pUtils->rollbackTransaction();
  }
}

bool DbTranscationHelper::commit() {
  if (m_bOwner && !m_bDone) {
    m_bDone = true;
    m_bResult = m_pUtils->commitTransaction();
  }
  return m_bResult;
}

}  // namespace imsdk
