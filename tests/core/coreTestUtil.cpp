// Helpers of the core tests.
#include "coreTestUtil.h"

#include "cmd/recBase.h"

int KeepCallback::onMsg(unsigned short cmd, void* record, int len) {
  delivery d{cmd, record != nullptr, 0, 0, len};
  if (record != nullptr) {
    auto* resp =
        static_cast<imsdk::_sdkrespcmd_base*>(static_cast<imsdk::_sdkcmd_base*>(record));
    d.code = resp->code;
    d.localID = resp->localID;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  m_got.push_back(d);
  return 0;
}
