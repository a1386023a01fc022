// DbTranscationHelper: outermost-owner scoped transaction.
#include "dbMgr/DbTranscationHelper.h"

#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// An open transaction makes the guard a joiner.
bool begins(dbUtils* pUtils) { return pUtils != nullptr && pUtils->beginTransaction(); }

}  // namespace

// m_bResult starts true so that commit() reports success on a guard that owns nothing, whether the
// connection is null or did not begin a transaction.
DbTranscationHelper::DbTranscationHelper(dbUtils* pUtils, eExit onExit)
    : m_pUtils(pUtils),
      m_onExit(onExit),
      m_bOwner(begins(pUtils)),
      m_bDone(false),
      m_bResult(true) {}

DbTranscationHelper::~DbTranscationHelper() {
  if (!m_bOwner || m_bDone) return;
  if (m_onExit == commitOnExit) {
    commit();
  } else {
    rollback();
  }
}

void DbTranscationHelper::rollback() {
  if (!m_bOwner || m_bDone) return;
  // m_bDone stops the destructor from ending the transaction again, and the false result is what a
  // later commit() hands back.
  m_bDone = true;
  m_bResult = false;
  m_pUtils->rollbackTransaction();
}

bool DbTranscationHelper::commit() {
  if (m_bOwner && !m_bDone) {
    m_bDone = true;
    m_bResult = m_pUtils->commitTransaction();
  }
  return m_bResult;
}

}  // namespace imsdk
