// Hidden marks of buddies and groups, and the verification boxes stored as
// system messages.
#include <map>
#include <string>
#include <vector>

#include <tuple>

#include "buddyLogic/buddyLogic.h"
#include "cmd/recProfile.h"
#include "contactIds.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "freedBlocks.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

const int64 G1 = 0x800001, G2 = 0x800002;

// The fixture starts from the opposite of what the server's map will say: B and G2 carry the
// hidden mark, A and G1 do not. One synchronisation therefore has to set marks as well as clear
// them. A buddy's mark is 0x2000 (bit 13) of isstar, a group's is 0x4000 (bit 14) of level.
class hiddenMarks : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    for (int64 id : {A, B}) {
      st_buddyBean b;
      b.page = 1;
      b.info.userid = id;
      b.isstar = id == B ? 0x2000 : 0;
      cache()->setBuddy(b);
    }
    for (int64 id : {G1, G2}) {
      st_dbGroupBean g;
      g.groupID = id;
      g.level = id == G2 ? 0x4000 : 0;
      cache()->setGroup(g);
    }
  }
  // The server hides A and G1 under one password.
  void hideUnder(const std::string& password, int code) {
    // The handler runs after hideUnder has returned, when the logic asks the network, so it keeps
    // copies of password and code; references would dangle. A nonzero code leaves the map empty.
    net().on(net_cmd_getHiddenAccountNew, [=](void*, void* result) {
      auto& r = *static_cast<ap::HiddenPWDResult*>(result);
      r.code = code;
      if (code == 0) r.haccounts[password] = {A, G1};
      return true;
    });
  }
};

TEST_F(hiddenMarks, TheServersMapSetsAndClearsBits13And14) {
  hideUnder("pw-secret", 0);
  buddyLogic(ilogic()).updateHiddenTargets();
  EXPECT_EQ(cache()->getBuddy(A).isstar & 0x2000, 0x2000);
  EXPECT_EQ(cache()->getBuddy(B).isstar & 0x2000, 0);
  EXPECT_EQ(cache()->getGroup(G1).level & 0x4000, 0x4000);
  EXPECT_EQ(cache()->getGroup(G2).level & 0x4000, 0);
  // The cache was checked above; these rows come from the database, which must carry the mark as
  // well.
  std::map<int64, st_buddyBean> rows;
  ASSERT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
  EXPECT_EQ(rows[A].isstar & 0x2000, 0x2000);
  st_dbGroupBean g;
  int64 id = G1;
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &g, &id));
  EXPECT_EQ(g.level & 0x4000, 0x4000);
  for (const std::string& line : client.logLines())
    EXPECT_EQ(line.find("pw-secret"), std::string::npos) << line;
}

// Two failures in turn: an answer with code 1304, then a call that fails in transport. Taking the
// empty map of either for a real one would clear B and G2, the marks checked here. The error line
// is expected once over both calls.
TEST_F(hiddenMarks, ARefusalOrAFailureKeepsEveryMark) {
  hideUnder("", 1304);
  buddyLogic(ilogic()).updateHiddenTargets();
  net().fail<ap::HiddenPWDResult>(net_cmd_getHiddenAccountNew);
  buddyLogic(ilogic()).updateHiddenTargets();
  EXPECT_EQ(cache()->getBuddy(B).isstar & 0x2000, 0x2000);
  EXPECT_EQ(cache()->getGroup(G2).level & 0x4000, 0x4000);
  EXPECT_EQ(client.logged("get hiddenAccountNew error!"), 1u);
}

// Both readers of the server's hidden-account map - the synchronisation's
// marks and the host's look-up - overwrite its passwords before the memory
// goes back: no block released while they run still holds one.
struct mapReader {
  const char* name;
  void (*read)(IlogicMgr* logic);
};

const mapReader kMapReaders[] = {
    {"updateHiddenTargets", [](IlogicMgr* logic) { buddyLogic(logic).updateHiddenTargets(); }},
    {"get_hidden_account_new",
     [](IlogicMgr* logic) {
       // Both beans are locals, so whatever the look-up put into them is released before read
       // returns, while the freed blocks are still watched.
       req_getHiddenAccountNew req;
       resp_getHiddenAccountNew resp;
       userLogic(logic).get_hidden_account_new(&req, &resp);
     }},
};

// Long enough to live in a block of its own, never in a string's inline
// buffer; the map's keys are built straight from it, so that no copy of it
// is released but theirs.
const char kLongPassword[] = "hidden-account-password-0123456789";
// A second key of 34 characters, like the first, so a wipe that stops after one entry of the map
// is noticed.
const char kOtherPassword[] = "another-hidden-password-9876543210";

TEST_F(hiddenMarks, PasswordsOfTheServersMapAreOverwrittenBeforeRelease) {
  net().on(net_cmd_getHiddenAccountNew, [](void*, void* result) {
    auto& r = *static_cast<ap::HiddenPWDResult*>(result);
    r.code = 0;
    // The comparison is of addresses, not text, which works because the loop walks the two arrays
    // themselves. The pair (1, id) builds a list holding that one id: A under the first password,
    // G1 under the other.
    for (const char* pw : {kLongPassword, kOtherPassword})
      r.haccounts.emplace(std::piecewise_construct, std::forward_as_tuple(pw),
                          std::forward_as_tuple(1, pw == kLongPassword ? A : G1));
    return true;
  });
  for (const mapReader& reader : kMapReaders) {
    SCOPED_TRACE(reader.name);
    // One password is watched at a time, so each reader runs twice, and the server's map is built
    // afresh for each run.
    for (const char* pw : {kLongPassword, kOtherPassword}) {
      freedBlocks::watch(pw);
      reader.read(ilogic());
      EXPECT_EQ(freedBlocks::stop(), 0u) << pw;
    }
  }
  // A and G1 started unmarked, so these marks prove that the map was really delivered and read;
  // without that, a count of zero would mean nothing.
  EXPECT_EQ(cache()->getBuddy(A).isstar & 0x2000, 0x2000);
  EXPECT_EQ(cache()->getGroup(G1).level & 0x4000, 0x4000);
}

svc::BuddyReqBean request(int64 box, int64 user, std::vector<std::string> verify) {
  svc::BuddyReqBean r;
  r.reqVerifyboxID = box;
  r.reqUserBean.userID = user;
  r.reqUserBean.name = "req" + std::to_string(user);
  r.reqUserBean.portraitURL = "http://h/a.png";
  r.verifyInfo = verify;
  // As an int8_t 0xF1 is -15. The stored subType is expected as 241, so a sign-extended copy would
  // fail the test.
  r.requestType = static_cast<int8_t>(0xF1);
  r.requestTime = 1000 + box;
  return r;
}

class verifyBoxes : public featureFixture {
 protected:
  DataStore* sysMsgs() { return storeOf(eSysMsg, 0); }
  std::vector<st_dbSysMsgBean> stored() {
    std::vector<st_dbSysMsgBean> rows;
    sysMsgs()->request(eGetAllDatas, &rows, nullptr);
    return rows;
  }
  // Looks a row up by id and type together. When none matches it returns a default bean, whose
  // msgID of 0 is how a test sees that a row is absent.
  st_dbSysMsgBean find(int64 id, int type) {
    for (const st_dbSysMsgBean& r : stored())
      if (r.msgID == id && r.msgType == type) return r;
    return st_dbSysMsgBean();
  }
};

TEST_F(verifyBoxes, RequestsBecomeSystemMessagesOfType1) {
  net().on(net_cmd_getBuddyReqVerifyBox, [](void*, void* result) {
    auto& r = *static_cast<ap::BuddyVerifyBoxResult*>(result);
    // Two verification texts and none: the first text alone becomes addInfo, and an empty list has
    // to give an empty string.
    r.reqBean = {request(5, A, {"hello", "more"}), request(6, B, {})};
    return true;
  });
  buddyLogic(ilogic()).updateBuddyReqVerifyBox();
  st_dbSysMsgBean first = find(5, 1);
  EXPECT_EQ(first.userID, A);
  EXPECT_EQ(first.isResponse, 1);
  EXPECT_EQ(first.subType, 0xF1);
  EXPECT_EQ(first.time, 1005);
  EXPECT_EQ(first.addInfo, "hello");
  EXPECT_EQ(first.portraitUrl, "http://h/a.png");
  st_dbSysMsgBean second = find(6, 1);
  EXPECT_EQ(second.userID, B);
  EXPECT_EQ(second.addInfo, "");
}

TEST_F(verifyBoxes, AnswersBecomeType2AndOlderIdsAreSkipped) {
  st_dbSysMsgBean old;
  old.msgID = 7;
  old.msgType = 2;
  old.time = 50;
  std::vector<st_dbSysMsgBean> seed{old};
  ASSERT_TRUE(sysMsgs()->request(eSetDatas, &seed, nullptr));
  net().on(net_cmd_getBuddyRespVerifyBox, [](void*, void* result) {
    auto& r = *static_cast<ap::BuddyVerifyBoxResult*>(result);
    // The ids lie on both sides of the seeded row 7, so one answer covers an older, an equal and a
    // newer id.
    for (int64 id : {6, 7, 8}) {
      svc::BuddyRespBean b;
      b.respVerifyboxID = id;
      b.respUserBean.userID = A;
      b.refuseReason = "no" + std::to_string(id);
      b.isAgree = static_cast<int8_t>(0xFE);
      b.responseTime = 100 + id;
      r.resBean.push_back(b);
    }
    return true;
  });
  buddyLogic(ilogic()).updateBuddyRespVerifyBox();
  EXPECT_EQ(find(6, 2).msgID, 0);        // below the newest stored id
  EXPECT_EQ(find(7, 2).addInfo, "no7");  // the newest stored id is written again
  EXPECT_EQ(find(8, 2).operType, 0xFE);
  EXPECT_EQ(find(8, 2).isResponse, 0);
}

TEST_F(verifyBoxes, ARefusedBoxWritesNothing) {
  net().on(net_cmd_getBuddyReqVerifyBox, [](void*, void* result) {
    auto& r = *static_cast<ap::BuddyVerifyBoxResult*>(result);
    r.code = 3;
    // The refused answer still carries a request, so only a check of the code can keep the table
    // empty.
    r.reqBean = {request(5, A, {})};
    return true;
  });
  buddyLogic(ilogic()).updateBuddyReqVerifyBox();
  EXPECT_TRUE(stored().empty());
}

}  // namespace
