// sessionState: a client's login session as one state that every part
// reads - the "request" channel's gates, the stamp each command carries,
// the network manager's gate before each server call and the push
// channel's notices (event 109). The client owns it; the logic manager
// drives its transitions, each one step under its lock, so that no reader
// ever sees half a change:
//
//   none --loginRuns--> signing in --signedIn--> signed in --lose--> lost
//     ^                                              |                 |
//     +---------------------- end -------------------+-----------------+
//
// A session's end is one transition: from it on the session is no
// client's - no gate lets its commands through, no command is stamped
// with it, no server call of its work goes out - before whatever the end
// then does (waking its callers, answering its queued commands) can let
// anything new in.
//
// What the host hears of the session (event 109) is decided here as
// well: 0 once at every return after its synchronisation, -1 once at
// every loss or end of a session that signed in or was told anything, a
// push connection's failure kind only right after a 0.
#ifndef IMSDK_CORE_SESSIONSTATE_H
#define IMSDK_CORE_SESSIONSTATE_H

#include <cstdint>

#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/sdkEnums.h"

namespace imsdk {

class sessionState {
 public:
  // The state at one moment, read in one step.
  struct view {
    // The session number: what the work of the session now held is
    // stamped with, and what it stays current under.
    unsigned int number;
    enNetStat stat;
    // Online or offline while a session is held (signed in, lost, or
    // signing in again), unknown otherwise.
    enLoginMode mode;
    // Ended by the host or the server, or a user login refused: nothing
    // signs in again by itself, and the login gate is at its narrowest.
    bool loggedOut;
    // The user's files of the session are open for its commands.
    bool filesOpen;
    // The synchronisation after the latest sign-in has not ended yet.
    bool syncing;
    // Counts the sign-ins (re-logins too): which one a synchronisation
    // serves.
    uint64_t signIn;

    bool held() const { return mode != enLogin_unkown; }
    // The session a command sent now belongs to: the one held while its
    // files are open, else none (0).
    unsigned int stamp() const { return filesOpen ? number : 0; }
  };

  // What an end found (end()).
  struct ending {
    unsigned int number;  // the ended session
    bool held;            // signed in (or lost) until the end
  };

  sessionState() = default;
  sessionState(const sessionState&) = delete;
  sessionState& operator=(const sessionState&) = delete;

  view now() const IM_EXCLUDES(m_lock);
  // One member of now(); a caller that reads two reads now() once.
  enNetStat stat() const { return now().stat; }
  enLoginMode mode() const { return now().mode; }
  unsigned int number() const { return now().number; }
  bool loggedOut() const { return now().loggedOut; }
  bool filesOpen() const { return now().filesOpen; }
  bool syncing() const { return now().syncing; }
  // Whether work of session may still act: bound to none, or to the one
  // the client holds now.
  bool isCurrent(unsigned int session) const IM_EXCLUDES(m_lock);

  // ---- transitions ----------------------------------------------------
  // A new session's files open (a user or offline login): a number of its
  // own, nothing told of it yet. Returns the number.
  unsigned int begin() IM_EXCLUDES(m_lock);
  // Its files are open: its commands are stamped with it and served; and
  // closed (the end closed them already for its commands).
  void filesOpened() IM_EXCLUDES(m_lock);
  void filesClosed() IM_EXCLUDES(m_lock);
  // A login runs (signing in).
  void loginRuns() IM_EXCLUDES(m_lock);
  // The login signed in, online or offline; an online one synchronises
  // next (syncing until syncEnded). A re-login keeps its session.
  void signedIn(enLoginMode mode) IM_EXCLUDES(m_lock);
  // The login did not sign in: not signing in any more; a user login
  // (userLogin) leaves the client logged out, the engine's own leaves the
  // lost session wanting its re-login (unless it ended meanwhile).
  void loginFailed(bool userLogin) IM_EXCLUDES(m_lock);
  // The synchronisation of sign-in signIn ended (ran or not); nothing
  // when a later sign-in came meanwhile (its own synchronisation ends it).
  void syncEnded(uint64_t signIn) IM_EXCLUDES(m_lock);
  // The session signed in online is lost (the server ended it, the
  // synchronisation failed, it was not heard for too long): true when it
  // was signed in until now. Nothing while no online session is held, a
  // login runs or it is lost already.
  bool lose() IM_EXCLUDES(m_lock);
  // The host's network went: an online session held is lost (no network),
  // and so is a client nobody signed in; an offline one goes on. True
  // when the state changed.
  bool networkGone() IM_EXCLUDES(m_lock);
  // The host's network is back: what it should do now - sign the lost
  // session in again (true), or nothing (a client nobody signed in, or
  // that was signed out, only waits for a login; a session signed in or
  // signing in needs nothing).
  bool networkBack() IM_EXCLUDES(m_lock);
  // The session ends: no longer held, its files no more to be served, the
  // client logged out (keep: a stop leaves the state as it is for the
  // host, it only ends the session's work).
  ending end(bool keepStat) IM_EXCLUDES(m_lock);

  // ---- event 109 ------------------------------------------------------
  // Whether the host is to hear state now, given what it heard of the
  // session: 0 unless 0 was told last, and only while the session is
  // signed in online with its synchronisation done; -1 unless -1 was told
  // last, and only of a session that signed in or was told anything; a
  // failure kind only right after 0. When it is, it counts as told.
  bool tell(signed char state) IM_EXCLUDES(m_lock);
  // A notice tell() granted did not reach the host: what was told before
  // stands again.
  void untell(signed char state, int before) IM_EXCLUDES(m_lock);
  // What the host heard last of the session (kNothingTold: nothing yet).
  int told() const IM_EXCLUDES(m_lock);
  static constexpr int kNothingTold = 1000;

 private:
  mutable CLocker m_lock;
  unsigned int m_number IM_GUARDED_BY(m_lock) = 1;
  enNetStat m_stat IM_GUARDED_BY(m_lock) = enetState_noLogin;
  enLoginMode m_mode IM_GUARDED_BY(m_lock) = enLogin_unkown;
  bool m_loggedOut IM_GUARDED_BY(m_lock) = false;
  bool m_filesOpen IM_GUARDED_BY(m_lock) = false;
  bool m_syncing IM_GUARDED_BY(m_lock) = false;
  uint64_t m_signIn IM_GUARDED_BY(m_lock) = 0;
  // The host's network is off (networkGone until networkBack).
  bool m_noNet IM_GUARDED_BY(m_lock) = false;
  int m_told IM_GUARDED_BY(m_lock) = kNothingTold;
  // The session that ended had signed in: its -1 is still owed.
  bool m_endOwed IM_GUARDED_BY(m_lock) = false;
};

}  // namespace imsdk

#endif
