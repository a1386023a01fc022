// cacheMgr: the host pushes of the own record (14), the buddies (6), the
// groups (32) and the recent contacts (30). Records are built under the
// cache's lock and posted to the "reponse" channel after it is released,
// so no host callback ever runs under a cache lock.
#include "cacheMgr/cacheMgr.h"

#include <utility>

#include "aphead_types.h"
#include "cmd/cmdTable.h"
#include "cmd/groupWord.h"
#include "cmd/recGroup.h"
#include "cmd/recProfile.h"
#include "common/safeName.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/errCode.h"
#include "core/hostCall.h"
#include "core/innerMsg.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUser/dbStranger.h"

namespace imsdk {

namespace {

// The local file name of an image address; the whole text when it has no
// file name part and is itself a safe name, else its digest. Never a path.
std::string fileNameOr(const std::string& url) {
  // An empty address returns before either helper runs, so a record without an image keeps an
  // empty name.
  if (url.empty()) return url;
  std::string name = tools::getNameByUrl(url);
  return name.empty() ? safeName::orDigest(url, url) : name;
}

// Status bits of st_reContact.
const int8 kMale = 1;
const int8 kFemale = 2;
const int8 kGroup = 8;

// A sex other than 1 or 2 gives 0, and OR-ing that into a status changes nothing.
int8 sexBits(int32 sex) { return sex == 1 ? kMale : (sex == 2 ? kFemale : 0); }

}  // namespace

// Copies only what the stored entry holds. The name, avatar and unread count come from
// buildRecontact, which ORs its bits into the status copied here.
void contact_n2w(const st_dbReContactBean& inner, st_reContact& outter) {
  outter.targetID = inner.targetID;
  outter.lastMsgid = inner.lastMsgid;
  outter.time = inner.time;
  outter.type = inner.type;
  outter.status = inner.status;
  outter.whereFrom = inner.whereFrom;
  outter.msgType = static_cast<int16>(inner.msgType);
  outter.activeType = inner.activeType;
  outter.lastMsg = inner.lastMsg;
  outter.msgProp = inner.msgProp;
}

// The icon is copied as the full address. Callers that report to the host cut it to a file name
// afterwards, since the image check still needs the address.
void group_2tiny(const st_dbGroupBean& group, st_tinyGroupBean& tiny) {
  tiny._set_memberNums(group.memberNum);
  tiny._set_level(group.level);
  tiny._set_groupID(group.groupID);
  tiny._set_createrID(group.createrID);
  tiny._set_createTime(group.createTime);
  tiny._set_relatedGroupID(group.relatedGroupID);
  tiny._set_relatedEnt(group.relatedEnterpriseID);
  tiny._set_name(group.groupName);
  tiny._set_pinyin(group.pingyin);
  tiny._set_icon(group.groupIcon);
}

// Merges a partial update: a field not marked in __isset leaves the row's value alone. The group
// icon is not merged here; groupInfo_2notify learns of a new one through its newIcon argument.
void groupInfo_2row(const com::yox::im::service::GroupInfo& info, st_dbGroupBean& row) {
  const auto& has = info.__isset;
  if (has.groupBrief) row.brief = info.groupBrief;
  if (has.groupType) row.groupType = info.groupType;
  if (has.groupBulletin) row.groupBulletin = info.groupBulletin;
  if (has.extendProperties) row.extends = info.extendProperties;
  if (has.groupMemberNum) row.memberNum = static_cast<int16>(info.groupMemberNum);
  // The level is a packed word. The new level is first combined with the bits kept from the old
  // word, then the content mode is put into that result, so a mode sent in the same message has
  // the last word.
  if (has.groupLevel) row.level = groupWord::withKeptBits(info.groupLevel, row.level);
  if (has.groupMessageContentMode)
    row.level =
        groupWord::put(row.level, groupWord::kGroupContentMode, info.groupMessageContentMode);
  if (has.groupID) row.groupID = info.groupID;
  if (has.createUser) row.createrID = info.createUser;
  if (has.createTime) row.createTime = info.createTime;
  if (has.relatedGroupID) row.relatedGroupID = info.relatedGroupID;
  if (has.relatedEnterpriseID) row.relatedEnterpriseID = info.relatedEnterpriseID;
  // The pinyin is derived from the name, so both change together; groupInfo_2notify flags both
  // from groupName for the same reason.
  if (has.groupName) {
    row.groupName = info.groupName;
    row.pingyin = tools::getPinYin(info.groupName.c_str());
  }
  if (has.groupBackgroundURL) row.chatImage = info.groupBackgroundURL;
}

// Most values come from the row and the isSet flags from the message, so groupInfo_2row must
// already have merged this message into the row. Otherwise a flag would announce a change while
// the value beside it was still the old one.
void groupInfo_2notify(const com::yox::im::service::GroupInfo& info, const st_dbGroupBean& row,
                       bool newIcon, st_groupBean& g) {
  const auto& has = info.__isset;
  g.isActive = info.groupActive;
  g.isSet_isActive = has.groupActive;
  g.isSearch = info.groupSearch;
  g.isSet_isSearch = has.groupSearch;
  g.brief = row.brief;
  g.isSet_brief = has.groupBrief;
  g.groupType = row.groupType;
  g.isSet_groupType = has.groupType;
  g.bulletin = row.groupBulletin;
  g.isSet_bulletin = has.groupBulletin;
  g.extend = row.extends;
  g.isSet_extend = has.extendProperties;
  // Taken from the message, because the row holds the mode only as bits inside its level word.
  g.groupMessageContentMode = info.groupMessageContentMode;
  g.isSet_groupMessageContentMode = has.groupMessageContentMode;
  g.chatImage = tools::getNameByUrl(row.chatImage);
  g.isSet_chatImage = has.groupBackgroundURL;
  st_tinyGroupBean& t = g.info;
  // This copy comes first, so that the lines below decide the icon and the isSet flags: only what
  // this message carried is to be marked as changed.
  group_2tiny(row, t);
  t.icon = tools::getNameByUrl(row.groupIcon);
  t.isSet_icon = newIcon;
  t.isSet_memberNums = has.groupMemberNum;
  t.isSet_level = has.groupLevel;
  t.isSet_groupID = has.groupID;
  t.isSet_createrID = has.createUser;
  t.isSet_createTime = has.createTime;
  t.isSet_relatedGroupID = has.relatedGroupID;
  t.isSet_relatedEnt = has.relatedEnterpriseID;
  t.isSet_name = has.groupName;
  t.isSet_pinyin = has.groupName;
  g.isSet_info = true;
}

void buddy_2tiny(const st_buddyBean& buddy, st_tinyBuddyBean& tiny) {
  tiny.userid = buddy.info.userid;
  tiny._set_sex(static_cast<int8>(buddy.info.sex));
  tiny._set_name(buddy.info.name);
  tiny._set_sign(buddy.info.sign);
  tiny._set_avatar(tools::getNameByUrl(buddy.info.avatar));
  tiny._set_remark(buddy.remark);
  tiny._set_flag(buddy.isstar);
  // The pinyin of the remark wins over that of the buddy's own name. With remarkPy "zhang" and
  // info.pinyin "li" the host gets "zhang"; with remarkPy empty it gets "li".
  tiny._set_pinyin(!buddy.remarkPy.empty() ? buddy.remarkPy : buddy.info.pinyin);
}

// Takes over rec in both outcomes: a queued record belongs to the channel, a refused one is freed
// here. Callers must not touch rec after this call.
bool cacheMgr::post(unsigned short cmd, _sdkrespcmd_base* rec, hostReach to) {
  innerMsg msg;
  msg.pData = rec;
  msg.len = rec->getSize();
  // Only the record of the caller's own list answers the command this
  // thread runs; a push answers no call.
  uint64_t call = 0;
  if (to == to_caller) hostCall::take(cmd, call);
  msg.call = call;
  IdispatchMgr* d = m_client->getDispatchMgr();
  int ok =
      d == nullptr ? 0 : d->sendtoReponse(static_cast<short>(cmd), &msg, msg.size(), false, 0);
  // A missing dispatcher counts as a refusal, so the record is freed on that path too.
  if (ok == 0) m_client->freeCmdata(cmd, rec, false);
  return ok != 0;
}

// Returns false when there is no own id yet or no record can be taken. True means that a record
// was handed to post, whose own result is not passed on.
bool cacheMgr::sendMySelftoUI(hostReach to) {
  st_userBean me = getMyself();
  if (me.info.userid <= 0) return false;
  resp_getMyself* rec =
      static_cast<resp_getMyself*>(m_client->getCmdData(logic_cmd_getMyself, false));
  if (rec == nullptr) return false;
  rec->setResult(err_ok);
  // The image checks need the full addresses, so they run before the two avatars are cut to file
  // names. The cut changes only the local copy, not the cached record.
  if (m_imgCheck != nullptr) {
    m_imgCheck->checkBuddyHI_small(me.info.userid, me.info.avatar);
    m_imgCheck->checkBuddyHI_small(me.info.userid, me.info.srcAvatar);
  }
  me.info.avatar = tools::getNameByUrl(me.info.avatar);
  me.info.srcAvatar = tools::getNameByUrl(me.info.srcAvatar);
  rec->user = me;
  post(logic_cmd_getMyself, rec, to);
  return true;
}

bool cacheMgr::sendBuddyToUI(hostReach to) {
  resp_buddyList* rec = nullptr;
  {
    CLockHelper guard(&m_buddyLocker, true);
    rec = buildBuddyList(buddy_whole, m_buddys);
  }
  // Null means an empty buddy list or no record to be had; nothing is posted in either case.
  if (rec == nullptr) return false;
  post(logic_cmd_buddylist, rec, to);
  return true;
}

// Works on the caller's own list and does not take m_buddyLocker. An empty list posts nothing.
void cacheMgr::sendBuddyToUI(int flag, std::vector<st_buddyBean>& buddies, hostReach to) {
  resp_buddyList* rec = buildBuddyList(flag, buddies);
  if (rec != nullptr) post(logic_cmd_buddylist, rec, to);
}

namespace {

const st_buddyBean& buddyOf(const st_buddyBean& b) { return b; }

}  // namespace

// Takes no lock itself, so a caller passing the shared m_buddys must hold m_buddyLocker
// throughout. Returns null for an empty container, otherwise a record that the caller must post or
// free.
template <class C>
resp_buddyList* cacheMgr::buildBuddyList(int flag, const C& buddies) {
  if (buddies.empty()) return nullptr;
  resp_buddyList* rec =
      static_cast<resp_buddyList*>(m_client->getCmdData(logic_cmd_buddylist, false));
  if (rec == nullptr) return nullptr;
  rec->flag = flag;
  rec->tub.reserve(rec->tub.size() + buddies.size());
  for (const auto& e : buddies) {
    const st_buddyBean& b = buddyOf(e);
    st_tinyBuddyBean tiny;
    buddy_2tiny(b, tiny);
    std::string srvName;
    fillSrvName(b.info.userid, srvName);
    // The flag is set only for a name that was found, so the host can tell a missing name from an
    // empty one.
    if (!srvName.empty()) {
      tiny.srvName = srvName;
      tiny.isSet_srvName = true;
    }
    // A removed buddy needs no image any more. The check gets the address from b, as tiny already
    // holds just the file name.
    if (flag != buddy_removed && m_imgCheck != nullptr) {
      m_imgCheck->checkBuddyHI_small(b.info.userid, b.info.avatar);
    }
    rec->tub.push_back(std::move(tiny));
  }
  return rec;
}

// applyBuddys builds its events before it moves the rows into the map.
template resp_buddyList* cacheMgr::buildBuddyList(int flag, const std::vector<st_buddyBean>&);

// Unlike the buddy list, an empty group list is still posted, as a successful answer with no rows.
void cacheMgr::sendGroupListtoUI(hostReach to) {
  resp_getGroupList* rec =
      static_cast<resp_getGroupList*>(m_client->getCmdData(logic_cmd_getGroups, false));
  if (rec == nullptr) return;
  {
    CLockHelper guard(&m_groupLocker, true);
    for (const st_dbGroupBean& g : m_vtGroup) {
      st_tinyGroupBean tiny;
      group_2tiny(g, tiny);
      // The check must see the full address, so it comes before the icon is cut to its file name.
      if (m_imgCheck != nullptr) m_imgCheck->checkGroupHI_small(g.groupID, tiny.icon);
      tiny.icon = tools::getNameByUrl(tiny.icon);
      std::string srvName;
      fillSrvName(g.groupID, srvName);
      if (!srvName.empty()) tiny._set_srvName(srvName);
      rec->groups.push_back(tiny);
    }
  }
  rec->setResult(err_ok);
  post(logic_cmd_getGroups, rec, to);
}

// Fills what the host shows for rc.targetID: a group or buddy from the cache, else a stranger from
// the files, then the unread count. Returns false if none of the three matched; name and avatar
// then stay as they came in.
bool cacheMgr::buildRecontact(st_reContact& rc) {
  bool found = false;
  bool group = tools::isGroup(rc.targetID);
  if (group) {
    st_dbGroupBean g = getGroup(rc.targetID);
    rc.avatar = fileNameOr(g.groupIcon);
    rc.nickName = g.groupName;
    rc.status |= kGroup;
    rc.type = 2;
    found = true;
  }
  bool buddy = false;
  if (!group) {
    st_buddyBean b = getBuddy(rc.targetID);
    // A page of -1 marks the result of a lookup that found no buddy.
    buddy = b.page != -1;
    if (buddy) {
      rc.avatar = fileNameOr(b.info.avatar);
      rc.nickName = b.info.name;
      rc.status |= sexBits(b.info.sex);
      rc.type = 1;
      found = true;
    }
  }
  const int64 myID = getMyselfID();
  // What the files hold of the conversation, read in one task: a stranger's
  // record, the marks, and the unread messages between them.
  st_dbStranger st;
  bool stranger = false;
  st_dbMsgHelper marks{0, 0, 0, 0};
  bool marked = false;
  // Stays -1 unless the count is really read, which keeps a failed query apart from a count of 0.
  int32 unread = -1;
  // The task writes to locals by reference and they are read right below, so this relies on
  // onStores returning only once the task has finished.
  onStores([&] {
    int64 id = rc.targetID;
    if (!group && !buddy) {
      DataStore* s = store(eStranger);
      // A successful request is not enough: the row must also carry the id that was asked for.
      stranger = s != nullptr && s->request(eGetData, &st, &id) && st.userID == id;
    }
    marked = dbMsghelper(getDbUtils()).get(id, marks);
    // Messages are counted only if the read mark lies behind the highest mark that can be set.
    // With marks 100 and 105 the range is {myID, 100, 105}; with 105 and 105 no query runs. The
    // conversation with oneself is never counted.
    if (marked && marks.maxReadedID < marks.maxCansetReaded && id != myID) {
      int32 count = 0;
      std::vector<int64> range = {myID, marks.maxReadedID, marks.maxCansetReaded};
      DataStore* s = store(eMessage, id);
      if (s != nullptr && s->request(eGetMsgCount, &count, &range)) unread = count;
    }
    return true;
  });
  if (stranger) {
    rc.avatar = fileNameOr(st.portraitURL);
    rc.nickName = st.name;
    rc.status |= sexBits(st.sex);
    rc.type = 1;
    found = true;
  }
  rc.unreadCnt = 0;
#ifndef IM_LEGACY  // the older core's entry carries no mention mark
  rc.lastAtMsgID = marked && group ? marks.lastAtMsgID : 0;
#endif
  if (marked && marks.maxReadedID < marks.maxCansetReaded && rc.targetID != myID) {
    log(enlog_trace, "chat", "本地未读 %s, %lld, %lld",
        tools::UTF8ToGB(rc.nickName.c_str()).c_str(),
        static_cast<long long>(marks.maxReadedID),
        static_cast<long long>(marks.maxCansetReaded));
    // After a failed query unread is still -1, and the host gets the 0 set above.
    if (unread >= 0) rc.unreadCnt = static_cast<int16>(unread);
  }
  return found;
}

// The entry is copied first because buildRecontact looks up rc.targetID and adds to the copied
// status. Its result is ignored, so an entry without a known name is still shown.
st_reContact cacheMgr::viewOf(const st_dbReContactBean& entry) {
  st_reContact rc;
  contact_n2w(entry, rc);
  buildRecontact(rc);
  return rc;
}

// Pushes a single entry, flagged contact_one. The record belongs to toCallback from there on, even
// when this returns false.
bool cacheMgr::sendContactoUI(st_dbReContactBean& entry) {
  st_reContact rc = viewOf(entry);
  resp_reContactList* rec =
      static_cast<resp_reContactList*>(m_client->getCmdData(logic_cmd_reContactList, false));
  if (rec == nullptr) return false;
  rec->flag = contact_one;
  rec->_vt.push_back(rc);
  return toCallback({rec});
}

bool cacheMgr::sendContactoUI(hostReach to) {
  std::vector<st_reContact> views;
  {
    // viewOf reads groups, buddies and the stores while this lock is held, so nothing it waits for
    // may need m_contaceLocker.
    CLockHelper guard(&m_contaceLocker, true);
    views.reserve(m_vtRecontact.size());
    for (const st_dbReContactBean& e : m_vtRecontact) {
      views.push_back(viewOf(e));
      const st_reContact& rc = views.back();
      log(enlog_trace, "recontact", "userId = %lld, nickName = %s, unreaded = %d",
          static_cast<long long>(rc.targetID), tools::UTF8ToGB(rc.nickName.c_str()).c_str(),
          static_cast<int>(rc.unreadCnt));
    }
  }
  // Copies the views in the half-open range from..to into a new record; the parameter to hides the
  // outer hostReach of that name.
  auto take = [this, &views](int8 flag, size_t from, size_t to) -> resp_reContactList* {
    resp_reContactList* rec =
        static_cast<resp_reContactList*>(m_client->getCmdData(logic_cmd_reContactList, false));
    if (rec == nullptr) return nullptr;
    rec->flag = flag;
    rec->_vt.assign(views.begin() + static_cast<std::ptrdiff_t>(from),
                    views.begin() + static_cast<std::ptrdiff_t>(to));
    return rec;
  };
  const size_t page = MAX_RECONTACT_PAGE_CNT;
  // A caller waiting for its answer gets one record however long the list is; only pushes are
  // split. An empty list also goes out here, as a whole list with no entries.
  if (to == to_caller || views.size() <= page) {
    resp_reContactList* whole = take(contact_whole, 0, views.size());
    if (whole == nullptr) return false;
    return to == to_caller ? post(logic_cmd_reContactList, whole, to_caller)
                           : toCallback({whole});
  }
  std::vector<resp_reContactList*> pages;
  // With a page of 100 and 250 views, full is 2: the first page holds 0..99, the next 100..199,
  // and the last one 200..249.
  const size_t full = views.size() / page;
  for (size_t i = 0; i < full; i++) {
    // A page for which no record can be taken is left out.
    if (auto* rec =
            take(i == 0 ? contact_firstPage : contact_nextPage, i * page, (i + 1) * page))
      pages.push_back(rec);
  }
  // The last page is sent even when it is empty, since its flag ends the list: 200 views at 100 a
  // page give two full pages and an empty last one.
  resp_reContactList* last = take(contact_lastPage, full * page, views.size());
  if (last != nullptr) pages.push_back(last);
  toCallback(pages);
  return last != nullptr;
}

// Takes over all the records: each is either queued or freed here. Returns true only if every one
// was queued, which also holds for an empty list.
bool cacheMgr::toCallback(const std::vector<resp_reContactList*>& recs) {
  const unsigned short cmd = logic_cmd_reContactList;
  IdispatchMgr* d = m_client->getDispatchMgr();
  // Sized once and never grown, so each message stays at the same address between the staging and
  // the offer.
  std::vector<innerMsg> msgs(recs.size());
  for (size_t i = 0; i < recs.size(); i++) {
    msgs[i].pData = recs[i];
    msgs[i].len = recs[i]->getSize();
    // The host's callback takes them (they answer no request): a
    // synchronous caller of 30 waits for a list of its own.
    if (d != nullptr) d->reponseStage(static_cast<short>(cmd), &msgs[i], msgs[i].size());
  }
  // Starts as all false, so without a dispatcher the loop at the end frees every record.
  std::vector<bool> posted(recs.size(), false);
  if (d != nullptr) {
    // One lock spans the whole batch, so that the pages of two lists pushed at once cannot mix in
    // the channel. Staging is done before it and freeing after it, which keeps the locked part
    // short.
    CLockHelper guard(&m_contactPostLocker, true);
    for (size_t i = 0; i < msgs.size(); i++)
      posted[i] = d->offerReponse(static_cast<short>(cmd), &msgs[i], msgs[i].size()) != 0;
  }
  bool all = true;
  for (size_t i = 0; i < recs.size(); i++) {
    if (posted[i]) continue;
    m_client->freeCmdata(cmd, recs[i], false);
    all = false;
  }
  return all;
}

}  // namespace imsdk
