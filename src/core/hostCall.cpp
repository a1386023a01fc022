// hostCall: the thread's binding to the host command whose answer it makes.
#include "core/hostCall.h"

namespace imsdk {

namespace {
thread_local hostCall::scope* t_running = nullptr;
}  // namespace

hostCall::scope::scope(unsigned short answerCmd, uint64_t call)
    : m_answer(answerCmd), m_call(call), m_answered(false), m_outer(t_running) {
  t_running = this;
}

hostCall::scope::~scope() { t_running = m_outer; }

bool hostCall::take(unsigned short cmd, uint64_t& call) {
  call = 0;
  scope* s = t_running;
  if (s == nullptr || s->m_answered || s->m_answer != cmd) return false;
  s->m_answered = true;
  call = s->m_call;
  return true;
}

uint64_t hostCall::waiting() {
  const scope* s = t_running;
  return s == nullptr || s->m_answered ? 0 : s->m_call;
}

}  // namespace imsdk
