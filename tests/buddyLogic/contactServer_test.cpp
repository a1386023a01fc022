// The contact synchronisation, the own profile, lookups and the request box
// of a signed-in client against the local access server.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "buddyLogic/buddyLogic.h"
#include "cacheMgr/cacheMgr.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"
#include "userLogic/userLogic.h"

using namespace logintest;

namespace {

// Both contacts are added on the server before the login, so the login's own synchronisation
// already has them to fetch and each test body starts from a filled cache.
class contactServer : public ::testing::Test {
 protected:
  void SetUp() override {
    imtest::localServer& server = worldServer();
    bob = server.addAccount(flow.login_ + "-bob", "x", "Bob");
    carol = server.addAccount(flow.login_ + "-carol", "x", "Carol");
    server.addContact(flow.user, bob);
    server.addContact(flow.user, carol);
    // A fatal failure in SetUp skips the test body, but TearDown still runs, so logout can follow
    // a login that failed.
    ASSERT_EQ(flow.login(1).code, 0);
    ASSERT_TRUE(flow.waitSynced());
    // Taken once the synchronisation has ended, so a test that hands these stamps back offers the
    // client nothing new.
    server.state().with([&](imtest::serviceData& d) {
      imtest::serviceData::account* me = d.findAccount(flow.user);
      stamps.assign(me->buddyPageStamps.begin(), me->buddyPageStamps.end());
      profile = me->profileStamp;
    });
  }
  void TearDown() override { flow.logout(); }

  imsdk::cacheMgr* cache() { return flow.logic()->getCacheMgr(); }

  loginFlow flow;
  int64_t bob = 0;
  int64_t carol = 0;
  // One stamp per contact page, with page 1 at index 0.
  std::vector<int64> stamps;
  int64_t profile = 0;
};

TEST_F(contactServer, ThePagesAreFetchedOnceAndMerged) {
  // The login's synchronisation fetched the pages and pushed the list.
  std::map<int64, imsdk::st_buddyBean> buddies = cache()->getBuddys();
  // Stops here on a wrong count, because operator[] below would insert an empty record for a
  // missing id, though only into this local copy.
  ASSERT_EQ(buddies.size(), 2u);
  EXPECT_EQ(buddies[bob].info.name, "Bob");
  EXPECT_EQ(buddies[carol].page, 1);
  EXPECT_GE(flow.host.of(imsdk::logic_cmd_buddylist).size(), 1u);
  // The login's count is a baseline, not a fixed number: the same stamps must add no fetch to it.
  size_t fetches = flow.calls("getBuddy");
  EXPECT_GE(fetches, 1u);
  imsdk::buddyLogic(flow.logic()).updateBuddys(stamps);
  EXPECT_EQ(flow.calls("getBuddy"), fetches);
}

TEST_F(contactServer, OwnProfileAndLookups) {
  imsdk::userLogic user(flow.logic());
  // The login's synchronisation fetched the own record and pushed it.
  EXPECT_EQ(cache()->getMyself().info.userid, flow.user);
  EXPECT_GE(flow.host.of(imsdk::logic_cmd_getMyself).size(), 1u);
  EXPECT_EQ(flow.calls("getMyself"), 1u);
  EXPECT_EQ(user.updateMyself(profile), 0);  // the stamp is stored now
  EXPECT_EQ(flow.calls("getMyself"), 1u);
  int64 id = carol;
  EXPECT_EQ(user.get_userNameByID(id), "Carol");
  EXPECT_EQ(user.get_ClientKey(), 0);
}

TEST_F(contactServer, TheRequestBoxIsStored) {
  // The request enters the server's box only after the login's synchronisation, so the explicit
  // update below has to bring it in.
  worldServer().state().with([&](imtest::serviceData& d) {
    com::yox::im::service::BuddyReqBean r;
    r.reqVerifyboxID = 41;
    r.reqUserBean.userID = bob;
    r.reqUserBean.name = "Bob";
    r.verifyInfo = {"hi"};
    r.requestTime = 1234;
    d.findAccount(flow.user)->reqBox.push_back(r);
  });
  imsdk::buddyLogic(flow.logic()).updateBuddyReqVerifyBox();
  imsdk::st_dbSysMsgBean row;
  // 41 is the reqVerifyboxID given above, so the row read back is that request.
  std::vector<int64> key{41, 1};
  ASSERT_TRUE(flow.logic()->getCacheMgr()->withStore(
      imsdk::eSysMsg, 0,
      [&](imsdk::DataStore& s) { return s.request(imsdk::eGetData, &row, &key); }));
  EXPECT_EQ(row.userID, bob);
  EXPECT_EQ(row.addInfo, "hi");
}

}  // namespace
