// msgStoreBatch: a transaction per message-related file; see msgStoreBatch.h.
#include "cacheMgr/msgStoreBatch.h"

#include "cacheMgr/cacheMgr.h"
#include "core/sdkEnums.h"

namespace imsdk {

msgStoreBatch::msgStoreBatch(cacheMgr& cache)
    : m_cache(cache),
      m_main(cache.getDbUtils(), DbTranscationHelper::rollbackOnExit),
      m_working(cache.getMsgDbUtils(), DbTranscationHelper::rollbackOnExit),
      m_history(cache.getBackMsgDbUtils(), DbTranscationHelper::rollbackOnExit) {
  if (m_main.isOwner()) m_cache.keepReadMarks(true);
}

msgStoreBatch::~msgStoreBatch() {
  // The kept marks end with the transaction that holds them.
  if (m_main.isOwner()) m_cache.keepReadMarks(false);
  const char* failed = nullptr;
  if (!m_history.commit()) {
    failed = "history";
  } else if (!m_working.commit()) {
    failed = "working set";
  }
  if (failed == nullptr) {
    m_main.commit();
    return;
  }
  // The guards still open roll back as they go.
  m_cache.logLine(enlog_err, "chat",
                  std::string("message batch not stored: the ") + failed +
                      " commit failed; its read marks were rolled back for the next pull");
}

}  // namespace imsdk
