// logicMgr: the handlers of the server's notifications (and of the two
// transfer events), run one at a time on the "notify" thread. Each reads
// its record, updates caches and stores and sends its host event; a
// picture reaches the host as its local image name, the stores keep the
// address. onNotify gives every record back to the network manager.
#include <map>
#include <string>
#include <vector>

#include "apnotify_types.h"
#include "cacheMgr/sysmsgConvert.h"
#include "chatLogic/msgConverter.h"
#include "cmd/recApp.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/innerMsg.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "logic/featureFrame.h"
#include "logic/logicConfig.h"
#include "logic/logicMgr.h"

namespace imsdk {

namespace ap = ::com::yox::im::ap;
namespace svc = ::com::yox::im::service;

namespace {

template <class T>
T* notifyRecord(void* data, unsigned int len) {
  if (data == nullptr || len == 0) return nullptr;
  return static_cast<T*>(static_cast<innerMsg*>(data)->pData);
}

// Same for the system-message handler, whose len carries the kind.
template <class T>
T* notifyRecordOfKind(void* data) {
  if (data == nullptr) return nullptr;
  return static_cast<T*>(static_cast<innerMsg*>(data)->pData);
}

std::string pinyinOf(const std::string& text) { return tools::getPinYin(text.c_str()); }
std::string localImage(const std::string& url) { return tools::getNameByUrl(url); }

// ---- system messages ---------------------------------------------------------

// What a system-message notification carries, in the row's terms.
struct sysMsgView {
  int64 msgID = 0;
  int64 userID = 0;
  int64 groupID = 0;
  int64 time = 0;
  int32 isResponse = 0;
  int32 opType = 0;
  int32 subType = 0;
  std::string name;
  std::string groupName;
  std::string portraitURL;
  std::string oriPortraitURL;
  std::string addInfo;
};

void takeUser(sysMsgView& v, const svc::SmallUserBean& u) {
  v.name = u.name;
  v.portraitURL = u.portraitURL;
  v.oriPortraitURL = u.oriPortraitURL;
}

bool viewOfBuddyReq(void* data, sysMsgView& v) {
  auto* rec = notifyRecordOfKind<ap::BuddyReqVerifyboxBean>(data);
  if (rec == nullptr) return false;
  const svc::BuddyReqBean& b = rec->brb;
  v.msgID = b.reqVerifyboxID;
  v.userID = b.reqUserBean.userID;
  v.time = b.requestTime;
  v.isResponse = b.isResponse;
  v.subType = b.requestType;
  takeUser(v, b.reqUserBean);
  v.addInfo = b.verifyInfo.empty() ? std::string() : b.verifyInfo.front();
  return true;
}

bool viewOfBuddyResp(void* data, sysMsgView& v) {
  auto* rec = notifyRecordOfKind<ap::BuddyRespVerifyboxBean>(data);
  if (rec == nullptr) return false;
  const svc::BuddyRespBean& b = rec->brb;
  v.msgID = b.respVerifyboxID;
  v.userID = b.respUserBean.userID;
  v.time = b.responseTime;
  v.isResponse = 2;
  v.opType = b.isAgree;
  takeUser(v, b.respUserBean);
  v.addInfo = b.refuseReason;
  return true;
}

bool viewOfGroupReq(void* data, sysMsgView& v) {
  auto* rec = notifyRecordOfKind<ap::GroupReqBean>(data);
  if (rec == nullptr) return false;
  const svc::GroupRequest& g = rec->grq;
  v.msgID = g.reqID;
  v.userID = g.reqUserID;
  v.groupID = g.groupID;
  v.time = g.reqTime;
  v.isResponse = g.status;
  v.subType = g.reqType;
  takeUser(v, g.userBean);
  v.groupName = g.groupInfo.groupName;
  v.addInfo = g.verifyInfo;
  return true;
}

bool viewOfGroupResp(void* data, sysMsgView& v) {
  auto* rec = notifyRecordOfKind<ap::GroupRespBean>(data);
  if (rec == nullptr) return false;
  const svc::GroupResponse& g = rec->grp;
  v.msgID = g.respID;
  v.userID = g.reqUserID;
  v.groupID = g.groupID;
  v.time = g.respTime;
  v.isResponse = 2;
  v.opType = g.respResult;
  takeUser(v, g.userBean);
  v.groupName = g.groupInfo.groupName;
  v.addInfo = g.refuseReason;
  return true;
}

// Indexed by sysmsg_type.
bool (*const kSysMsgViews[])(void*, sysMsgView&) = {nullptr, viewOfBuddyReq, viewOfBuddyResp,
                                                    viewOfGroupReq, viewOfGroupResp};

// ---- messages ------------------------------------------------------------------

// The conversation of a pushed message: the group, else the other user
// (the sender, or the receiver of a message sent from another device).
int64 conversationOf(const svc::MessageStorageBean& m, int64 self) {
  if (tools::isGroup(m.receTargetID)) return m.receTargetID;
  return m.receTargetID == self ? m.sendUserID : m.receTargetID;
}

// ---- group members ------------------------------------------------------------------

std::vector<st_dbGroupTmstamp> pageStamps(int64 groupID, const std::map<int16, int64>& pages) {
  std::vector<st_dbGroupTmstamp> out;
  for (const auto& page : pages) {
    st_dbGroupTmstamp stamp;
    stamp.groupid = groupID;
    stamp.page = page.first - 1;
    stamp.timestamp = page.second;
    out.push_back(stamp);
  }
  return out;
}

// The members who joined a group (operation 1): one stored row and one
// host entry each, from the member record and the user of the same index;
// each member's small head image is checked.
std::vector<st_dbGroupMemberBean> joinedMembers(logicMgr* logic, int64 groupID,
                                                const ap::GroupMembersRefreshBean& rec,
                                                std::vector<st_tinyGroupMemberBean>& infos) {
  const std::vector<svc::GroupMemberInfo>& members = rec.GroupMemberInfoList;
  const std::vector<svc::SmallUserBean>& users = rec.userInfoList;
  std::vector<st_dbGroupMemberBean> rows;
  for (size_t i = 0; i < members.size() && i < users.size(); ++i) {
    const svc::GroupMemberInfo& m = members[i];
    const svc::SmallUserBean& u = users[i];
    st_dbGroupMemberBean row;
    st_tinyGroupMemberBean info;
    row.memberID = m.__isset.userID ? m.userID : u.userID;
    info._set_userid(row.memberID);
    if (m.__isset.groupID) row.groupID = m.groupID;
    if (m.__isset.remark) row.memberRemark = m.remark;
    if (m.__isset.page) row.page = m.page;
    if (m.__isset.userSex) {
      row.sex = m.userSex;
      info._set_sex(m.userSex);
    }
    if (m.__isset.userType) {
      row.memberType = m.userType;
      info._set_userType(m.userType);
    }
    row.memberIcon = u.portraitURL;
    info._set_avatar(localImage(u.portraitURL));
    logic->checkGroupMemberHI_smail(groupID, row.memberID, u.portraitURL);
    row.memberName = u.name.empty() ? m.userName : u.name;
    info._set_memberName(row.memberName);
    row.memberPinyin = pinyinOf(row.memberName);
    info._set_pinyin(row.memberPinyin);
    infos.push_back(info);
    rows.push_back(row);
  }
  return rows;
}

// The members who left or were removed (32, 33): a host entry each, and
// their rows deleted from store (when there is one).
void leftMembers(logicMgr* logic, const std::vector<svc::GroupMemberInfo>& members,
                 std::vector<int64>& gone, std::vector<st_tinyGroupMemberBean>& infos) {
  for (const svc::GroupMemberInfo& m : members) {
    // A removal that names nobody removes nobody.
    if (!m.__isset.userID) {
      featureLog(logic, enlog_warn, LogTagGroup,
                 "groupMembersRefresh removal without a user skipped");
      continue;
    }
    st_tinyGroupMemberBean info;
    info._set_userid(m.userID);
    if (m.__isset.userSex) info._set_sex(m.userSex);
    if (m.__isset.userType) info._set_userType(m.userType);
    if (m.__isset.userName) info._set_memberName(m.userName);
    infos.push_back(info);
    gone.push_back(m.userID);
  }
}

void fillSmallUser(const svc::SmallUserBean& in, st_smallUserBean& out) {
  out.name = in.name;
  out.userID = in.userID;
  out.sex = in.sex;
  out.accountName = in.accountName;
  out.portraitURL = localImage(in.portraitURL);
}

}  // namespace

// ---- 145: a message ----------------------------------------------------------------

bool logicMgr::notify_msgStore(void* data, unsigned int len, bool sync) {
  auto* m = notifyRecord<svc::MessageStorageBean>(data, len);
  if (m == nullptr) return false;
  // The own id: the cached own record's, or the signed-in user's before
  // that record arrived.
  int64 self = m_cacheMgr.getMyselfID();
  if (self == 0) {
    long long id = 0;
    m_pCli->getLData()->getLocalData(ld_userid, id);
    self = id;
  }
  // The host's record as the push gives it, in the conversation it
  // belongs to.
  st_msgBean msg = msgConverter::fromStorage(*m);
#ifndef IM_LEGACY  // the older wire message has no source id
  msg.sourceID = m->sourceID;
#endif
  msg.targetID = conversationOf(*m, self);
  log(enlog_trace, LogTagChat, "msgid = %lld , sendUserid= %lld , userid = %lld",
      static_cast<long long>(m->messageID), static_cast<long long>(m->sendUserID),
      static_cast<long long>(self));
  st_dbMessageBean row = msgConverter(msgConvert::kPushedRow).toRow(msg);
  const int64 target = msg.targetID;
  // The host sees the message once it is stored, and only when it is new
  // to the host (not stored, or told, before): a message whose batch is
  // not stored reaches it with the pull that stores it, counted there.
  // Its told position reaches the file once the event reached the host
  // (the tickets it carries); once the files close it is not posted, and
  // the next login tells the message.
  auto tell = [this, msg = std::move(msg), sync](const std::vector<int64>& tickets) {
    auto* event = takeEvent<resp_msgBean>(this, logic_cmd_msgStore);
    if (event == nullptr) return;
    if (!m_cacheMgr.toldPending(event, tickets)) {
      m_pCli->freeCmdata(logic_cmd_msgStore, event, false);
      return;
    }
    event->msg = msg;
    sendResponse(logic_cmd_msgStore, event, sync);
  };
  // The mention list goes with the message, so a mention sets its mark.
  std::vector<int64> mentioned(m->relatedUsers.begin(), m->relatedUsers.end());
  return m_cacheMgr.insertMessage(target, std::move(row), &mentioned, std::move(tell));
}

// ---- 147, 148, 152, 153: system messages ---------------------------------------------

bool logicMgr::notify_lastSysMsg(void* data, unsigned int kind, bool sync) {
  sysMsgView v;
  if (kind < sys_buddyReq || kind > sys_groupresp || !kSysMsgViews[kind](data, v))
    return false;
  st_dbSysMsgBean row;
  row.msgID = v.msgID;
  row.userID = v.userID;
  row.groupID = v.groupID;
  row.msgType = static_cast<int32>(kind);
  row.operType = v.opType;
  row.time = v.time;
  row.isResponse = v.isResponse;
  row.isRead = 0;
  row.subType = v.subType;
  row.name = v.name;
  row.groupName = v.groupName;
  row.portraitUrl = v.portraitURL;
  row.addInfo = v.addInfo;
  checkBuddyHI_Box(v.userID, v.portraitURL, v.oriPortraitURL);
  if (auto* event = takeEvent<resp_SysMsg>(this, logic_cmd_lastSysMsg)) {
    sysmsg_n2w(row, *event);
    event->portraitUrl = localImage(v.portraitURL);
    sendResponse(logic_cmd_lastSysMsg, event, sync);
  }
  return m_cacheMgr.withStore(
      eSysMsg, 0, [&](DataStore& store) { return store.request(eSetData, &row, nullptr); });
}

// ---- 149, 154: nothing to do --------------------------------------------------------

bool logicMgr::notify_pushMessage(void*, unsigned int, bool) { return true; }

bool logicMgr::notify_AdminrespGroupDone(void*, unsigned int, bool) { return true; }

// ---- 150: a buddy changed ------------------------------------------------------------

bool logicMgr::notify_operateBuddy(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::OperateBuddyInfo>(data, len);
  if (rec == nullptr) return false;
  const svc::TinyUserBean& t = rec->tub;
  const auto& has = t.__isset;
  st_buddyBean buddy = m_cacheMgr.getBuddy(t.userID);
  buddy.info.userid = t.userID;
  if (has.starBuddy) buddy.isstar = (buddy.isstar & ~1) | (t.starBuddy & 1);
  if (has.sex) buddy.info.sex = t.sex;
  if (has.sign) buddy.info.sign = t.sign;
  if (has.name) {
    buddy.info.name = t.name;
    buddy.info.pinyin = pinyinOf(t.name);
  }
  if (has.remark) {
    buddy.remark = t.remark;
    buddy.remarkPy = pinyinOf(t.remark);
  }
  if (has.page) buddy.page = t.page;
  if (has.timeZone) buddy.info.timezone = t.timeZone;
  if (has.oriPortraitURL) buddy.info.srcAvatar = t.oriPortraitURL;
  if (has.accountName) buddy.info.nickID = t.accountName;
  if (has.phoneNums) buddy.info.phones = t.phoneNums;
  if (has.emails) buddy.info.emails = t.emails;
  if (has.backgroundURL) {
    buddy.chatImage = t.backgroundURL;
    checkTargetBkimg(t.userID, t.backgroundURL);
  }
  bool newPicture = has.portraitURL && rec->operType != 3;
  if (newPicture) {
    checkBuddyHI_Box(t.userID, t.portraitURL, t.oriPortraitURL);
    buddy.info.avatar = t.portraitURL;
  }
  // The host hears of a change the file holds. One the file refused leaves
  // the cache and the page's stamp as the file has them, so that the next
  // synchronisation fetches the page again and tells the host then.
  if (!m_cacheMgr.freshBuddy(rec->operType, rec->timestamp, buddy)) {
    log(enlog_warn, LogTagBuddy, "notify_operateBuddy error\n");
    return false;
  }
  auto* event = takeEvent<resp_operBuddy>(this, logic_cmd_operateBuddy);
  if (event == nullptr) return false;
  event->operType = rec->operType;
  // The event's other fields come from the cached buddy; the raised flags
  // mark what the notification carried.
  st_tinyBuddyBean& tub = event->tub;
  if (has.status) tub._set_status(std::to_string(t.status));
  tub.userid = t.userID;
  tub.sex = buddy.info.sex;
  tub.isSet_sex = has.sex;
  tub.sign = buddy.info.sign;
  tub.isSet_sign = has.sign;
  tub.name = buddy.info.name;
  tub.isSet_name = has.name;
  tub.remark = buddy.remark;
  tub.isSet_remark = has.remark;
  tub.flag = buddy.isstar;
  tub.isSet_flag = has.starBuddy;
  tub.avatar = localImage(buddy.info.avatar);
  tub.isSet_avatar = newPicture;
  tub.pinyin = buddy.remark.empty() ? buddy.info.pinyin : buddy.remarkPy;
  return sendResponse(logic_cmd_operateBuddy, event, sync);
}

// ---- 151: the own profile changed --------------------------------------------------------

bool logicMgr::notify_operateUser(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::OperateUserInfo>(data, len);
  if (rec == nullptr) return false;
  svc::UserBean& u = rec->ub;
  const auto& has = u.__isset;
  st_userBean profile = m_cacheMgr.getMyself();
  st_tinyUserBean& info = profile.info;
  if (has.name) info._set_name(u.name);
  if (has.sex) info._set_sex(u.sex);
  if (has.birthday) info._set_birthday(YMD_TimeT(u.birthday));
  if (has.emails) info._set_emails(u.emails);
  if (has.phoneNums) info._set_phones(u.phoneNums);
  if (has.portraitURL) info._set_avatar(u.portraitURL);
  if (has.oriPortraitURL) info._set_srcAvatar(u.oriPortraitURL);
  if (has.sign) info._set_sign(u.sign);
  if (has.timeZone) info._set_timezone(u.timeZone);
  if (has.area) info._set_area(u.area);
  if (has.accountName) info._set_nickID(u.accountName);
  if (has.extend) profile._set_entExtend(u.extend);
  if (has.entExtend) profile._set_entExtend(u.entExtend);
  if (has.accounts) {
    std::vector<std::string> phones = info.phones;
    std::vector<std::string> emails = info.emails;
    for (const svc::AccountType& a : u.accounts) {
      if (a.type == 1) phones.push_back(a.accounts);
      if (a.type == 3) emails.push_back(a.accounts);
    }
    if (!phones.empty()) info._set_phones(phones);
    if (!emails.empty()) info._set_emails(emails);
  }
  m_cacheMgr.setMyself(profile, rec->timestamp);
  int64 self = m_cacheMgr.getMyselfID();
  if (has.portraitURL) checkBuddyHI_small(self, u.portraitURL);
  if (has.oriPortraitURL) checkBuddyHI_small(self, u.oriPortraitURL);
  auto* event = takeEvent<resp_operUser>(this, logic_cmd_operateUser);
  if (event == nullptr) return false;
  event->user = profile;
  event->user.info.avatar = localImage(profile.info.avatar);
  event->user.info.srcAvatar = localImage(profile.info.srcAvatar);
  return sendResponse(logic_cmd_operateUser, event, sync);
}

// ---- 155: a group changed --------------------------------------------------------------

bool logicMgr::notify_groupFresh(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::GroupRefreshBean>(data, len);
  if (rec == nullptr) return false;
  const svc::GroupInfo& gi = rec->groupInfo;
  const auto& has = gi.__isset;
  st_dbGroupBean row = m_cacheMgr.groupForChange(gi.groupID);
  groupInfo_2row(gi, row);
  if (has.groupBackgroundURL) checkTargetBkimg(row.groupID, gi.groupBackgroundURL);
  // A group that is gone for this user keeps its icon.
  int8 op = rec->operType;
  bool newIcon = has.groupIcon && !groupOp::isGone(op);
  if (newIcon) {
    row.groupIcon = gi.groupIcon;
    checkGroupHI_small(row.groupID, gi.groupIcon);
  }

  // The host hears of a change the file holds; one the file refused leaves
  // the list and its stamp as the file has them, for the next refresh.
  if (!m_cacheMgr.freshGroup(op, rec->timestamp, row)) {
    log(enlog_warn, LogTagGroup, "notify_groupFresh error\n");
    return false;
  }
  auto* event = takeEvent<resp_groupNotify>(this, logic_cmd_groupRefresh);
  if (event != nullptr) {
    event->operType = op;
    event->userID = rec->userInfo.userID;
    event->userName = rec->userInfo.name;
    groupInfo_2notify(gi, row, newIcon, event->group);
    sendResponse(logic_cmd_groupRefresh, event, sync);
  }
  if (op == groupOp::kAdded) {
    // A new group: its members are fetched.
    st_double64 task;
    task.targetID = row.groupID;
    task.sendtoReponse = false;
    task.append = 0;
    m_cacheMgr.postMemberRefreshes({task});
  }
  return true;
}

// ---- 156: a group changed hands ------------------------------------------------------------

bool logicMgr::notify_transferGroup(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::GroupTransferBean>(data, len);
  if (rec == nullptr) return false;
  int64 groupID = rec->groupInfo.groupID;
  int64 owner = rec->userInfo.userID;
  if (auto* event = takeEvent<resp_notifyTransGroup>(this, logic_cmd_transferGroup)) {
    event->groupID = groupID;
    event->groupName = rec->groupInfo.groupName;
    event->userName = rec->userInfo.name;
    event->userID = owner;
    sendResponse(logic_cmd_transferGroup, event, sync);
  }
  // The new owner goes into the group's row (cache and store); the group
  // keeps its id.
  st_dbGroupBean row = m_cacheMgr.getGroup(groupID);
  if (row.groupID == groupID && groupID != 0) {
    row.createrID = owner;
    m_cacheMgr.setGroup(row);
  }
  const int64 self = m_cacheMgr.getMyselfID();
  // The pages' stamps say the file holds their rows.
  if (!m_cacheMgr.withStore(eGroupMember, groupID, [&](DataStore& members) {
        return members.updateOneData(eKeyUserId, self, eKeyUserType, 3) &&
               members.updateOneData(eKeyUserId, owner, eKeyUserType, 1);
      }))
    return false;
  return m_cacheMgr.setGMTs(groupID, pageStamps(groupID, rec->groupPageTimeStampMap));
}

// ---- 157: one member changed
// -----------------------------------------------------------------

bool logicMgr::notify_groupMemberInfoRefresh(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::GroupMemberInfoRefreshBean>(data, len);
  if (rec == nullptr) return false;
  const svc::SmallUserBean& u = rec->userInfo;
  const svc::TinyGroupMemberInfo& t = rec->tinyGroupMemberInfo;
  int64 groupID = rec->groupID;
  int64 memberID = t.__isset.userID ? t.userID : u.userID;
  st_dbGroupMemberBean row;
  const bool opened = m_cacheMgr.readStore(eGroupMember, groupID, [&](DataStore& store) {
    return store.request(eGetData, &row, &memberID);
  }) != cacheMgr::storeRead::noStore;
  row.memberID = memberID;
  row.groupID = groupID;
  row.page = rec->page;

  auto* event = takeEvent<resp_groupMemberInfoRefresh>(this, logic_cmd_groupMemberInfoRefresh);
  if (event == nullptr) return false;
  event->groupID = groupID;
  st_tinyGroupMemberBean& info = event->info;
  info._set_userid(memberID);
  if (u.__isset.sex) row.sex = u.sex;
  info._set_sex(static_cast<int8>(row.sex));
  if (t.__isset.userType) row.memberType = t.userType;
  info._set_userType(row.memberType);
  if (!u.name.empty()) row.memberName = u.name;
  std::string shown = row.memberName;
  if (t.__isset.userName) {
    row.memberRemark = t.userName;
    if (!t.userName.empty()) {
      shown = t.userName;
      row.memberRemarkPinyin = pinyinOf(shown);
    }
  }
  info._set_memberName(shown);
  info._set_pinyin(pinyinOf(shown));
  row.memberPinyin = pinyinOf(shown);
  if (!u.portraitURL.empty()) {
    row.memberIcon = u.portraitURL;
    checkGroupMemberHI_smail(groupID, memberID, u.portraitURL);
  }
  info._set_avatar(localImage(row.memberIcon));
  if (t.__isset.vSign) info._set_vSign(t.vSign);
  // The host and the page's stamp follow the row the file took.
  std::vector<st_dbGroupMemberBean> rows{row};
  if (opened && !m_cacheMgr.withStore(eGroupMember, groupID, [&](DataStore& store) {
        return store.request(eUpdateDatas, &rows, nullptr);
      })) {
    m_pCli->freeCmdata(logic_cmd_groupMemberInfoRefresh, event, false);
    return false;
  }
  sendResponse(logic_cmd_groupMemberInfoRefresh, event, sync);
  return m_cacheMgr.setGMT(groupID, rec->page - 1, rec->groupPageTimeStamp);
}

// ---- 158: members joined or left
// ---------------------------------------------------------------

bool logicMgr::notify_groupMembersRefresh(void* data, unsigned int len, bool sync) {
  auto* rec = notifyRecord<ap::GroupMembersRefreshBean>(data, len);
  if (rec == nullptr) return false;
  const std::vector<svc::GroupMemberInfo>& members = rec->GroupMemberInfoList;
  log(enlog_trace, LogTagGroup, "服务器推送群成员数目 = %d", static_cast<int>(members.size()));
  int8 op = rec->operType;
  if (op != groupOp::kAdded && op != groupOp::kMembersLeft && op != groupOp::kMembersRemoved) {
    log(enlog_warn, LogTagGroup, "groupMembersRefresh operType is erro, operType  = %d\n", op);
    return false;
  }
  // Without a member there is no group to name.
  if (members.empty()) {
    log(enlog_warn, LogTagGroup, "groupMembersRefresh without members ignored");
    return false;
  }
  int64 groupID = members.front().groupID;
  auto* event = takeEvent<resp_groupMembersRefresh>(this, logic_cmd_groupMembersRefresh);
  if (event == nullptr) return false;
  event->operType = op;
  event->groupID = groupID;
  // The host and the pages' stamps follow the rows the file took.
  bool stored = true;
  if (op == groupOp::kAdded) {
    std::vector<st_dbGroupMemberBean> rows = joinedMembers(this, groupID, *rec, event->infos);
    stored =
        rows.empty() || m_cacheMgr.withStore(eGroupMember, groupID, [&](DataStore& store) {
          return store.request(eInsertDatas, &rows, nullptr);
        });
  } else {
    std::vector<int64> gone;
    leftMembers(this, members, gone, event->infos);
    stored =
        gone.empty() || m_cacheMgr.withStore(eGroupMember, groupID, [&](DataStore& store) {
          return store.delDatas(eKeyUserId, gone);
        });
  }
  if (!stored) {
    m_pCli->freeCmdata(logic_cmd_groupMembersRefresh, event, false);
    return false;
  }
  sendResponse(logic_cmd_groupMembersRefresh, event, sync);
  return m_cacheMgr.setGMTs(groupID, pageStamps(groupID, rec->groupPageTimeStampMap));
}

// ---- 162: the server ended the session
// -------------------------------------------------------

bool logicMgr::notify_error(void* data, unsigned int len, bool) {
  auto* code = notifyRecord<int32>(data, len);
  log(enlog_trace, LogTagAuth, "net_notify_error %d", code != nullptr ? *code : 0);
  // Signed out, nothing more to do; or a login has just succeeded and its
  // synchronisation runs: the error is the replaced session's, and the
  // synchronisation starts a new channel.
  const sessionState::view now = state().now();
  if (now.loggedOut || now.syncing) {
    if (now.syncing)
      log(enlog_warn, LogTagAuth, "net_notify_error during the synchronisation ignored");
    net()->stopNotify();
    return true;
  }
  // The channel stops with the lost session.
  loseSession();
  return true;
}

// ---- 165 to 170: face-to-face rooms
// --------------------------------------------------------------

namespace {

// Copies a room notification of record Rec into the event Resp and sends it
// as cmd.
template <class Resp, class Rec, class Fill>
bool sendRoomEvent(logicMgr* logic, unsigned short cmd, void* data, unsigned int len,
                   bool sync, Fill fill) {
  auto* rec = notifyRecord<Rec>(data, len);
  if (rec == nullptr) return false;
  auto* event = takeEvent<Resp>(logic, cmd);
  if (event == nullptr) return false;
  fill(*rec, *event);
  return logic->sendResponse(cmd, event, sync);
}

void fillJoin(const ap::FaceJoinGroupBean& in, resp_faceJoinGroup& out) {
  out.roomId = in.roomID;
  fillSmallUser(in.userInfo, out.userInfo);
}

void fillExit(const ap::ExitFaceJoinGroupBean& in, resp_exitFaceJoinGroup& out) {
  out.roomId = in.roomID;
  out.userId = in.userID;
  out.deleteRoom = in.deleteRoom;
}

void fillCreated(const ap::CreateFaceGroupSuccessBean& in, resp_createFaceGroupSuccess& out) {
  out.roomId = in.roomID;
  out.groupID = in.groupID;
  out.joinFlag = in.joinFlag;
}

}  // namespace

bool logicMgr::notify_faceJoinGroup(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_faceJoinGroup, ap::FaceJoinGroupBean>(
      this, logic_cmd_faceJoinGroup, data, len, sync, fillJoin);
}

bool logicMgr::notify_exitFaceJoinGroup(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_exitFaceJoinGroup, ap::ExitFaceJoinGroupBean>(
      this, logic_cmd_exitFaceJoinGroup, data, len, sync, fillExit);
}

bool logicMgr::notify_createFaceGroupSuccess(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_createFaceGroupSuccess, ap::CreateFaceGroupSuccessBean>(
      this, logic_cmd_createFaceGroupSuccess, data, len, sync, fillCreated);
}

bool logicMgr::notify_faceAddBuddy(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_faceJoinGroup, ap::FaceJoinGroupBean>(this, logic_cmd_faceAddBuddy,
                                                                  data, len, sync, fillJoin);
}

bool logicMgr::notify_exitFaceAddBuddy(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_exitFaceJoinGroup, ap::ExitFaceJoinGroupBean>(
      this, logic_cmd_exitFaceAddBuddy, data, len, sync, fillExit);
}

bool logicMgr::notify_faceAddBuddyConfirmp(void* data, unsigned int len, bool sync) {
  return sendRoomEvent<resp_createFaceGroupSuccess, ap::CreateFaceGroupSuccessBean>(
      this, logic_cmd_faceAddBuddyConfirm, data, len, sync, fillCreated);
}

// ---- 181, 184: transfer events
// ---------------------------------------------------------------------

bool logicMgr::notify_p2pUserStatusChg(void* data, unsigned int len, bool sync) {
  // The network side makes no record for this type: nothing to report then.
  auto* rec = notifyRecord<st_netp2pUserStatusChg>(data, len);
  if (rec == nullptr) return false;
  auto* event = takeEvent<resp_P2pUserStatusChg>(this, logic_cmd_P2pUserStatusChg);
  if (event == nullptr) return false;
  event->userID = rec->userID;
  event->device = rec->device;
  event->status = rec->status;
  return sendResponse(logic_cmd_P2pUserStatusChg, event, sync);
}

bool logicMgr::notify_p2pError(void* data, unsigned int len, bool) {
  auto* rec = notifyRecord<st_p2pError>(data, len);
  if (rec == nullptr) return false;
  return sendError(rec->bDown ? logic_cmd_recvFiles : logic_cmd_sendFiles, rec->localID, false,
                   rec->errCode);
}

}  // namespace imsdk
