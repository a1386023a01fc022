// sessionAt: brings a client's login session (sessionState) to a network
// state through the transitions the logic manager makes, for the fakes of
// IClient and for tests that start from a given state: signed in (online
// unless told otherwise, synchronised), lost, signing in, signed out, or
// without the host's network.
#ifndef IMTEST_SUPPORT_SESSIONAT_H
#define IMTEST_SUPPORT_SESSIONAT_H

#include "core/sdkEnums.h"
#include "core/sessionState.h"

namespace imtest {

inline void sessionAt(imsdk::sessionState& s, imsdk::enNetStat stat,
                      imsdk::enLoginMode mode = imsdk::enLogin_onLine) {
  using namespace imsdk;
  switch (stat) {
    case enetState_Worker:
      s.signedIn(mode);
      s.syncEnded(s.now().signIn);
      break;
    case enetState_ReLogin:
      if (s.stat() != enetState_Worker || s.mode() != enLogin_onLine) {
        s.signedIn(enLogin_onLine);
        s.syncEnded(s.now().signIn);
      }
      s.lose();
      break;
    case enetState_loging: s.loginRuns(); break;
    case enetState_noLogin: s.loginFailed(false); break;
    case enetState_noNet: s.networkGone(); break;
  }
}

// The synchronisation of a sign-in begins (as a login's success starts it)
// on a signed-in session; the sign-in it serves, for its end.
inline uint64_t syncBegins(imsdk::sessionState& s) {
  const imsdk::enLoginMode mode = s.mode();
  s.signedIn(mode != imsdk::enLogin_unkown ? mode : imsdk::enLogin_onLine);
  return s.now().signIn;
}

}  // namespace imtest

#endif
