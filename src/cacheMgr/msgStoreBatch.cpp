// msgStoreBatch: a transaction per message-related file; see msgStoreBatch.h.
#include "cacheMgr/msgStoreBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "core/sdkEnums.h"

namespace imsdk {

msgStoreBatch::msgStoreBatch(cacheMgr& cache, bool postsPull)
    : m_cache(cache),
      m_postsPull(postsPull),
      m_turn(cache.batchGate()),
      m_main(cache.getDbUtils(), DbTranscationHelper::rollbackOnExit),
      m_working(cache.getMsgDbUtils(), DbTranscationHelper::rollbackOnExit),
      m_history(cache.getBackMsgDbUtils(), DbTranscationHelper::rollbackOnExit) {
  if (m_main.isOwner()) m_cache.keepReadMarks(true);
}

msgStoreBatch::~msgStoreBatch() { end(); }

bool msgStoreBatch::end() {
  if (m_ended) return m_stored;
  m_ended = true;
  // The kept marks end with the transaction that holds them.
  if (m_main.isOwner()) m_cache.keepReadMarks(false);
  const bool owner = m_main.isOwner() || m_working.isOwner() || m_history.isOwner();
  const bool stored = commitAll();
  if (!owner) return m_stored;
  m_stored = stored;
  m_cache.batchEnded(stored);
  // The pull is posted with the gate open: the worker it goes to may be
  // waiting for it.
  m_turn.release();
  if (m_postsPull) m_cache.pullFailedBatch();
  return m_stored;
}

bool msgStoreBatch::commitAll() {
  const char* failed = nullptr;
  if (!m_history.commit()) {
    failed = "history";
  } else if (!m_working.commit()) {
    failed = "working set";
  }
  if (failed == nullptr) return m_main.commit();
  m_working.rollback();
  m_main.rollback();
  m_cache.logLine(enlog_err, "chat",
                  std::string("message batch not stored: the ") + failed +
                      " commit failed; its read marks were rolled back and its messages "
                      "are pulled again");
  return false;
}

}  // namespace imsdk
