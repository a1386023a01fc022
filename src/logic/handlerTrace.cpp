// handlerTrace: the handlers' trace lines.
#include "logic/handlerTrace.h"

#include <cstdint>

#include "core/IClient.h"
#include "logic/logicMgr.h"

namespace imsdk {

handlerTrace::handlerTrace(logicMgr* logic, const char* function)
    : m_logic(logic), m_function(function) {
  line("BEGIN");
}

handlerTrace::~handlerTrace() { line("END"); }

void handlerTrace::line(const char* end) {
  // The manager's address as a number tells the clients of one log apart.
  int self = static_cast<int>(reinterpret_cast<std::uintptr_t>(m_logic));
  m_logic->getIClient()->loglog(enlog_trace, enlogm_comm, "other",
                                "THIS:%d FILE: %s,  FUNCTION: %s===>%s", self,
                                "../logicMgr.cpp", m_function, end);
}

}  // namespace imsdk
