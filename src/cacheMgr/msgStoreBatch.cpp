// msgStoreBatch: a transaction per message-related file; see msgStoreBatch.h.
#include "cacheMgr/msgStoreBatch.h"

#include "cacheMgr/cacheMgr.h"

namespace imsdk {

msgStoreBatch::msgStoreBatch(cacheMgr& cache)
    : m_main(cache.getDbUtils(), DbTranscationHelper::commitOnExit),
      m_working(cache.getMsgDbUtils(), DbTranscationHelper::commitOnExit),
      m_history(cache.getBackMsgDbUtils(), DbTranscationHelper::commitOnExit) {}

}  // namespace imsdk
