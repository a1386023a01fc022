// handlerTrace: the BEGIN and END trace lines around a logic-manager
// handler ("THIS:%d FILE: %s,  FUNCTION: %s===>BEGIN" / "===>END", tag
// "other"), written on entry and on every way out; and the request record
// that a channel payload carries.
#ifndef IMSDK_LOGIC_HANDLERTRACE_H
#define IMSDK_LOGIC_HANDLERTRACE_H

#include "cmd/recBase.h"
#include "core/innerMsg.h"

namespace imsdk {

class logicMgr;

class handlerTrace {
 public:
  handlerTrace(logicMgr* logic, const char* function);
  ~handlerTrace();

  handlerTrace(const handlerTrace&) = delete;
  handlerTrace& operator=(const handlerTrace&) = delete;

 private:
  void line(const char* end);

  logicMgr* m_logic;
  const char* m_function;
};

// The request record of a payload (an innerMsg) of len bytes, or null
// without one. len is the channel's length, signed or not.
template <class T>
T* requestOf(void* data, long long len) {
  if (len <= 0 || data == nullptr) return nullptr;
  void* record = static_cast<innerMsg*>(data)->pData;
  return record != nullptr ? static_cast<T*>(static_cast<_sdkcmd_base*>(record)) : nullptr;
}

}  // namespace imsdk

#endif
