// The one state of a client's login session: what its transitions leave
// for the gates and the stamps, and what event 109 tells the host of a
// session, step by step through the ways a session goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/sessionState.h"

namespace imsdk {
namespace {

// One step of a session's life, and the notice the host would hear then
// (what tell() grants of the states asked, in order).
struct step {
  const char* what;
  std::function<void(sessionState&)> change;
  std::vector<signed char> asked;
  std::vector<signed char> told;
};

struct life {
  const char* name;
  std::vector<step> steps;
};

void online(sessionState& s) {
  s.begin();
  s.filesOpened();
  s.signedIn(enLogin_onLine);
}

const life kLives[] = {
    {"nobody signed in",
     {{"a loss or an end", [](sessionState& s) { s.end(false); }, {-1, 0, 3}, {}}}},
    {"an online session, its return once synchronised",
     {{"signed in, synchronising", online, {0, 3}, {}},
      {"synchronised", [](sessionState& s) { s.syncEnded(s.now().signIn); }, {0, 0}, {0}},
      {"the push connection fails twice", [](sessionState&) {}, {3, 1}, {3}},
      {"the channel is up again", [](sessionState&) {}, {0}, {0}},
      {"lost", [](sessionState& s) { EXPECT_TRUE(s.lose()); }, {-1, -1, 0, 2}, {-1}},
      {"signed in again, not yet synchronised",
       [](sessionState& s) { s.signedIn(enLogin_onLine); },
       {0, -1},
       {}},
      {"lost again before its return: told already",
       [](sessionState& s) { s.lose(); },
       {-1},
       {}},
      {"ended", [](sessionState& s) { s.end(false); }, {-1}, {}}}},
    {"a session that never came up ends",
     {{"signed in", online, {}, {}},
      {"ended", [](sessionState& s) { s.end(false); }, {-1, -1}, {-1}}}},
    {"an offline session ends",
     {{"signed in offline",
       [](sessionState& s) {
         s.begin();
         s.filesOpened();
         s.signedIn(enLogin_offLine);
       },
       {0},
       {}},
      {"ended", [](sessionState& s) { s.end(false); }, {-1}, {-1}}}},
    {"the next session is told anew",
     {{"signed in and up",
       [](sessionState& s) {
         online(s);
         s.syncEnded(s.now().signIn);
       },
       {0},
       {0}},
      {"ended", [](sessionState& s) { s.end(false); }, {-1}, {-1}},
      {"the next one up",
       [](sessionState& s) {
         online(s);
         s.syncEnded(s.now().signIn);
       },
       {0},
       {0}}}},
};

TEST(SessionState, Event109IsToldFromTheSessionsState) {
  for (const life& l : kLives) {
    SCOPED_TRACE(l.name);
    sessionState s;
    for (const step& st : l.steps) {
      SCOPED_TRACE(st.what);
      st.change(s);
      std::vector<signed char> told;
      for (signed char state : st.asked)
        if (s.tell(state)) told.push_back(state);
      EXPECT_EQ(told, st.told);
    }
  }
}

// The end is one step: the session held until then is no longer current,
// no command is stamped with it, the client is logged out and signed out;
// a synchronisation of an earlier sign-in does not end a later one's.
TEST(SessionState, AnEndLeavesNothingOfTheSessionCurrent) {
  sessionState s;
  EXPECT_EQ(s.now().stamp(), 0u);
  online(s);
  const sessionState::view in = s.now();
  EXPECT_EQ(in.stat, enetState_Worker);
  EXPECT_TRUE(in.syncing);
  EXPECT_TRUE(s.isCurrent(in.number));
  EXPECT_EQ(in.stamp(), in.number);
  s.signedIn(enLogin_onLine);  // a re-login: the same session
  s.syncEnded(in.signIn);
  EXPECT_TRUE(s.syncing());
  EXPECT_EQ(s.number(), in.number);

  const sessionState::ending ended = s.end(false);
  EXPECT_EQ(ended.number, in.number);
  EXPECT_TRUE(ended.held);
  const sessionState::view out = s.now();
  EXPECT_FALSE(s.isCurrent(in.number));
  EXPECT_FALSE(s.isCurrent(out.number));
  EXPECT_TRUE(s.isCurrent(0));
  EXPECT_EQ(out.stamp(), 0u);
  EXPECT_EQ(out.stat, enetState_noLogin);
  EXPECT_EQ(out.mode, enLogin_unkown);
  EXPECT_TRUE(out.loggedOut);
  EXPECT_FALSE(out.syncing);
  // Nothing is lost any more, and the network's return signs nobody in.
  EXPECT_FALSE(s.lose());
  EXPECT_TRUE(s.networkGone());
  EXPECT_EQ(s.stat(), enetState_noNet);
  EXPECT_FALSE(s.networkBack());
  EXPECT_EQ(s.stat(), enetState_noLogin);
}

// The host's network: an online session is lost with it and signed in
// again on its return; an offline one goes on; one signed in meanwhile
// needs nothing.
TEST(SessionState, TheNetworkLosesAnOnlineSessionOnly) {
  sessionState s;
  online(s);
  EXPECT_TRUE(s.networkGone());
  EXPECT_EQ(s.stat(), enetState_noNet);
  EXPECT_FALSE(s.lose());  // lost already
  EXPECT_TRUE(s.networkBack());
  EXPECT_EQ(s.stat(), enetState_ReLogin);
  s.signedIn(enLogin_onLine);
  EXPECT_TRUE(s.networkGone());
  s.signedIn(enLogin_onLine);  // (a login that came through meanwhile)
  EXPECT_FALSE(s.networkBack());
  EXPECT_EQ(s.stat(), enetState_Worker);

  sessionState offline;
  offline.begin();
  offline.filesOpened();
  offline.signedIn(enLogin_offLine);
  EXPECT_FALSE(offline.networkGone());
  EXPECT_FALSE(offline.lose());
  EXPECT_EQ(offline.stat(), enetState_Worker);
}

}  // namespace
}  // namespace imsdk
