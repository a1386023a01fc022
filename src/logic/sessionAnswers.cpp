// sessionAnswers: the open answers of each session and their one sender.
#include "logic/sessionAnswers.h"

#include "common/lockLedger.h"
#include "core/CLockHelper.h"

namespace imsdk {

uint64_t sessionAnswers::begin(unsigned int session, unsigned short cmd, int64 localID,
                               uint64_t call) {
  if (session == 0) return 0;
  CLockHelper guard(&m_lock, true);
  if (session <= m_lastEnded) return kEnded;
  const uint64_t ticket = ++m_next;
  m_open[ticket] = entry{session, open{cmd, localID, call}, std::this_thread::get_id(), false};
  return ticket;
}

bool sessionAnswers::claim(uint64_t ticket) {
  if (ticket == 0) return true;
  if (ticket == kEnded) return false;
  CLockHelper guard(&m_lock, true);
  auto it = m_open.find(ticket);
  if (it == m_open.end()) return false;
  it->second.claimed = true;
  return true;
}

void sessionAnswers::sent(uint64_t ticket) {
  if (ticket == 0 || ticket == kEnded) return;
  {
    CLockHelper guard(&m_lock, true);
    m_open.erase(ticket);
  }
  m_posted.notify_all();
}

void sessionAnswers::forget(uint64_t ticket) { sent(ticket); }

bool sessionAnswers::claimedOf(unsigned int session, std::thread::id except) {
  for (const auto& e : m_open)
    if (e.second.session == session && e.second.claimed && e.second.thread != except)
      return true;
  return false;
}

std::vector<sessionAnswers::open> sessionAnswers::end(unsigned int session) {
  // The wait below is for answers on their way to the host's ring.
  lockLedger::waiting("sessionAnswers::end");
  std::vector<open> cancelled;
  CLockHelper guard(&m_lock, true);
  const std::thread::id self = std::this_thread::get_id();
  if (session > m_lastEnded) m_lastEnded = session;
  for (auto it = m_open.begin(); it != m_open.end();) {
    const entry& e = it->second;
    if (e.session != session || e.claimed || e.thread == self) {
      ++it;
      continue;
    }
    cancelled.push_back(e.answer);
    it = m_open.erase(it);
  }
  // A claimed answer is on its way to the host's channel: it goes before
  // anything the next session answers. (The calling thread's own never
  // waits here: it is not claimed while its thread ends the session.)
  while (claimedOf(session, self)) m_posted.wait(m_lock);
  return cancelled;
}

}  // namespace imsdk
