// userLogic: other users as persons - lookup by id (stranger store first,
// then the server), online states, the own online state and the update or
// deletion of a contact.
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicConfig.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userHeadImage.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// Contact operations and the server codes that mean success for them.
const int8 OP_BUDDY_UPDATE = 2;
// op_User puts the code paired with an operation into accepted[0]. Any other operation type keeps
// the acceptance that remoteOp starts with.
const int8 OP_BUDDY_DELETE = 3;
const int32 kUpdatedCode = 152;
const int32 kDeletedCode = 154;

// Calls whose code the operations read themselves.
const remoteOp kGetUser =
    copyCodeOp(net_cmd_getUser, LogTagUser, "get_userBuID conmunication fail!");
// Shares net_cmd_getUser with kGetUser. Only the failure text differs, so the log tells a name
// lookup from a full one.
const remoteOp kGetUserName =
    copyCodeOp(net_cmd_getUser, LogTagUser, "get_userName conmunication fail!");
const remoteOp kAllOnline = copyCodeOp(net_cmd_getBuddyOnline, LogTagUser,
                                       "net_cmd_getBuddyOnline conmunication fail!");
const remoteOp kMembersOnline = copyCodeOp(net_cmd_getMembersOnline, LogTagUser,
                                           "net_cmd_getMembersOnline conmunication fail!");
const remoteOp kOnlineState = copyCodeOp(net_cmd_updateOnlineState, LogTagUser,
                                         "net_cmd_updateOnlineState conmunication fail!");

// The stored stranger as the host sees it (the image as its file name).
void userFromStranger(const st_dbStranger& row, resp_getUserFromID& resp) {
  // Fills the response from the local row alone. get_userByID takes this path when the server call
  // did not complete but a stored row was found.
  st_smallUserBean& u = resp.user;
  u.name = row.name;
  u.sex = row.sex;
  u.status = row.status;
  u.sign = row.sign;
  u.userID = row.userID;
  u.qqNum = row.qqNum;
  u.match = row.match;
  u.phoneNums = row.phoneNums;
  u.emails = row.emails;
  u.year = row.year;
  u.month = row.month;
  u.day = row.day;
  u.accountName = row.accountName;
  u.oriPortraitURL = row.oriPortraitURL;
  // Only the response gets the shortened name. The row keeps the full URL, which get_userByID
  // still needs for askHeadImage.
  u.portraitURL = tools::getNameByUrl(row.portraitURL);
  // The row stores the birthday as year, month and day, so the time value is rebuilt here. The
  // factor 1000 turns a GetTime_t result of 86400 into 86400000. The server path uses YMD_TimeT
  // instead.
  u.birthday = tools::GetTime_t(row.year, row.month, row.day) * 1000;
  resp.entExtend = row.entExtend;
}

// The server's user into the response and into a stranger row (which
// keeps the full image URL).
st_dbStranger userFromServer(const svc::SmallUserBean& ub, resp_getUserFromID& resp) {
  st_smallUserBean& u = resp.user;
  u.name = ub.name;
  u.sex = ub.sex;
  u.status = ub.status;
  u.oriPortraitURL = ub.oriPortraitURL;
  u.sign = ub.sign;
  u.userID = ub.userID;
  u.qqNum = ub.qqNum;
  u.match = ub.match;
  u.phoneNums = ub.phoneNums;
  u.emails = ub.emails;
  u.accountName = ub.accountName;
  u.portraitURL = tools::getNameByUrl(ub.portraitURL);
  // One local copy feeds both the time value and the three date parts, so the two forms of the
  // birthday come from the same source.
  svc::YMD birthday = ub.birthday;
  u.birthday = YMD_TimeT(birthday);
  u.year = birthday.year;
  u.month = birthday.month;
  u.day = birthday.day;
  resp.entExtend = ub.entExtend;

  // The row is built from the response fields filled above, so this part has to stay after them. A
  // field added to the user needs a line here as well, or the store will not keep it.
  st_dbStranger row;
  row.userID = u.userID;
  row.name = u.name;
  row.sex = u.sex;
  row.status = u.status;
  // Taken from the server's record and not from u, whose portraitURL is already cut to a file
  // name. A later fallback hands this stored value to askHeadImage.
  row.portraitURL = ub.portraitURL;
  row.oriPortraitURL = u.oriPortraitURL;
  row.sign = u.sign;
  row.qqNum = u.qqNum;
  row.match = u.match;
  row.phoneNums = u.phoneNums;
  row.emails = u.emails;
  row.year = u.year;
  row.month = u.month;
  row.day = u.day;
  row.accountName = u.accountName;
  row.entExtend = resp.entExtend;
  return row;
}

}  // namespace

// The stored row is read first, but the server is asked in every case. The row serves as the
// fallback for a call that did not complete and as the comparison that decides whether to write.
// Returns 0 with a user, the server's code on a refusal, or -1 when neither source has an answer.
int userLogic::get_userByID(void* request, void* response) {
  auto& req = *static_cast<req_getUserFromID*>(request);
  auto* resp = static_cast<resp_getUserFromID*>(response);
  int64 userID = req.userid;
  st_dbStranger stored;
  // A miss is no error here. It only means there is no fallback, and that the server's answer will
  // be written as a new row.
  const bool known = _cache->withStore(
      eStranger, 0, [&](DataStore& s) { return s.request(eGetData, &stored, &userID); });

  // The command has one answer, the handler's: the server's copy, or the
  // stored one when the server cannot be reached.
  st_getUserParam param;
  param.userID = userID;
  ap::GetUserResult result;
  // Tests done and not the outcome as a whole, so a server refusal does not fall back to the
  // stored row. It goes on to the code check below.
  if (!runRemote(_plogic, kGetUser, param, result, resp).done) {
    if (!known) return -1;
    userFromStranger(stored, *resp);
    askHeadImage(_plogic, userID, stored.portraitURL);
    // The remote call failed although the host does get a user, so the response code is set to 0
    // to agree with the return value.
    setRespCode(resp, 0);
    return 0;
  }
  featureLog(_plogic, enlog_trace, LogTagUser, "get_userBuID trans start");
  // A refusal leaves the stored row unchanged and does not fill the response user from it, even
  // when the row is known.
  if (result.code != 0) return result.code;
  st_dbStranger row = userFromServer(result.ub, *resp);
  // Has to follow userFromServer, which fills resp->user.oriPortraitURL. The portrait URL comes
  // from the server's record because the response holds only its file name.
  askHeadImages(_plogic, userID, result.ub.portraitURL, resp->user.oriPortraitURL);
  // Writes only a new or changed user. The test of known comes first because stored holds nothing
  // to compare with after a miss.
  if (!known || !row.isSame(stored))
    _cache->withStore(eStranger, 0,
                      [&](DataStore& s) { return s.request(eSetData, &row, nullptr); });
  return 0;
}

// Asks the server without looking at the stranger store. An empty string stands for a failed call,
// a refusal and a user without a name alike, so callers cannot tell these apart.
std::string userLogic::get_userNameByID(int64& userID) {
  st_getUserParam param;
  param.userID = userID;
  ap::GetUserResult result;
  if (!runRemote(_plogic, kGetUserName, param, result, nullptr).done) return std::string();
  featureLog(_plogic, enlog_trace, LogTagUser, "get_userBuID trans start");
  return result.code == 0 ? result.ub.name : std::string();
}

// An empty member list asks for all contacts, a filled one for just those members. The two cases
// use different commands but share the result type and the conversion below.
int userLogic::get_Buddy_Online(void* request, void* response) {
  auto& req = *static_cast<req_getBuddyOnline*>(request);
  auto* resp = static_cast<resp_getBuddyOnlineResult*>(response);
  st_getMembersOnline param;
  param.members = req.member;
  ap::GetBuddyOnlineResult result;
  // Every contact's state is asked with the ticket alone.
  remoteOutcome call = req.member.empty()
                           ? runRemote(_plogic, kAllOnline, param.st, result, resp)
                           : runRemote(_plogic, kMembersOnline, param, result, resp);
  if (!call.done) return -1;
  if (result.code != 0) {
    // The server's text is passed on for a refusal only. A successful answer leaves resp->what as
    // it was.
    resp->what = result.what;
    return result.code;
  }
  // States are appended, so entries already in resp->obs stay in front of the new ones.
  for (const ap::OnlineBean& ob : result.obs) {
    st_onlineState state;
    state.userID = ob.userID;
    state.connectID = ob.connectID;
    state.deviceType = ob.deviceType;
    state.flag = ob.flag;
    resp->obs.push_back(state);
  }
  featureLog(_plogic, enlog_trace, LogTagUser,
             "userLogic::get_Buddy_Online cliresp->obs.size() = %d",
             static_cast<int>(resp->obs.size()));
  return 0;
}

// Returns 0 for every completed call, a refusal included. The host has to read the response code
// to learn whether the state was accepted; -1 means a null request or a call that did not
// complete.
int userLogic::online_State(void* request, void* response) {
  auto* resp = static_cast<resp_commonResult*>(response);
  if (request == nullptr) {
    setRespCode(resp, err_sdk_param);
    return -1;
  }
  st_updateOnlineState param;
  param.os.__set_flag(static_cast<req_onlineState*>(request)->flag);
  ap::CommonDataResult result;
  if (!runRemote(_plogic, kOnlineState, param, result, resp).done) return -1;
  // The values are copied only for code 0, and the null check lets a caller go without a response.
  if (result.code == 0 && resp != nullptr) {
    resp->value_byte = result.value_byte;
    resp->value_i16 = result.value_i16;
    resp->value_i32 = result.value_i32;
    resp->value_i64 = result.value_i64;
    resp->value_str = result.value_str;
    resp->what = result.what;
  }
  return 0;
}

int userLogic::op_User(void* request, void* response) {
  auto& req = *static_cast<req_opUser*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_operateBuddyParam param;
  ap::OperateBuddyBean& obb = param.obb;
  obb.__set_operType(req.operType);
  obb.__set_userID(req.userID);
  // Each optional field is sent only when the host raised its flag, so an unset field stays absent
  // instead of going out with a default value.
  if (req.isSet_backgroundURL) obb.__set_backgroundURL(req.backgroundURL);
  if (req.isSet_groupID) obb.__set_groupID(req.groupID);
  if (req.isSet_isDeleteOtherSide) obb.__set_isDeleteOtherSide(req.isDeleteOtherSide);
  if (req.isSet_remark) obb.__set_remark(req.remark);
  if (req.isSet_starBuddy) obb.__set_starBuddy(req.starBuddy);
  if (req.isSet_tinyUserType) obb.__set_tinyUserType(req.tinyUserType);
  // Built per call and not as a shared constant, because the accepted code depends on the
  // operation type.
  remoteOp op{net_cmd_OperateBuddy, LogTagUser, "op user conmunication fail!",
              "code!=0, code = %ld"};
  // A delete answered with 154 therefore counts as success and returns 0, although 154 is not
  // zero.
  if (req.operType == OP_BUDDY_DELETE) op.accepted[0] = kDeletedCode;
  if (req.operType == OP_BUDDY_UPDATE) op.accepted[0] = kUpdatedCode;
  ap::CommonDataResult result;
  return runRemote(_plogic, op, param, result, resp) ? 0 : -1;
}

}  // namespace imsdk
