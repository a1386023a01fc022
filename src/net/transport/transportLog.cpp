// transportLog: the library's output function and the thread's scope; see
// transportLog.h.
#include "net/transport/transportLog.h"

#include <mutex>

#include <thrift/TOutput.h>

namespace imsdk {

namespace {

// Each thread keeps its own writer and owner. A scope sets them and its destructor puts the
// earlier pair back, so scopes must end in reverse order on the thread that opened them.
thread_local transportLog::writer t_write = nullptr;
thread_local void* t_owner = nullptr;

}  // namespace

transportLog::scope::scope(writer write, void* owner)
    : m_previousWrite(t_write), m_previousOwner(t_owner) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    apache::thrift::GlobalOutput.setOutputFunction(&transportLog::forward);
  });
  t_write = write;
  t_owner = owner;
}

transportLog::scope::~scope() {
  t_write = m_previousWrite;
  t_owner = m_previousOwner;
}

void transportLog::forward(const char* line) {
  // The hook serves the whole process, but the pair read here is the reporting thread's.
  if (t_write != nullptr) t_write(t_owner, line);
}

}  // namespace imsdk
