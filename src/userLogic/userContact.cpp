// userLogic: reaching other people - contact requests and answers, the
// address-book upload, face-to-face joining and the error report.
#include "cacheMgr/cacheMgr.h"
#include "cmd/recBuddy.h"
#include "cmd/recMember.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/textCoding.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

const remoteOp kBuddyRequest{net_cmd_addBuddyRequest,
                             LogTagUser,
                             "add_Buddy_Request conmunication fail!",
                             "code!=0, code = %ld",
                             {136}};
const remoteOp kBuddyResponse{net_cmd_addBuddyResponse,
                              LogTagUser,
                              "buddy response conmunication fail!",
                              "code!=0, code = %ld",
                              {142, 144, 146, 151, 160}};
// The literal is a second copy of the code line given to the two operations above. Whoever changes
// the text there must change it here as well, or the check no longer covers what they use.
static_assert(validCodeLine("code!=0, code = %ld"), "one conversion");

// The system-message type of a contact request.
const int64 kSysBuddyReq = 1;
// Face-to-face type that creates the room's group, and the level of an
// ordinary (not temporary) group.
const int8 kCreateGroup = 4;
const int8 kOrdinaryGroup = 2;

// Calls whose non-zero code is only passed on.
const remoteOp kPostContact =
    copyCodeOp(net_cmd_postContact, LogTagUser, "net_cmd_postContact conmunication fail!");
const remoteOp kFaceJoin = copyCodeOp(net_cmd_faceTofaceJoin, LogTagUser,
                                      "net_cmd_faceTofaceJoin conmunication fail!");
const remoteOp kErrorLog =
    copyCodeOp(net_cmd_reportErrorLog, LogTagUser,
               "net_cmd_reportErrorLog error report conmunication fail!");

// sex, name, user id and the image's file name of a listed user.
st_smallUserBean shortUser(const svc::SmallUserBean& s) {
  // accountName keeps its default here; faceToFaceJoin, which also returns that field, fills its
  // records in its own loop.
  st_smallUserBean u;
  u.sex = s.sex;
  u.name = s.name;
  u.userID = s.userID;
  u.portraitURL = tools::getNameByUrl(s.portraitURL);
  return u;
}

// The group a face-to-face room creates.
svc::GroupInfo roomGroup(const req_faceToFaceJoin& req) {
  // Only level 2 selects the first name; every other value, 0 included, gets the second. The level
  // itself is sent below just as the request gave it.
  const char* kind = req.groupLevel == kOrdinaryGroup ? "普通群" : "临时群";
  // Coded once and used twice, as the group's type and as the start of its name. The time string
  // is appended after the coding, so it does not pass through textCodingOut.
  std::string coded = textCodingOut(kind);
  svc::GroupInfo g;
  g.__set_groupType(coded);
  // The empty brief, like the two zero ids below, goes through its setter so that its presence
  // flag is raised and the value is sent rather than left out.
  g.__set_groupBrief("");
  g.__set_groupName(coded + tools::getTimeString());
  g.__set_groupLevel(req.groupLevel);
  g.__set_groupSearch(1);
  g.__set_groupActive(1);
  g.__set_relatedGroupID(0);
  g.__set_relatedEnterpriseID(0);
  g.__set_createUser(req.userId);
  return g;
}

}  // namespace

int userLogic::add_Buddy_Request(void* request, void* response) {
  auto& req = *static_cast<req_addBuddyRequest*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_addBuddyRequest param;
  param.buddyReqBean.__set_remark(req.remark);
  param.buddyReqBean.__set_requestType(req.requestType);
  param.buddyReqBean.__set_userID(req.userID);
  param.buddyReqBean.__set_verifyInfo(req.verifyInfo);
  ap::CommonDataResult result;
  remoteOutcome call = runRemote(_plogic, kBuddyRequest, param, result, resp);
  // Depends on done, not on the overall outcome tested in the next line: a call that completed
  // without counting as a success still hands back the user id, although the function returns -1.
  if (call.done) resp->value_i64 = req.userID;
  return call ? 0 : -1;
}

int userLogic::add_Buddy_Response(void* request, void* response) {
  auto& req = *static_cast<req_addBuddyResponse*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_addBuddyResponse param;
  param.buddyRespBean.__set_isAgree(req.isAgree);
  param.buddyRespBean.__set_refuseReason(req.refuseReason);
  param.buddyRespBean.__set_remark(req.remark);
  param.buddyRespBean.__set_reqVerifyboxID(req.reqVerifyboxID);
  param.buddyRespBean.__set_userID(req.userID);
  ap::CommonDataResult result;
  // Leaving here keeps the local system message as it was, so the store records an answer only
  // after the server call has succeeded.
  if (!runRemote(_plogic, kBuddyResponse, param, result, resp)) return -1;
  // The answer is copied whatever its value, so a refusal is recorded as well as an agreement. The
  // local copy also gives the store request an address to read from.
  int8 operType = req.isAgree;
  // The order matters: the verify-box id comes first, then the message type. For box id 77 the key
  // is {77, 1}.
  std::vector<int64> key{req.reqVerifyboxID, kSysBuddyReq};
  // The lambda holds operType and key by reference, so it must run before this function returns.
  // The store's result is not passed on; the 0 below speaks for the server call alone.
  _cache->withStore(eSysMsg, 0, [&](DataStore& sysMsgs) {
    return sysMsgs.request(eSetSysMsgOpera, &operType, &key);
  });
  return 0;
}

int userLogic::postContact(void* request, void* response) {
  auto& req = *static_cast<req_postContact*>(request);
  auto* resp = static_cast<resp_postContactResult*>(response);
  st_postContact param;
  param.cp.__set_flag(req.flag);
  std::vector<svc::ContactBean> book;
  for (const st_contactBean& c : req.postContact) {
    svc::ContactBean b;
    b.__set_contactNum(c.contactNum);
    b.__set_name(c.name);
    b.__set_source(c.source);
    book.push_back(b);
  }
  // Set even when the request lists no contacts, so an empty address book is sent as an empty
  // list, not as a missing field.
  param.cp.__set_cb(book);
  ap::PostContactResult result;
  int32 code = runRemote(_plogic, kPostContact, param, result, resp).code;
  // The code goes back unchanged instead of becoming -1, and no recommendation is added to the
  // response.
  if (code != 0) return code;
  for (const svc::RecommendContact& r : result.hcb.recommends) {
    st_recommendContact out;
    out.contact.contactNum = r.contact.contactNum;
    out.contact.name = r.contact.name;
    out.contact.source = r.contact.source;
    out.sub = shortUser(r.sub);
    out.recommend = shortUser(r.recommend);
    out.isBuddy = r.isBuddy;
    // Appends in the server's order without clearing first, so entries already in the response
    // stay in front.
    resp->recommends.push_back(out);
  }
  return 0;
}

int userLogic::faceToFaceJoin(void* request, void* response) {
  auto& req = *static_cast<req_faceToFaceJoin*>(request);
  auto* resp = static_cast<resp_faceToFaceJoin*>(response);
  st_faceToFaceJoin param;
  ap::LBSParam& p = param.param;
  p.__set_type(req.type);
  // The optional fields travel in general-purpose slots, and each is set only when the request
  // raised its flag; a field the host left out is therefore absent on the wire rather than sent as
  // 0 or empty text.
  if (req.isSet_userId) p.__set_value64_1(req.userId);
  if (req.isSet_roomId) p.__set_value_str_1(req.roomId);
  if (req.isSet_verifyInfo) p.__set_value_str_2(req.verifyInfo);
  if (req.isSet_userList) p.__set_value64_list_1(req.userList);
  if (req.isSet_faceToFace) {
    svc::FaceJoinGroup f;
    f.__set_userID(req.faceToFace.uid);
    f.__set_longitude(req.faceToFace.longitude);
    f.__set_latitude(req.faceToFace.latitude);
    if (req.faceToFace.isSet_passwd) f.__set_password(req.faceToFace.passwd);
    f.__set_operation(req.faceToFace.operation);
    // Taken from the cache, not from the request, so this branch needs an object built with a
    // logic manager; without one _cache is null.
    f.__set_SDKID(_cache->getSdkID());
    p.__set_faceJoinGroup(f);
  }
  // With type 4 and groupLevel 2, for example, the call also carries a group of level 2 whose name
  // is the coded kind followed by the time string. Other types send no group.
  if (req.type == kCreateGroup) p.__set_groupInfo(roomGroup(req));
  ap::LBSRet result;
  int32 code = runRemote(_plogic, kFaceJoin, param, result, resp).code;
  if (code != 0) return code;
  // Reached only with code 0; this result is a separate value from the server's answer and does
  // not affect what the function returns.
  resp->result = result.gp.result;
  resp->roomId = result.gp.roomID;
  resp->randomCode = result.gp.randomCode;
  for (const svc::SmallUserBean& s : result.gp.userList) {
    st_smallUserBean u;
    u.accountName = s.accountName;
    u.userID = s.userID;
    u.name = s.name;
    u.sex = s.sex;
    u.portraitURL = tools::getNameByUrl(s.portraitURL);
    resp->userList.push_back(u);
  }
  return 0;
}

int userLogic::send_Errlog(void* request, void* response) {
  auto* resp = static_cast<_sdkrespcmd_base*>(response);
  // Tested before the request is dereferenced below. The response may be null too, and is only
  // passed on as a pointer here.
  if (request == nullptr) {
    setRespCode(resp, err_sdk_param);
    return -1;
  }
  auto& req = *static_cast<errLogRequest*>(request);
  st_reportErrorLog param;
  param.param.__set_clientType(req.clientType);
  param.param.__set_errorLog(req.errorLog);
  param.param.__set_errorDesc(req.errorDesc);
  ap::CommonDataResult result;
  // Unlike postContact and faceToFaceJoin, which return the code itself, this turns every non-zero
  // code into -1.
  return runRemote(_plogic, kErrorLog, param, result, resp).code == 0 ? 0 : -1;
}

}  // namespace imsdk
