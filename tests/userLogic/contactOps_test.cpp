// Contact requests and answers (success-code sets, the marked system
// message), the address-book upload, face-to-face joining and the error
// report.
#include <ostream>
#include <string>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recMember.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The user on the other side of each request.
const int64 kOther = 100500;

// For a server code that counts as success, respCode and returned are both 0. For any other in the
// table, respCode is the server code itself and returned is -1.
struct codeCase {
  bool response;  // add_Buddy_Response, else add_Buddy_Request
  int serverCode;
  int respCode;
  int returned;
};

// The two operations accept different codes: 136 is a success for a request but a refusal for an
// answer, and 142 is the opposite. Only 0 is listed as a success for both.
const codeCase kCodes[] = {
    {false, 136, 0, 0}, {false, 0, 0, 0},  {false, 137, 137, -1}, {false, 142, 142, -1},
    {true, 142, 0, 0},  {true, 144, 0, 0}, {true, 146, 0, 0},     {true, 151, 0, 0},
    {true, 160, 0, 0},  {true, 0, 0, 0},   {true, 150, 150, -1},  {true, 136, 136, -1},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// codeCase; otherwise a failure would print the raw bytes of the case.
void PrintTo(const codeCase& c, std::ostream* os) {
  *os << (c.response ? "answer" : "request") << ", server code " << c.serverCode;
}

class contactCodes : public featureFixture, public ::testing::WithParamInterface<codeCase> {
 protected:
  DataStore* sysMsgs() { return storeOf(eSysMsg, 0); }
  // Stores the row that an answer is expected to mark. It begins with isResponse 1, so a change to
  // 2 can only come from the engine.
  void storeRequest(int64 box) {
    st_dbSysMsgBean m;
    m.msgID = box;
    m.msgType = 1;
    m.isResponse = 1;
    std::vector<st_dbSysMsgBean> rows{m};
    ASSERT_TRUE(sysMsgs()->request(eSetDatas, &rows, nullptr));
  }
  st_dbSysMsgBean storedRequest(int64 box) {
    st_dbSysMsgBean m;
    // The 1 in the key is not isResponse: the same key still finds the row once that field has
    // become 2.
    std::vector<int64> key{box, 1};
    sysMsgs()->request(eGetData, &m, &key);
    return m;
  }
};

// An answer the server accepts, such as 142, gives code 0 and marks the stored message with
// isResponse 2 and operType 1. A refused one, such as 150, must leave the row as stored, with 1
// and 0, so that the request still counts as unanswered.
TEST_P(contactCodes, ServerCodeToResponseCode) {
  const codeCase& c = GetParam();
  resp_commonResult resp;
  userLogic user(ilogic());
  if (c.response) {
    storeRequest(9);
    net().answerCode<ap::CommonDataResult>(net_cmd_addBuddyResponse, c.serverCode);
    req_addBuddyResponse req;
    req.userID = kOther;
    req.isAgree = 1;
    // Links the answer to the stored row; it is the same id that storeRequest was given.
    req.reqVerifyboxID = 9;
    EXPECT_EQ(user.add_Buddy_Response(&req, &resp), c.returned);
    st_dbSysMsgBean m = storedRequest(9);
    EXPECT_EQ(m.isResponse, c.returned == 0 ? 2 : 1);
    EXPECT_EQ(m.operType, c.returned == 0 ? 1 : 0);
  } else {
    net().answerCode<ap::CommonDataResult>(net_cmd_addBuddyRequest, c.serverCode);
    req_addBuddyRequest req;
    req.userID = kOther;
    EXPECT_EQ(user.add_Buddy_Request(&req, &resp), c.returned);
    // The other user's id comes back on success and on refusal alike.
    EXPECT_EQ(resp.value_i64, kOther);
  }
  EXPECT_EQ(resp.code, c.respCode);
}

INSTANTIATE_TEST_SUITE_P(Codes, contactCodes, ::testing::ValuesIn(kCodes),
                         [](const ::testing::TestParamInfo<codeCase>& info) {
                           // Test names must be unique and alphanumeric. The prefix separates
                           // codes used for both operations, as in RequestCode142 and
                           // AnswerCode142.
                           return std::string(info.param.response ? "Answer" : "Request") +
                                  "Code" + std::to_string(info.param.serverCode);
                         });

class contactOps : public featureFixture {};

TEST_F(contactOps, TransportFailuresAnswerMinusOne) {
  net().fail<ap::CommonDataResult>(net_cmd_addBuddyRequest);
  net().fail<ap::CommonDataResult>(net_cmd_addBuddyResponse);
  userLogic user(ilogic());
  resp_commonResult resp;
  req_addBuddyRequest request;
  EXPECT_EQ(user.add_Buddy_Request(&request, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  req_addBuddyResponse response;
  EXPECT_EQ(user.add_Buddy_Response(&response, &resp), -1);
  EXPECT_EQ(client.logged("add_Buddy_Request conmunication fail!"), 1u);
  EXPECT_EQ(client.logged("buddy response conmunication fail!"), 1u);
}

TEST_F(contactOps, PostContactSendsTheBookAndListsRecommendations) {
  ap::ContactParam sent;
  net().on(net_cmd_postContact, [&sent](void* param, void* result) {
    // Copied inside the handler so that the upload can be checked after the call.
    sent = static_cast<st_postContact*>(param)->cp;
    svc::RecommendContact r;
    r.contact.contactNum = "123";
    r.sub.userID = kOther;
    r.sub.portraitURL = "http://h/s.png";
    r.isBuddy = 1;
    static_cast<ap::PostContactResult*>(result)->hcb.recommends.push_back(r);
    return true;
  });
  req_postContact req;
  req.flag = 3;
  resp_postContactResult resp;
  EXPECT_EQ(userLogic(ilogic()).postContact(&req, &resp), 0);
  EXPECT_EQ(sent.flag, 3);
  EXPECT_TRUE(sent.cb.empty());
  ASSERT_EQ(resp.recommends.size(), 1u);
  EXPECT_EQ(resp.recommends[0].sub.portraitURL, "s.png");
  EXPECT_EQ(resp.recommends[0].contact.contactNum, "123");
  EXPECT_EQ(resp.recommends[0].isBuddy, 1);
}

class faceToFace : public featureFixture {
 protected:
  // Runs one join and returns the parameter that was sent. The handler captures this call's local
  // by reference, so each join registers a new one. It leaves the result alone, and the join still
  // returns 0.
  ap::LBSParam join(req_faceToFaceJoin& req) {
    ap::LBSParam sent;
    net().on(net_cmd_faceTofaceJoin, [&sent](void* param, void*) {
      sent = static_cast<st_faceToFaceJoin*>(param)->param;
      return true;
    });
    resp_faceToFaceJoin resp;
    EXPECT_EQ(userLogic(ilogic()).faceToFaceJoin(&req, &resp), 0);
    return sent;
  }
};

// Level 2 and level 1 differ only in the kind, which serves as the group type and as the start of
// the name.
TEST_F(faceToFace, ACreatedGroupIsNamedByItsKindAndTheTime) {
  for (int level : {2, 1}) {
    req_faceToFaceJoin req;
    req.type = 4;
    req.groupLevel = static_cast<int8>(level);
    req.userId = kOther;
    ap::LBSParam sent = join(req);
    std::string kind = level == 2 ? "普通群" : "临时群";
    ASSERT_TRUE(sent.__isset.groupInfo);
    EXPECT_EQ(sent.groupInfo.groupType, kind);
    // After the kind come 8 characters, a space and 6 more, which makes 15. Sizes count bytes: in
    // UTF-8 a kind of three characters takes 9, so the name has 24 bytes and the space is at index
    // 17.
    ASSERT_EQ(sent.groupInfo.groupName.size(), kind.size() + 15);
    EXPECT_EQ(sent.groupInfo.groupName.compare(0, kind.size(), kind), 0);
    EXPECT_EQ(sent.groupInfo.groupName[kind.size() + 8], ' ');
    EXPECT_EQ(sent.groupInfo.createUser, kOther);
    EXPECT_EQ(sent.groupInfo.groupSearch, 1);
  }
}

// Values count only when their isSet flag is raised, and this holds on two levels. Setting passwd
// alone sends no faceJoinGroup; raising isSet_faceToFace sends it without a password; raising
// isSet_passwd as well finally sends "1234".
TEST_F(faceToFace, UnraisedPartsAreNotSent) {
  req_faceToFaceJoin req;
  req.type = 1;
  req.faceToFace.passwd = "1234";
  ap::LBSParam sent = join(req);
  EXPECT_FALSE(sent.__isset.faceJoinGroup);
  EXPECT_FALSE(sent.__isset.groupInfo);
  req.isSet_faceToFace = true;
  sent = join(req);
  ASSERT_TRUE(sent.__isset.faceJoinGroup);
  EXPECT_FALSE(sent.faceJoinGroup.__isset.password);
  req.faceToFace.isSet_passwd = true;
  sent = join(req);
  EXPECT_EQ(sent.faceJoinGroup.password, "1234");
}

// Portrait addresses of the room's users are reduced to the file name, as they are for recommended
// contacts.
TEST_F(faceToFace, TheRoomsUsersAreListed) {
  net().on(net_cmd_faceTofaceJoin, [](void*, void* result) {
    auto& r = *static_cast<ap::LBSRet*>(result);
    r.gp.roomID = "room";
    svc::SmallUserBean u;
    u.userID = kOther;
    u.portraitURL = "http://h/r.png";
    r.gp.userList.push_back(u);
    return true;
  });
  req_faceToFaceJoin req;
  resp_faceToFaceJoin resp;
  EXPECT_EQ(userLogic(ilogic()).faceToFaceJoin(&req, &resp), 0);
  EXPECT_EQ(resp.roomId, "room");
  ASSERT_EQ(resp.userList.size(), 1u);
  EXPECT_EQ(resp.userList[0].portraitURL, "r.png");
}

// A missing record is rejected before anything is sent, and a missing response is tolerated: the
// call returns -1 without writing a code.
TEST_F(contactOps, ErrorReportWithoutARecordIsAParameterError) {
  _sdkrespcmd_base resp;
  EXPECT_EQ(userLogic(ilogic()).send_Errlog(nullptr, &resp), -1);
  EXPECT_EQ(resp.code, static_cast<int>(err_sdk_param));
  EXPECT_EQ(userLogic(ilogic()).send_Errlog(nullptr, nullptr), -1);
  EXPECT_TRUE(net().sent.empty());
  net().answerCode<ap::CommonDataResult>(net_cmd_reportErrorLog, 0);
  errLogRequest req;
  req.errorLog = "trace";
  EXPECT_EQ(userLogic(ilogic()).send_Errlog(&req, &resp), 0);
  EXPECT_EQ(resp.code, 0);
}

}  // namespace
