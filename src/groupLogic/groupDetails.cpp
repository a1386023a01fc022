// groupLogic: one group's details for the host - the profile from the local
// row, the join settings, a member's details and settings, the remind type
// per device, the deletion of group files and the user's own background
// image. The local reads answer err_sdk_rcNoexsit when the user's store is
// not open.
#include "ap_types.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/groupWord.h"
#include "cmd/recBase.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/serverParams.h"
#include "common/objectId.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "groupLogic/groupLogic.h"
#include "groupLogic/groupShared.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

// The two texts are the log lines for a call that did not get through and for a non-zero code in
// the answer. runRemote takes the command and the texts from here, so the methods below log
// neither case themselves.
const remoteOp kGetSet{net_cmd_getGroupSet, LogTagGroup,
                       "group_GetVerifySet conmunication fail!", "serresp.code = %ld"};
const remoteOp kSetSet{net_cmd_updateGroupSet, LogTagGroup,
                       "group_SetVerifySet conmunication fail!", "cliresp->code = %ld"};
const remoteOp kSetMember{net_cmd_updateGroupMemberInfo, LogTagGroup,
                          "group_SetMemberDetailInfo conmunication fail!",
                          "serresp.code = %ld!"};
const remoteOp kSetShield{net_cmd_setShieldGroupMessage, LogTagGroup,
                          "group_SetShieldGroupMessage conmunication fail!",
                          "serresp.code = %ld!"};
// Deleting files logs one summary for the whole list, not a line a call.
const remoteOp kDelFile{net_cmd_deleteGroupFile, LogTagGroup, "", ""};
// The code is passed on as it is; only a transport failure is logged.
const remoteOp kEditImage = copyCodeOp(net_cmd_editUserGroupImage, LogTagGroup,
                                       "net_cmd_editUserGroupImage conmunication fail!");
const remoteOp kGetImage = copyCodeOp(net_cmd_getUserGroupImage, LogTagGroup,
                                      "net_cmd_getUserGroupImage conmunication fail!");

// A member of another enterprise may not get a member type above this.
const int8 kMaxOtherEntMemberType = 1;

// The void* is cast to the record's own type first and only then converted to the base. A direct
// cast from void* to the base would skip the pointer adjustment the language makes when the base
// does not sit at the start of the object.
_sdkrespcmd_base* common(void* response) { return static_cast<resp_commonResult*>(response); }

}  // namespace

// The response code is set on each of the three paths, so a caller that gets false can return at
// once. On true the caller still has to fill the rest of the response from row.
bool groupLogic::answerGroupRow(int64 groupID, _sdkrespcmd_base* resp, st_dbGroupBean& row) {
  const cacheMgr::storeRead read = cache()->readStore(
      eGroup, 0, [&](DataStore& s) { return s.request(eGetData, &row, &groupID); });
  if (read == cacheMgr::storeRead::noStore) {
    setRespCode(resp, err_sdk_rcNoexsit);
    return false;
  }
  if (read == cacheMgr::storeRead::failed) {
    setRespCode(resp, -1);
    featureLog(_plogic, enlog_warn, LogTagGroup, "getDbGroupr failed!");
    return false;
  }
  setRespCode(resp, 0);
  return true;
}

int groupLogic::getGroupDetailInfo(void* request, void* response) {
  auto* req = static_cast<req_groupCommonData*>(request);
  auto* resp = static_cast<resp_getGroupInfo*>(response);
  st_dbGroupBean row;
  if (!answerGroupRow(req->groupid, resp, row)) return 0;
  st_groupBean& g = resp->group;
  // Both flags come out of the packed msgSet word. The level word is used twice below: decoded for
  // the content mode and passed on unchanged in info.level.
  g.isActive = groupWord::isActive(row.msgSet);
  g.isSearch = groupWord::isSearch(row.msgSet);
  g.brief = row.brief;
  g.groupType = row.groupType;
  g.serverInfo = row.serverInfo;
  g.bulletin = row.groupBulletin;
  g.extend = row.extends;
  // The check needs the full URL as the row holds it, while the host gets only the name that
  // getNameByUrl derives from it.
  groupShared::checkBackgroundImage(_plogic, req->groupid, row.chatImage);
  g.chatImage = tools::getNameByUrl(row.chatImage);
  g.groupMessageContentMode = static_cast<int8>(groupWord::groupContentMode(row.level));
  st_tinyGroupBean& info = g.info;
  info.memberNums = row.memberNum;
  info.level = row.level;
  info.groupID = row.groupID;
  info.createrID = row.createrID;
  info.createTime = row.createTime;
  info.relatedGroupID = row.relatedGroupID;
  info.relatedEnt = row.relatedEnterpriseID;
  info.name = row.groupName;
  info.pinyin = row.pingyin;
  info.icon = tools::getNameByUrl(row.groupIcon);
  return 1;
}

// The settings are asked of the server each time; neither the cache nor a store is read or written
// here.
int groupLogic::getGroupVerifySet(void* request, void* response) {
  auto* req = static_cast<req_groupCommonData*>(request);
  auto* resp = static_cast<resp_getGroupSet*>(response);
  st_getGroupSet param;
  param.groupID = req->groupid;
  ap::GroupSetResult result;
  remoteOutcome call = runRemote(_plogic, kGetSet, param, result, resp);
  // call.done means that an answer arrived, while call itself also needs code 0. A refusal with a
  // non-zero code therefore still copies the settings fields but returns 0, and a transport
  // failure leaves resp->gs as it was.
  if (call.done) {
    resp->gs.verifyType = result.gset.verifyType;
    resp->gs.isAllow = result.gset.isAllow;
  }
  return call ? 1 : 0;
}

int groupLogic::setGroupVerifySet(void* request, void* response) {
  auto* req = static_cast<req_setGroupSet*>(request);
  st_updateGroupSet param;
  param.groupID = req->groupID;
  // Thrift's __set_ methods also raise the field's __isset flag. An optional field that is merely
  // assigned would be left out of the message.
  param.gset.__set_verifyType(req->gs.verifyType);
  param.gset.__set_isAllow(req->gs.isAllow);
  ap::CommonDataResult result;
  return runRemote(_plogic, kSetSet, param, result, common(response)) ? 1 : 0;
}

// Fills only the shield part, and only when the member asked for is the user. The user's own
// remind settings are kept in the group's row, not in the member row. No response code is set
// here; that stays with getGroupMemDetailInfo.
bool groupLogic::getMyselfInfo(void* request, void* response) {
  auto* req = static_cast<req_getMemberInfo*>(request);
  auto* resp = static_cast<resp_getGroupMemberInfo*>(response);
  st_dbGroupBean row;
  if (req->memberid != cache()->getMyselfID() || !readGroupRow(req->groupid, row))
    return false;
  st_shieldGroupMessage& shield = resp->member.shield;
  // One word holds a remind type per device. In the layout given for buildGroupMsgSet, pc 1, phone
  // 2 and html 0 make 1 | 2 << 8 = 513, which these three calls take apart again.
  shield.pcMsgSet = groupWord::pcMsgSet(row.msgSet);
  shield.phoneMsgSet = groupWord::phoneMsgSet(row.msgSet);
  shield.htmlMsgSet = groupWord::htmlMsgSet(row.msgSet);
  shield.msgRecvTime = row.receiveTimePeriod;
  return true;
}

// Adds profile fields that the member row does not supply, taken from the cached buddy entry. For
// a member who is no buddy they keep the values the response came with.
bool groupLogic::getBuddyInfo(void* request, void* response) {
  auto* req = static_cast<req_getMemberInfo*>(request);
  auto* resp = static_cast<resp_getGroupMemberInfo*>(response);
  if (!cache()->isBuddy(req->memberid)) return false;
  const st_tinyUserBean info = cache()->getBuddy(req->memberid).info;
  st_groupMemberBean& m = resp->member;
  m.birthday = info.birthday;
  m.name = info.name;
  m.nickID = info.nickID;
  m.sign = info.sign;
  m.phones = info.phones;
  m.emails = info.emails;
  return true;
}

int groupLogic::getGroupMemDetailInfo(void* request, void* response) {
  auto* req = static_cast<req_getMemberInfo*>(request);
  auto* resp = static_cast<resp_getGroupMemberInfo*>(response);
  // The store answers true whether or not the row is there; a row read
  // back carries the id asked for.
  st_dbGroupMemberBean row;
  // Presets an id that cannot match the request. Asked for member 42, the row starts with 43; if
  // nothing is read it still says 43 and the test below answers -1. Without this, a request for
  // the id of a default row would pass as found.
  row.memberID = req->memberid + 1;
  int64 id = req->memberid;
  const cacheMgr::storeRead read = cache()->readStore(
      eGroupMember, req->groupid,
      [&](DataStore& members) { return members.request(eGetData, &row, &id); });
  if (read == cacheMgr::storeRead::noStore) {
    setRespCode(resp, err_sdk_rcNoexsit);
    return 0;
  }
  // Both run before the member row is judged and their results are ignored, so an answer with code
  // -1 can still carry the user's own settings or a buddy's profile.
  getMyselfInfo(request, response);
  getBuddyInfo(request, response);
  if (read == cacheMgr::storeRead::failed || row.memberID != req->memberid) {
    setRespCode(resp, -1);
    featureLog(_plogic, enlog_warn, LogTagGroup, "getDbGroupMember failed!");
    return 0;
  }
  setRespCode(resp, 0);
  // These fields do not overlap with those the two helpers filled: a buddy's own name is in
  // member.name, the name from the member row in member.info.memberName.
  st_tinyGroupMemberBean& info = resp->member.info;
  info.sex = static_cast<int8>(row.sex);
  info.userType = row.memberType;
  info.userid = row.memberID;
  info.memberName = row.memberName;
  info.avatar = row.memberIcon;
  resp->member.shield.groupid = row.groupID;
  return 1;
}

// Sends only the fields the request flags as set, then brings the cached group row in line once
// the server has accepted them. A new member type or name is not written locally here.
int groupLogic::setGroupMemDetailInfo(void* request, void* response) {
  auto* req = static_cast<req_setGroupMemberInfo*>(request);
  auto* resp = common(response);
  st_updateGroupMemberInfo param;
  svc::GroupMemberInfo& m = param.groupMemberInfo;
  m.__set_groupID(req->groupId);
  m.__set_userID(req->memberId);
  if (req->isSet_memType) {
    // Checked before anything is sent. For a member of another enterprise type 1 passes and type 2
    // is refused here; for the same enterprise the type goes to the server unchecked.
    if (req->memType > kMaxOtherEntMemberType && !cache()->isSameEnt(req->memberId)) {
      setRespCode(resp, err_sdk_setOtherEntMemToAdmin);
      return 0;
    }
    m.__set_userType(req->memType);
  }
  if (req->isSet_memberName) m.__set_userName(req->memberName);
  bool self = req->memberId == cache()->getMyselfID();
  // vSign and the content mode are the user's own settings. In a request for another member they
  // are dropped without an error, and the remaining fields are still sent.
  if (self) {
    if (req->isSet_vSign) m.__set_vSign(req->vSign);
    if (req->isSet_groupMessageContentMode) {
      svc::ShieldGroupMessageSet shield;
      shield.__set_groupMessageContentMode(req->groupMessageContentMode);
      m.__set_shieldSet(shield);
    }
  }
  ap::CommonDataResult result;
  if (!runRemote(_plogic, kSetMember, param, result, resp)) return 0;
  if (self && (req->isSet_vSign || req->isSet_groupMessageContentMode)) {
    st_dbGroupBean g = cache()->getGroup(req->groupId);
    // Writes back only a row that carries the requested, non-zero id, so that setGroup is not
    // handed a row of no group. The call counts as a success either way, as the server has taken
    // the change.
    if (g.groupID == req->groupId && g.groupID != 0) {
      // Each put replaces one field of the packed word and keeps the others. The second starts
      // from the result of the first, so both changes survive when both are set.
      if (req->isSet_vSign) g.level = groupWord::put(g.level, groupWord::kVSign, req->vSign);
      if (req->isSet_groupMessageContentMode)
        g.level =
            groupWord::put(g.level, groupWord::kUserContentMode, req->groupMessageContentMode);
      cache()->setGroup(g);
    }
  }
  return 1;
}

// The server is told first, and a refusal or transport failure leaves the stored row untouched.
int groupLogic::setGroupMsgRemindType(void* request, void* response) {
  auto* req = static_cast<req_setGroupShieldInfo*>(request);
  st_setShieldGroupMessage param;
  param.groupID = req->groupid;
  param.gsi.receiveMsgType = req->receiveMsgType;
  param.gsi.__set_receiveTimePeriod(req->receiveTimePeriod);
  ap::CommonDataResult result;
  if (!runRemote(_plogic, kSetShield, param, result, common(response))) return 0;
  st_dbGroupBean row;
  int64 groupID = req->groupid;
  const cacheMgr::storeRead read = cache()->readStore(
      eGroup, 0, [&](DataStore& s) { return s.request(eGetData, &row, &groupID); });
  if (read == cacheMgr::storeRead::noStore) return 0;
  groupWord::field byte{};
  // byte may be used only when the lookup returns true. A failed read or a device without a remind
  // field skips the local update and still returns 1.
  if (read == cacheMgr::storeRead::done &&
      groupWord::remindFieldOfLoginDevice(getLogicMgr(_plogic)->getDeviceType(), byte)) {
    // Only the login device's part of the word changes. With 513 stored (1 | 2 << 8), putting 3
    // into the lowest byte gives 515, and the 2 above it stays.
    row.msgSet = groupWord::put(row.msgSet, byte, req->receiveMsgType);
    cache()->setGroup(row);
  }
  return 1;
}

int groupLogic::getGroupMsgRemindType(void* request, void* response) {
  auto* req = static_cast<req_getGroupShieldInfo*>(request);
  auto* resp = static_cast<resp_getGroupShieldInfo*>(response);
  st_dbGroupBean row;
  if (!answerGroupRow(req->groupid, resp, row)) return 0;
  groupWord::field byte{};
  // The device kind comes from the request, unlike in setGroupMsgRemindType, which uses the login
  // device. A kind without a remind field answers type 0 with response code 0. The time period is
  // one per group, whatever the device.
  resp->receiveMsgType = groupWord::remindFieldOfDeviceKind(req->deviceType, byte)
                             ? static_cast<int8>(groupWord::get(row.msgSet, byte))
                             : 0;
  resp->receiveTimePeriod = row.receiveTimePeriod;
  return 1;
}

int groupLogic::delGroupFiles(void* request, void* response) {
  auto* req = static_cast<req_delGroupFiles*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  std::vector<st_dbFileInfoBean> rows;
  // The result is not looked at: without a store, after a failed read or with no matching row the
  // list stays empty, and the request is refused below before any server call.
  withStore(eFileInfo, 0,
            [&](DataStore& files) { return files.request(eGetDatas, &rows, &req->_vt); });
  if (rows.empty()) {
    setRespCode(resp, err_sdk_paramInvalidat);
    return 0;
  }
  // Only files the server deleted (code 0) are counted and removed here;
  // a transport failure ends the loop.
  std::vector<int64> deleted;
  // Keeps the first non-zero code, reported only when nothing was deleted. Codes 5 and 7 answer 5;
  // codes 0, 5 and 7 answer code 0 with a count of 1.
  int32 firstRefusal = 0;
  for (const st_dbFileInfoBean& row : rows) {
    st_deleteGroupFile param;
    // The group comes from each file's stored row, not from the request, so one list may span
    // several groups.
    param.groupID = row.toID;
    param.groupFile = row.msgID;
    ap::CommonDataResult result;
    // No response is passed, because the answer is one code for the whole list and is set after
    // the loop.
    remoteOutcome call = runRemote(_plogic, kDelFile, param, result, nullptr);
    if (call.code == 0) {
      deleted.push_back(row.msgID);
    } else if (firstRefusal == 0) {
      firstRefusal = call.code;
    }
    // A refusal moves on to the next file. Files deleted before a transport failure are still
    // counted and removed locally below.
    if (!call.done) break;
  }
  if (deleted.empty()) {
    setRespCode(resp, firstRefusal);
    featureLog(_plogic, enlog_warn, LogTagGroup, "delete group files failed, code = %ld",
               static_cast<long>(firstRefusal));
    return 0;
  }
  setRespCode(resp, 0);
  featureLog(_plogic, enlog_trace, LogTagGroup, "delete succ = %d",
             static_cast<int>(deleted.size()));
  resp->value_i32 = static_cast<int32>(deleted.size());
  // Code 0 was set above, so only a failed local removal replaces it. The count stays, since it
  // tells what the server deleted.
  if (!withStore(eFileInfo, 0,
                 [&](DataStore& files) { return files.delDatas(eKeyMsgId, deleted); }))
    setRespCode(resp, err_sdk_paramInvalidat);
  return 1;
}

int groupLogic::setUserGroupImage(void* request, void* response) {
  auto* req = static_cast<req_setUserGroupImage*>(request);
  st_editUserGroupImage param;
  param.groupID = req->groupID;
  param.userBackgroundURL = req->userBackgroundURL;
  ap::CommonDataResult result;
  // Returns the code itself, so 0 means success here, the reverse of the methods that return 1.
  // The group row's chatImage is not touched.
  return runRemote(_plogic, kEditImage, param, result, common(response)).code;
}

int groupLogic::getUserGroupImage(void* request, void* response) {
  auto* req = static_cast<req_getUserGroupImage*>(request);
  auto* resp = static_cast<resp_commonResult*>(response);
  st_getUserGroupImage param;
  param.groupID = req->groupID;
  ap::CommonDataResult result;
  int32 code = runRemote(_plogic, kGetImage, param, result, resp).code;
  // The name is filled in only on code 0; otherwise the host has just the code to go by.
  if (code == 0) resp->value_str = tools::getNameByUrl(result.value_str);
  return code;
}

}  // namespace imsdk
