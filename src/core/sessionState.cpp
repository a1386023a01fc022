// sessionState: the transitions of a client's login session and what the
// host hears of them; see sessionState.h.
#include "core/sessionState.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Copies the fields in the order the view struct declares them, all under one lock, so they belong
// to the same moment.
sessionState::view sessionState::now() const {
  CLockHelper guard(&m_lock, true);
  return view{m_number, m_stat, m_mode, m_loggedOut, m_filesOpen, m_syncing, m_signIn};
}

// Session 0 passes without the lock because such work is bound to no session. Any other number
// must match and have its files open, so work is refused between begin() and filesOpened() too.
bool sessionState::isCurrent(unsigned int session) const {
  if (session == 0) return true;
  CLockHelper guard(&m_lock, true);
  return session == m_number && m_filesOpen;
}

namespace {

// The next session number; 0 stands for none, so a wrap skips it.
unsigned int following(unsigned int number) { return number + 1 != 0 ? number + 1 : 1; }

}  // namespace

unsigned int sessionState::begin() {
  CLockHelper guard(&m_lock, true);
  // end() has already moved the number on, so ending session 5 gives 6 and the next begin() gives
  // 7. Numbers are compared only for equality, so the gap does no harm.
  m_number = following(m_number);
  m_told = kNothingTold;
  // A -1 still owed for the previous session must not be told as the new one's.
  m_endOwed = false;
  return m_number;
}

void sessionState::filesOpened() {
  CLockHelper guard(&m_lock, true);
  m_filesOpen = true;
}

void sessionState::filesClosed() {
  CLockHelper guard(&m_lock, true);
  m_filesOpen = false;
}

void sessionState::loginRuns() {
  CLockHelper guard(&m_lock, true);
  m_stat = enetState_loging;
}

void sessionState::signedIn(enLoginMode mode) {
  CLockHelper guard(&m_lock, true);
  m_stat = enetState_Worker;
  m_mode = mode;
  m_loggedOut = false;
  m_syncing = mode == enLogin_onLine;
  ++m_signIn;
}

void sessionState::loginFailed(bool userLogin) {
  CLockHelper guard(&m_lock, true);
  // With the network off, the state stays at no network until networkBack() changes it.
  if (m_stat != enetState_noNet) m_stat = enetState_noLogin;
  // The engine's own re-login runs only while not logged out, and leaves
  // it so (an end while it ran stands).
  if (userLogin) m_loggedOut = true;
}

void sessionState::syncEnded(uint64_t signIn) {
  CLockHelper guard(&m_lock, true);
  // If sign-in 4 came while the synchronisation of sign-in 3 ran, the end of 3 leaves the flag set
  // for 4.
  if (signIn == m_signIn) m_syncing = false;
}

bool sessionState::lose() {
  CLockHelper guard(&m_lock, true);
  if (m_mode != enLogin_onLine || m_loggedOut) return false;
  if (m_stat == enetState_loging || m_stat == enetState_noNet) return false;
  // A session whose re-login failed also gets here: it returns to wanting a re-login, but the
  // result is false.
  const bool wasIn = m_stat == enetState_Worker;
  m_stat = enetState_ReLogin;
  m_syncing = false;
  return wasIn;
}

bool sessionState::networkGone() {
  CLockHelper guard(&m_lock, true);
  if (m_noNet) return false;
  // Recorded before the offline check, so that networkBack() finds its counterpart in every mode.
  m_noNet = true;
  if (m_mode == enLogin_offLine) return false;
  m_stat = enetState_noNet;
  m_syncing = false;
  return true;
}

bool sessionState::networkBack() {
  CLockHelper guard(&m_lock, true);
  if (!m_noNet) return false;
  m_noNet = false;
  if (m_mode == enLogin_offLine) return false;
  if (m_loggedOut || m_mode == enLogin_unkown) {
    if (m_stat == enetState_noNet) m_stat = enetState_noLogin;
    return false;
  }
  // A login may have started or finished while the network counted as gone.
  if (m_stat == enetState_Worker || m_stat == enetState_loging) return false;
  m_stat = enetState_ReLogin;
  return true;
}

sessionState::ending sessionState::end(bool keepStat) {
  CLockHelper guard(&m_lock, true);
  // Taken before the reset below, which clears the mode that held is read from.
  const ending ended{m_number, m_mode != enLogin_unkown};
  m_mode = enLogin_unkown;
  m_loggedOut = true;
  m_filesOpen = false;
  m_syncing = false;
  if (!keepStat) m_stat = enetState_noLogin;
  // Only ever set here: a second end() finds nothing held and must leave an owed -1 standing.
  if (ended.held) m_endOwed = true;
  m_number = following(m_number);
  return ended;
}

bool sessionState::tell(signed char state) {
  CLockHelper guard(&m_lock, true);
  bool due;
  switch (state) {
    case 0:
      due =
          m_told != 0 && m_stat == enetState_Worker && m_mode == enLogin_onLine && !m_syncing;
      break;
    case -1:
      // After end() the mode is unknown, so m_endOwed lets the -1 through for a session that was
      // told nothing.
      due = m_told != -1 && (m_mode != enLogin_unkown || m_told != kNothingTold || m_endOwed);
      if (due) m_endOwed = false;
      break;
    default: due = m_told == 0; break;
  }
  if (due) m_told = state;
  return due;
}

void sessionState::untell(signed char state, int before) {
  CLockHelper guard(&m_lock, true);
  // A newer notice granted meanwhile stays.
  if (m_told == state) m_told = before;
}

int sessionState::told() const {
  CLockHelper guard(&m_lock, true);
  return m_told;
}

}  // namespace imsdk
