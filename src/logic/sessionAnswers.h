// sessionAnswers: the answers of host commands still in the making, each
// owned by the login session its command was sent in. Exactly one of two
// sides sends such an answer: the handler, through its cmdAnswer, while
// the session is still the client's; or the end of the session, which
// answers every one still open as cancelled, before anything of the next
// session can be answered. The handler's answer that comes later goes
// nowhere.
#ifndef IMSDK_LOGIC_SESSIONANSWERS_H
#define IMSDK_LOGIC_SESSIONANSWERS_H

#include <condition_variable>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class sessionAnswers {
 public:
  // An answer that the end of its session gives as cancelled.
  struct open {
    unsigned short cmd;
    int64 localID;
    uint64_t call;  // the synchronous call that waits for it (0: none)
  };

  // The ticket of an answer whose session had ended before it began: its
  // maker answers it as cancelled at once, and claim() refuses it.
  static constexpr uint64_t kEnded = UINT64_MAX;

  sessionAnswers() = default;
  sessionAnswers(const sessionAnswers&) = delete;
  sessionAnswers& operator=(const sessionAnswers&) = delete;

  // The answer of cmd (localID, synchronous call) for session is being
  // made on this thread:
  // its ticket, 0 for work bound to no session (nothing to track), kEnded
  // when session has ended.
  uint64_t begin(unsigned int session, unsigned short cmd, int64 localID, uint64_t call);
  // The handler is about to post: true when the answer is still its to
  // send, and then sent(ticket) follows the post. False when the session's
  // end answered it already.
  bool claim(uint64_t ticket);
  void sent(uint64_t ticket);
  // The handler answers otherwise (or not at all): the ticket is dropped.
  void forget(uint64_t ticket);
  // session ended: the answers still open, except those of the calling
  // thread (the work that ended it answers itself), to be answered as
  // cancelled by the caller; the handlers' later answers are dropped.
  // Returns after the answers claimed before the end have been posted.
  std::vector<open> end(unsigned int session);

 private:
  struct entry {
    unsigned int session;
    open answer;
    std::thread::id thread;
    bool claimed;
  };
  // An answer of session, made on another thread than except, is claimed
  // and not yet posted.
  bool claimedOf(unsigned int session, std::thread::id except) IM_REQUIRES(m_lock);

  CLocker m_lock;
  std::condition_variable_any m_posted;
  std::map<uint64_t, entry> m_open IM_GUARDED_BY(m_lock);
  uint64_t m_next IM_GUARDED_BY(m_lock) = 0;
  // The latest session that ended (sessions only grow).
  unsigned int m_lastEnded IM_GUARDED_BY(m_lock) = 0;
};

}  // namespace imsdk

#endif
