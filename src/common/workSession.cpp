// workSession: the thread's binding to the session of the work it runs.
#include "common/workSession.h"

namespace imsdk {

namespace {
thread_local unsigned int t_session = 0;
}  // namespace

unsigned int workSession::current() { return t_session; }

void workSession::release() { t_session = 0; }

workSession::scope::scope(unsigned int session) : m_before(t_session) { t_session = session; }

workSession::scope::~scope() { t_session = m_before; }

}  // namespace imsdk
