// hostCall: the host command whose answer the work on this thread makes.
// A worker that runs a host command binds the thread to it for the run:
// the number its answer goes out as, and the synchronous call that waits
// for it (the identity SyncHelper gave the call; 0 when the command was
// posted). The first record of that number the work posts as an answer
// is the command's answer and carries the call; nothing else does - a
// second record of that number, a record the engine or a plug-in sends on
// its own (a re-login's answer, a follow-up or bound event, a push), or
// anything posted outside a command's run. Only a record that carries a
// call is ever offered to a waiting caller (SyncHelper::deliver).
#ifndef IMSDK_CORE_HOSTCALL_H
#define IMSDK_CORE_HOSTCALL_H

#include <cstdint>

namespace imsdk {

class hostCall {
 public:
  // The answer number of a scope that runs no host command: no record
  // goes out as it.
  static constexpr unsigned short kNoCommand = 0xFFFF;

  // Binds the thread to the command answered as answerCmd, made by the
  // synchronous call call (0: posted), for its lifetime; then restores the
  // binding it found. Scopes nest: the end of a session answers other
  // commands from inside the run of the command that ended it.
  class scope {
   public:
    scope(unsigned short answerCmd, uint64_t call);
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;

   private:
    friend class hostCall;
    unsigned short m_answer;
    uint64_t m_call;
    bool m_answered;
    scope* m_outer;
  };

  // Whether a record of cmd posted now is the answer of the command this
  // thread runs: true at most once per run, and then call is the
  // synchronous call it answers (0: none waits). False for every other
  // record (call 0).
  static bool take(unsigned short cmd, uint64_t& call);
  // The synchronous call of the command this thread runs, while it is not
  // answered yet; 0 when none waits for it (or no command runs).
  static uint64_t waiting();
};

}  // namespace imsdk

#endif
