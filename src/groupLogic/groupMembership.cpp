// groupLogic: operations that change a group or its membership on the
// server - creation, dissolving or leaving, handing over, the profile,
// joining, inviting, answering and removing members.
#include "ap_types.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/recBase.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "groupLogic/groupLogic.h"
#include "logic/featureFrame.h"
#include "logic/textCoding.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

// Each entry names the command, the log tag, the text for a call that did not get through and the
// text for a code the server refused with. The second text is a format whose %ld takes that code,
// so keep the placeholder when rewording it.
const remoteOp kAddGroup{net_cmd_addGroup, LogTagGroup, "add group conmunication fail!",
                         "add group code!=0, code = %ld"};
const remoteOp kInvite{net_cmd_groupInviteRequest, LogTagGroup,
                       "invite group conmunication fail!", "invite group code!=0, code = %ld"};
const remoteOp kActive{net_cmd_activeGroup, LogTagGroup, "active group conmunication fail!",
                       "active group code!=0, code = %ld"};
const remoteOp kDelete{net_cmd_deleteGroup, LogTagGroup, "group_Delete conmunication fail!",
                       "delete group code!=0, code = %ld"};
const remoteOp kQuit{net_cmd_quitGroup, LogTagGroup, "quit group conmunication fail!",
                     "quit group code!=0, code = %ld"};
const remoteOp kTransfer{net_cmd_transferGroup, LogTagGroup, "trans group conmunication fail!",
                         "trans group code!=0, code = %ld"};
const remoteOp kUpdateInfo{net_cmd_updateGroupInfo, LogTagGroup,
                           "update group conmunication fail!", "update group code = %ld"};
const remoteOp kVerify{net_cmd_groupVerifyRequest, LogTagGroup,
                       "verify group conmunication fail!", "verify group code!=0, code = %ld"};
const remoteOp kRemove{net_cmd_removeGroupMembers, LogTagGroup,
                       "group_RemoveMember conmunication fail!", "serresp.code = %ld!"};
const remoteOp kVerifyResp{net_cmd_groupVerifyResponse, LogTagGroup,
                           "group_VerifyResp conmunication fail!",
                           "group_VerifyResp code!=0, code = %ld"};
// An invitation is also answered by codes 321 and 326, passed on as they are.
const remoteOp kInviteResp = remoteOp{
    net_cmd_groupInviteResponse,
    LogTagGroup,
    "groupInviteResponse conmunication fail!",
    "groupInviteResponse code!=0, code = %ld",
    {321, 326}}.copyingCode();

// The text sent with the first invitation of a new group.
const char kCreateInviteText[] = "invitation";

// Member types of the member rows.
const int64 kOwnerType = 3;
const int64 kMemberType = 1;

}  // namespace

// Makes up to three calls in a fixed order: create, invite, and activate only when groupActive is
// 1. The later two need the group id that the first one returns. The result is 1 only if every
// call that was made succeeded.
int groupLogic::createGroup(void* request, void* response) {
  auto* req = static_cast<req_createGroup*>(request);
  auto* resp = static_cast<resp_createGroup*>(response);
  // Invitees of other enterprises are counted before anything is created,
  // so a refused creation leaves no group behind on the server.
  int others = 0;
  // One invitee from another enterprise is allowed, and the second one ends the loop. With
  // invitees same, other, other, same, the count reaches 2 at the third id, the fourth is not
  // looked at, and the creation is refused.
  for (int64 id : req->inviteMembers) {
    if (!cache()->isSameEnt(id) && ++others > 1) break;
  }
  if (others > 1) {
    setRespCode(resp, err_sdk_muchOtherEntMem);
    return 0;
  }

  // Level 2 selects the first text and every other level the second. The text is used twice, as
  // the group's type and as the start of its default name, so changing it changes both.
  std::string type = textCodingOut(req->level == 2 ? "普通群" : "临时群");
  st_addGroup add;
  add.groupInfo.__set_groupType(type);
  add.groupInfo.__set_groupBrief("");
  // The request's own name is not consulted here: the group starts as the type text followed by
  // the current time string, and setGroupInfo can rename it later.
  add.groupInfo.__set_groupName(type + tools::getTimeString());
  add.groupInfo.__set_groupLevel(req->level);
  add.groupInfo.__set_groupSearch(req->groupSearch);
  add.groupInfo.__set_groupActive(req->groupActive);
  // The __set_ calls also mark a field as present, so these zeros are passed on as values instead
  // of counting as fields left out.
  add.groupInfo.__set_relatedGroupID(0);
  add.groupInfo.__set_relatedEnterpriseID(0);
  add.groupInfo.__set_createUser(cache()->getMyselfID());
  ap::CommonDataResult added;
  if (!runRemote(_plogic, kAddGroup, add, added, resp)) return 0;
  // The creation's reply carries the new group's id as its 64-bit value; the invitation and the
  // activation below are addressed with it.
  int64 groupID = added.value_i64;

  st_groupInviteRequest invite;
  invite.groupRequest.groupID = groupID;
  invite.groupRequest.__set_inviteUsers(req->inviteMembers);
  invite.groupRequest.__set_verifyInfo(kCreateInviteText);
  ap::GroupInviteRequestResult invited;
  if (!runRemote(_plogic, kInvite, invite, invited, resp)) return 0;

  // The activation's code is the answer (0 without activation); the new
  // group's id goes with any answer but a failed activation call.
  bool ok = true;
  setRespCode(resp, 0);
  if (req->groupActive == 1) {
    st_activeGroup param;
    param.groupID = groupID;
    ap::CommonDataResult active;
    // The outcome is read in two ways: as a bool it tells whether the activation succeeded, while
    // done tells only whether the call got its reply. If the server replies with a refusing code,
    // done is true and ok is false, so the id is still filled in and the method returns 0.
    remoteOutcome call = runRemote(_plogic, kActive, param, active, resp);
    ok = call;
    if (!call.done) return 0;
  }
  resp->groupid = groupID;
  return ok ? 1 : 0;
}

// Serves two operations chosen by operType: 1 dissolves the group for everybody, 2 makes the user
// leave it. Both share the result object and return 1 only when the server accepted.
int groupLogic::deleteGroup(void* request, void* response) {
  auto* req = static_cast<req_groupDelete*>(request);
  // The void pointer is cast to the type it was made from before going to the base. Casting
  // straight to the base would be wrong if the base did not lie at the start of the object.
  auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<resp_commonResult*>(response));
  ap::CommonDataResult result;
  if (req->operType == 1) {
    st_deleteGroup param;
    param.groupID = req->groupid;
    return runRemote(_plogic, kDelete, param, result, resp) ? 1 : 0;
  }
  if (req->operType == 2) {
    st_quitGroup param;
    param.groupID = req->groupid;
    return runRemote(_plogic, kQuit, param, result, resp) ? 1 : 0;
  }
  // Any other operType reaches this point without a call to the server and is answered as a
  // parameter error.
  featureLog(_plogic, enlog_warn, LogTagGroup, "delete group operType fail!");
  setRespCode(resp, err_sdk_param);
  return 0;
}

// Hands the group to a user of the same enterprise; another target is refused before any call.
// Once the server has agreed, the result is 1 whatever happens to the local rows, because the
// hand-over itself has taken place.
int groupLogic::transferGroup(void* request, void* response) {
  auto* req = static_cast<req_groupTrans*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  if (!cache()->isSameEnt(req->targetUserid)) {
    setRespCode(resp, err_sdk_transferGroupToOtherEnt);
    return 0;
  }
  st_transferGroup param;
  param.groupID = req->groupid;
  param.toUserID = req->targetUserid;
  ap::TransferGroupResult result;
  if (!runRemote(_plogic, kTransfer, param, result, resp)) return 0;
  const int64 self = cache()->getMyselfID();
  // The pages' stamps say the file holds their rows: a change it refused
  // leaves them, so that the next member refresh fetches the pages.
  const bool stored = withStore(eGroupMember, req->groupid, [&](DataStore& s) {
    // The old owner is demoted first, and the new owner's row is tried only if that worked. Both
    // updates must succeed for the block to count as stored.
    return s.updateOneData(eKeyUserId, self, eKeyUserType, kMemberType) &&
           s.updateOneData(eKeyUserId, req->targetUserid, eKeyUserType, kOwnerType);
  });
  if (!stored) return 1;
  // Server pages count from 1, stored stamp pages from 0.
  std::vector<st_dbGroupTmstamp> stamps;
  // A server entry for page 3, for example, is kept as the stamp of page 2 with its time
  // unchanged.
  for (const auto& entry : result.pageTimestamps)
    stamps.push_back(st_dbGroupTmstamp{req->groupid, entry.first - 1, entry.second});
  // The new stamps are set only after both rows are written; set earlier, they would vouch for
  // rows that still show the old owner.
  cache()->setGMTs(req->groupid, stamps);
  return 1;
}

// Sends a partial update: a field is copied, and thereby marked as present, only if the caller
// flagged it. Flag a field to clear it with an empty value; an unflagged one stays unmarked. A new
// field needs its own isSet_ check here.
int groupLogic::setGroupInfo(void* request, void* response) {
  auto* req = static_cast<req_groupInfoUpdate*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_updateGroupInfo param;
  svc::GroupInfo& g = param.group;
  g.__set_groupID(req->groupID);
  if (req->isSet_groupName) g.__set_groupName(req->groupName);
  if (req->isSet_groupIcon) g.__set_groupIcon(req->groupIcon);
  if (req->isSet_groupBrief) g.__set_groupBrief(req->groupBrief);
  if (req->isSet_groupBulletin) g.__set_groupBulletin(req->groupBulletin);
  if (req->isSet_groupBackgroundURL) g.__set_groupBackgroundURL(req->groupBackgroundURL);
  if (req->isSet_groupSearch) g.__set_groupSearch(req->groupSearch);
  if (req->isSet_extendProperties) g.__set_extendProperties(req->extendProperties);
  if (req->isSet_groupMessageContentMode)
    g.__set_groupMessageContentMode(req->groupMessageContentMode);
  ap::CommonDataResult result;
  return runRemote(_plogic, kUpdateInfo, param, result, resp) ? 1 : 0;
}

// Besides serving direct requests, this is called by applyIntoGroupResp with a request it builds
// itself, so any further field read here must be filled in there too.
int groupLogic::applyIntoGroup(void* request, void* response) {
  auto* req = static_cast<req_groupVerifyRequest*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_groupVerifyRequest param;
  param.groupRequest.groupID = req->groupID;
  param.groupRequest.__set_verifyInfo(req->verifyInfo);
  ap::CommonDataResult result;
  return runRemote(_plogic, kVerify, param, result, resp) ? 1 : 0;
}

// Uses the same call as the invitation in createGroup, but with the caller's own text and an
// existing group, so a change to kInvite affects both.
int groupLogic::inviteInGroup(void* request, void* response) {
  auto* req = static_cast<req_groupInviteRequest*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_groupInviteRequest param;
  param.groupRequest.groupID = req->groupID;
  param.groupRequest.__set_inviteUsers(req->users);
  param.groupRequest.__set_verifyInfo(req->verifyInfo);
  ap::GroupInviteRequestResult result;
  return runRemote(_plogic, kInvite, param, result, resp) ? 1 : 0;
}

// Passes the whole list of ids in one call and returns a single result for it. Unlike
// transferGroup, it does not change the local member rows itself.
int groupLogic::removeGroupMember(void* request, void* response) {
  auto* req = static_cast<req_removeGroupMember*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_removeGroupMembers param;
  param.groupID = req->groupID;
  param.removeGroupMembers = req->rmIDs;
  ap::RemoveGroupMemberResult result;
  return runRemote(_plogic, kRemove, param, result, resp) ? 1 : 0;
}

// Answers a group request kept as a system message, in two stages: the server is told first, then
// the local message is marked with the chosen answer. A failed call returns before the marking, so
// the message keeps its earlier state.
int groupLogic::applyIntoGroupResp(void* request, void* response) {
  auto* req = static_cast<req_groupVerifyRespons*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  // The direction of the answer is not in the request; it follows from the cached groups. If the
  // cache returns an entry with this very id, the user is taken as a member answering an
  // applicant, otherwise as the one invited.
  if (cache()->getGroup(req->groupID).groupID == req->groupID) {
    // A member answers somebody's request to join.
    st_groupVerifyResponse param;
    param.groupResponse.reqID = req->reqID;
    param.groupResponse.groupID = req->groupID;
    param.groupResponse.respResult = req->respResult;
    param.groupResponse.__set_refuseReason(req->refuseReason);
    ap::GroupVerifyResponseResult result;
    if (!runRemote(_plogic, kVerifyResp, param, result, resp)) return 0;
  } else {
    // The user answers an invitation, then applies to join the group.
    st_groupInviteResponse param;
    param.groupResponse.reqID = req->reqID;
    param.groupResponse.groupID = req->groupID;
    param.groupResponse.respResult = req->respResult;
    ap::GroupInviteResponseResult result;
    // Codes 321 and 326 count as accepted for this call, so they also lead on to the application
    // below.
    if (!runRemote(_plogic, kInviteResp, param, result, resp)) return 0;
    req_groupVerifyRequest join;
    join.init();
    join.groupID = req->groupID;
    // The application gets a response object of its own, so its code does not overwrite the one
    // from the invitation's answer. If it fails, the caller sees -1.
    resp_commonResult joined;
    if (!applyIntoGroup(&join, &joined)) {
      setRespCode(resp, -1);
      return 0;
    }
  }
  // A local copy, because the store request takes the answer by address as an int8.
  int8 operType = req->respResult;
  // The order matters: message id first, then message type. Invitations and applications are both
  // stored under sys_groupreq with the request id as message id, and differ only in their subtype,
  // so this pair fits either branch.
  std::vector<int64> ids{req->reqID, sys_groupreq};
  // Only a store that could not be opened gives 0. By then the server already has the answer, so
  // this 0 does not mean that it was refused.
  const bool opened = cache()->readStore(eSysMsg, 0, [&](DataStore& s) {
    return s.request(eSetSysMsgOpera, &operType, &ids);
  }) != cacheMgr::storeRead::noStore;
  return opened ? 1 : 0;
}

}  // namespace imsdk
