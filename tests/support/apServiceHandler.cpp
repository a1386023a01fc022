// apServiceHandler: the session calls of APService answered from the local
// server's state.
#include "support/apServiceHandler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace imtest {
namespace {

using namespace com::yox::im::ap;
namespace svc = com::yox::im::service;

// The [first, last) slice of page (from 1) of a list cut into pageSize pages.
std::pair<size_t, size_t> pageSlice(size_t entries, int page, int pageSize) {
  // Pages count from 1. With 120 entries and a page size of 50, page 3 gives first = min(120, 100)
  // = 100 and last = min(120, 150) = 120; page 4 gives {120, 120}, an empty slice and not an
  // error. A page below 1 is refused up front because the cast to size_t would turn a negative
  // page - 1 into a huge number.
  if (page < 1) return {0, 0};
  const size_t first = std::min(entries, static_cast<size_t>(page - 1) * pageSize);
  return {first, std::min(entries, first + pageSize)};
}

// The stamp of page (from 1) sits at index page - 1; a page outside the list yields 0, so a reply
// for a page past the end still carries a stamp value.
int64_t pageStamp(const std::vector<int64_t>& stamps, int page) {
  return page >= 1 && static_cast<size_t>(page) <= stamps.size() ? stamps[page - 1] : 0;
}

// The member count is taken from the member list on each call, so it can't drift from the group's
// real membership. The __set_ calls matter for optional fields: they also raise the __isset flag,
// without which such a field isn't sent.
svc::TinyGroupInfo tinyGroup(const serviceData::group& g) {
  svc::TinyGroupInfo t;
  t.__set_groupID(g.groupID);
  t.__set_groupName(g.name);
  t.__set_groupMemberNum(static_cast<int32_t>(g.members.size()));
  t.__set_createUser(g.owner);
  t.__set_createTime(g.createTime);
  t.__set_groupLevel(0);
  t.__set_groupSearch(1);
  t.__set_groupMessageContentMode(0);
  return t;
}

// The same settings go out for every group; groupList appends one of these per group it lists.
svc::ShieldGroupMessageSet defaultShield() {
  svc::ShieldGroupMessageSet s;
  s.__set_pcMsgSet(0);
  s.__set_phoneMsgSet(0);
  s.__set_htmlMsgSet(0);
  s.__set_receiveTimePeriod("");
  s.__set_groupMessageContentMode(0);
  s.__set_vsign(0);
  return s;
}

// Up to |size| messages after messageID (size < 0, oldest first), or up to
// size messages before messageID (size > 0; messageID 0: the newest), as
// one page. messageIDOfLate names where the next page continues: the last
// message of a forward page, the first of a backward page; 0 when the page
// reaches the end.
svc::Messages messagePage(const std::vector<serviceData::message>& msgs, int64_t messageID,
                          int size) {
  // Both searches are binary, so msgs must be in ascending messageID order. Take ids 10, 20, 30,
  // 40. Forward with messageID 20 and size -1 gives {30} and messageIDOfLate 30; asking again from
  // 30 gives {40} and leaves it 0. Backward with messageID 40 and size 2 gives {20, 30} and
  // messageIDOfLate 20; asking again from 20 gives {10} and 0. A size of 0 takes neither branch
  // and returns an empty page.
  svc::Messages page;
  const auto byID = [](const serviceData::message& m, int64_t id) { return m.messageID < id; };
  if (size < 0) {
    // Searching for messageID + 1 leaves out the message the caller already has; searching for
    // messageID itself would repeat it at the start of each following page.
    auto from = std::lower_bound(msgs.begin(), msgs.end(), messageID + 1, byID);
    // The count is capped by what is left after from, so to can't pass the end even when the
    // requested size is larger than the rest.
    auto to = from + std::min<long>(-static_cast<long>(size), msgs.end() - from);
    page.messageList.assign(from, to);
    if (to != msgs.end() && to != from) page.messageIDOfLate = (to - 1)->messageID;
  } else if (size > 0) {
    auto to = messageID == 0 ? msgs.end()
                             : std::lower_bound(msgs.begin(), msgs.end(), messageID, byID);
    // Capped by the number of messages before to, so from can't fall before the beginning. The
    // page is cut from its newer end but still listed oldest first.
    auto from = to - std::min<long>(size, to - msgs.begin());
    page.messageList.assign(from, to);
    if (from != msgs.begin() && from != to) page.messageIDOfLate = from->messageID;
  }
  return page;
}

}  // namespace

apServiceHandler::apServiceHandler(serviceState& state, pushHub& hub, int sessionTimeoutSec)
    : m_state(state), m_hub(hub), m_sessionTimeoutSec(sessionTimeoutSec) {}

// Common frame of the calls that need a session: it finds the account by session id and ticket and
// runs body within the same m_state.with call, so the account that was checked is the one body
// works on. With no such session, r.code becomes kSessionLost and body isn't run. The references
// given to body belong to the state; what is needed after the call has to be copied out, as
// sendMessage does.
template <class Result, class Body>
void apServiceHandler::asUser(Result& r, const SessionTicket& st, Body&& body) {
  m_state.with([&](serviceData& d) {
    serviceData::account* me = d.accountOfSession(st.sessionID, st.ticket);
    if (me == nullptr) {
      r.code = kSessionLost;
      return;
    }
    // Set before body runs, so that body can replace it with an error such as kNoSuchTarget; set
    // afterwards, it would wipe that error out.
    r.code = 0;
    body(d, *me);
  });
}

// Handles two kinds of login. A userType of -1 is a relogin, where pwd has to equal the account's
// lastTicket; any other login compares pwd with pwdHash. The state is changed first, and the hub
// is then brought in line using the ids collected in replaced and opened.
void apServiceHandler::login_im(LoginResult& r, const LoginParam& p) {
  std::vector<int64_t> replaced;
  int64_t opened = 0;
  m_state.with([&](serviceData& d) {
    serviceData::account* a = d.findLogin(p.user);
    const bool relogin = p.userType == -1;
    // An unknown account and a wrong password get the same reply. The empty check comes before the
    // comparison because an empty pwd would otherwise match an empty lastTicket.
    if (a == nullptr || p.pwd.empty() || p.pwd != (relogin ? a->lastTicket : a->pwdHash)) {
      r.code = kBadCredentials;
      r.__set_what("wrong account or password");
      return;
    }
    // Only a relogin closes sessions, those closeSessions finds for the ticket presented; an
    // ordinary login leaves replaced empty and so closes nothing in the hub either.
    if (relogin) replaced = d.closeSessions(a->userID, p.pwd);
    const serviceData::session& s = d.openSession(a->userID);
    r.code = 0;
    r.__set_sessionTimeout(m_sessionTimeoutSec);
    r.__set_sessionID(s.sessionID);
    r.__set_userID(a->userID);
    r.__set_serverTime(serviceData::nowMs());
    r.__set_privateKey(s.privateKey);
    r.__set_ticket(s.ticket);
    r.__set_area("");
    // Copied out because s refers into the state. It stays 0 when the login is refused, which is
    // how the code below knows there is no session to open.
    opened = s.sessionID;
  });
  // Runs after the state call has returned, with the replaced sessions closed before the new one
  // is opened.
  for (int64_t id : replaced) m_hub.close(id);
  if (opened != 0) m_hub.open(opened);
}

void apServiceHandler::logout(CommonDataResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData& d, serviceData::account&) { d.closeSession(st.sessionID); });
  // The code is 0 only when the session id and ticket matched, so a logout with a wrong ticket
  // can't close another client's hub session.
  if (r.code == 0) m_hub.close(st.sessionID);
}

// Gathers the stamps that the single calls also return with their data: reqVerifyboxID, for
// example, is the same reqBoxStamp that getBuddyReqVerifyBox sends. A change to a stamp's source
// here has to be made there as well, or the two replies disagree.
void apServiceHandler::getAllTimeStamp(Timestamp& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    r.myselfID = me.profileStamp;
    r.reqVerifyboxID = me.reqBoxStamp;
    r.respVerifyboxID = me.respBoxStamp;
    r.groupListID = me.groupListStamp;
    // Invites and requests share one stamp, since both kinds are kept in the one groupRequests
    // list that getGroupRequestForUserID filters.
    r.groupInviteID = me.groupRequestStamp;
    r.groupRequestID = me.groupRequestStamp;
    r.groupResponID = me.groupResponseStamp;
    // Named contacts have no stored page stamps, so every page gets 1: three pages give {1, 1, 1}.
    // That matches the timestamp of 1 that getBuddy sends for such a page.
    r.buddysID = me.namedContacts.pages > 0 ? std::vector<int64_t>(me.namedContacts.pages, 1)
                                            : me.buddyPageStamps;
    r.__set_serverTS(std::to_string(serviceData::nowMs()));
    for (const auto& ent : me.enterpriseStamps) {
      com::yox::im::ap::EnterpriseTimestamp stamp;
      stamp.orgsTimestamp = ent.second;
      r.enterprisesTs[ent.first] = stamp;
      // The map is filled in place and not through a setter, so its flag is raised by hand, and
      // only if there is at least one enterprise.
      r.__isset.enterprisesTs = true;
    }
  });
}

void apServiceHandler::getMyself(GetMyselfResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    svc::UserBean ub;
    ub.__set_userID(me.userID);
    ub.__set_name(me.name);
    ub.__set_accountName(me.login);
    ub.__set_status(0);
    r.__set_timestamp(me.profileStamp);
    r.__set_ub(ub);
  });
}

void apServiceHandler::getClientKey(CommonDataResult& r, const SessionTicket& st) {
  asUser(r, st,
         [&](serviceData&, serviceData::account& me) { r.__set_value_str(me.clientKey); });
}

// Serves contacts from one of two sources. An account with named contacts gets pages from
// namedContacts, and its contacts list isn't looked at; any other account gets a slice of
// contacts, each resolved to its account.
void apServiceHandler::getBuddy(GetBuddyResult& r, const SessionTicket& st, int16_t page) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    if (me.namedContacts.pages > 0) {
      r.__set_timestamp(1);
      // A page built ahead is moved into the reply, once; any other is
      // built now.
      std::vector<svc::TinyUserBean>& ahead = me.namedContacts.firstPage;
      if (page == 1 && !ahead.empty()) {
        r.tub = std::move(ahead);
        // A moved-from vector is valid but its content is unspecified. Clearing it makes the
        // empty() test above reliable, so a second request for page 1 is built by namedPage.
        ahead.clear();
      } else {
        r.tub = serviceData::namedPage(me.namedContacts, page);
      }
      // tub was assigned directly in both branches, so the flag a setter would raise is raised
      // here.
      r.__isset.tub = true;
      return;
    }
    const auto [first, last] =
        pageSlice(me.contacts.size(), page, serviceData::kBuddyPageSize);
    std::vector<svc::TinyUserBean> tub;
    tub.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
      const serviceData::account* c = d.findAccount(me.contacts[i]);
      svc::TinyUserBean b;
      b.userID = me.contacts[i];
      b.__set_name(c->name);
      b.__set_accountName(c->login);
      b.__set_page(page);
      tub.push_back(std::move(b));
    }
    // For a page past the last one the slice is empty, and the reply is a success with no
    // contacts.
    r.__set_timestamp(pageStamp(me.buddyPageStamps, page));
    r.__set_tub(std::move(tub));
  });
}

void apServiceHandler::getUser(GetUserResult& r, const SessionTicket& st, int64_t userID) {
  asUser(r, st, [&](serviceData& d, serviceData::account&) {
    if (const serviceData::account* a = d.findAccount(userID)) {
      r.__set_ub(serviceData::smallUser(*a));
    } else {
      // An unknown id is reported through the code alone, and ub stays unset.
      r.code = kNoSuchTarget;
    }
  });
}

// Builds the list reply for both getGroups and getAllOutterGroups. An id with no group behind it
// is skipped in groups and shields alike, so entry i of one always belongs to entry i of the
// other.
GetGroupResult apServiceHandler::groupList(serviceData& d, const std::vector<int64_t>& ids,
                                           int64_t stamp) {
  GetGroupResult list;
  std::vector<svc::TinyGroupInfo> groups;
  std::vector<svc::ShieldGroupMessageSet> shields;
  for (int64_t id : ids) {
    if (const serviceData::group* g = d.findGroup(id)) {
      groups.push_back(tinyGroup(*g));
      shields.push_back(defaultShield());
    }
  }
  list.__set_listTimestamp(stamp);
  list.__set_groups(std::move(groups));
  list.__set_shieldList(std::move(shields));
  return list;
}

void apServiceHandler::getGroups(GetGroupResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // This replaces the whole result, including the code asUser has set, so the code sent is the
    // one a new GetGroupResult starts with.
    r = groupList(d, me.groups, me.groupListStamp);
  });
}

void apServiceHandler::getGroupInfo(GroupInfoResult& r, const SessionTicket& st,
                                    int64_t groupID) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // Membership is tested before the lookup, so someone outside the group gets the same
    // kNoSuchTarget as for a group that doesn't exist. getGroupPages and getGroupMembers use the
    // same test.
    const serviceData::group* g =
        d.isMember(groupID, me.userID) ? d.findGroup(groupID) : nullptr;
    if (g == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    r.__set_listTimestamp(g->stamp);
    r.__set_group(serviceData::groupInfo(*g));
  });
}

void apServiceHandler::getGroupPages(CommonListResult& r, const SessionTicket& st,
                                     int64_t groupID) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::group* g =
        d.isMember(groupID, me.userID) ? d.findGroup(groupID) : nullptr;
    if (g == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    // Entry i is the stamp of page i + 1, the value getGroupMembers returns as that page's
    // pageTimestamp.
    r.__set_list_i64(g->memberPageStamps);
  });
}

void apServiceHandler::getGroupMembers(GroupMembersResult& r, const SessionTicket& st,
                                       int64_t groupID, int16_t page) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::group* g =
        d.isMember(groupID, me.userID) ? d.findGroup(groupID) : nullptr;
    if (g == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    // members and users are filled in step from the same slice, so entry i of both describes the
    // same account. userType is 1 for the group's owner and 0 for the others.
    const auto [first, last] =
        pageSlice(g->members.size(), page, serviceData::kMemberPageSize);
    std::vector<svc::TinyGroupMemberInfo> members;
    std::vector<svc::SmallUserBean> users;
    for (size_t i = first; i < last; ++i) {
      const serviceData::account* a = d.findAccount(g->members[i]);
      svc::TinyGroupMemberInfo m;
      m.__set_userID(a->userID);
      m.__set_userName("");
      m.__set_userType(a->userID == g->owner ? 1 : 0);
      members.push_back(std::move(m));
      users.push_back(serviceData::smallUser(*a));
    }
    r.__set_pageTimestamp(pageStamp(g->memberPageStamps, page));
    r.__set_members(std::move(members));
    r.__set_users(std::move(users));
  });
}

void apServiceHandler::getAllOutterGroups(InterWorkingGetGroupResult& r,
                                          const SessionTicket& st) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // Outer groups come from their own id list but carry the same groupListStamp as the ordinary
    // groups.
    r.__set_oneGroup(groupList(d, me.outerGroups, me.groupListStamp));
  });
}

void apServiceHandler::getAllOutterGroupsTimestamps(InterWorkingGroupTimestamps& r,
                                                    const SessionTicket& st) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    std::map<int64_t, int64_t> stamps;
    for (int64_t id : me.outerGroups) {
      // Ids that no longer lead to a group are left out of the map, just as groupList leaves them
      // out of the list.
      if (const serviceData::group* g = d.findGroup(id)) stamps[id] = g->stamp;
    }
    r.__set_groupTimestamps(std::move(stamps));
  });
}

// The id list in the last parameter is ignored: the reply holds a cursor for each target
// conversationTargets names for the user.
void apServiceHandler::getAllMessageCursors2(AllMessageCursorResult& r,
                                             const SessionTicket& st,
                                             const std::vector<int64_t>&) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    std::vector<svc::MessageStorageCursor> cursors;
    for (int64_t target : d.conversationTargets(me.userID)) {
      svc::MessageStorageCursor c;
      c.userID = me.userID;
      c.targetID = target;
      // Looked up with find because operator[] would add a read mark for a conversation the user
      // has never marked; a missing mark counts as 0.
      auto mark = me.readMarks.find(target);
      c.maxReadID = mark == me.readMarks.end() ? 0 : mark->second;
      // Messages are kept in ascending id order, so the last one has the highest id.
      c.maxUnreadID = d.conversation(me.userID, target)->back().messageID;
      cursors.push_back(c);
    }
    r.__set_cursors(std::move(cursors));
  });
}

void apServiceHandler::getMessages(MessageStorageResult& r, const SessionTicket& st,
                                   int64_t targetID, int64_t messageID, int16_t size) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // A group target requires membership, while a user target only has to exist; the two needn't
    // be contacts.
    if (d.isGroupID(targetID) ? !d.isMember(targetID, me.userID)
                              : d.findAccount(targetID) == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    const auto* msgs = d.conversation(me.userID, targetID);
    // A valid target with no conversation yet is answered with an empty page and code 0, not with
    // an error.
    svc::Messages page =
        msgs == nullptr ? svc::Messages() : messagePage(*msgs, messageID, size);
    auto mark = me.readMarks.find(targetID);
    page.maxReadID = mark == me.readMarks.end() ? 0 : mark->second;
    r.__set_msgs(std::move(page));
  });
}

// Works in two steps: within the state call the message is stored and the sessions to notify are
// collected, then the notifications are queued in the hub. If the session is lost or the target
// refused, receivers stays empty and nothing is queued.
void apServiceHandler::sendMessage(SendMessageResult& r, const SessionTicket& st,
                                   const svc::MessageBean& mb) {
  std::vector<int64_t> receivers;
  serviceData::message stored;
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // A return of 0 means the message wasn't stored; what then tells a message to oneself from an
    // unknown target.
    if (d.storeMessage(me.userID, st.sessionID, mb) == 0) {
      r.code = kNoSuchTarget;
      r.__set_what(mb.targetID == me.userID ? "a message to oneself" : "no such target");
      return;
    }
    // The message just stored is the conversation's last as long as this is read in the same state
    // call. It is copied because it is used after that call ends.
    stored = d.conversation(me.userID, mb.targetID)->back();
    r.__set_messageID(stored.messageID);
    r.__set_sendTime(stored.sendTime);
    r.__set_localID(mb.localID);
    r.__set_lastMessageID(stored.lastMessageID);
    for (int64_t u : d.receiversOf(me.userID, mb.targetID)) {
      for (int64_t s : d.sessionsOf(u)) {
        // Compares sessions, not users: only the sending session is left out, so where receiversOf
        // includes the sender, the sender's other sessions are notified too.
        if (s != st.sessionID) receivers.push_back(s);
      }
    }
  });
  for (int64_t s : receivers) {
    // The message is captured by value, so a queued notification doesn't depend on this call's
    // locals. The notification id is passed in when the callback runs.
    m_hub.queue(s, "notifySendMessage", [stored](APNotifyClient& c, int64_t id) {
      c.send_notifySendMessage(id, stored);
    });
  }
}

void apServiceHandler::setMessageForRead(CommonDataResult& r, const SessionTicket& st,
                                         int64_t targetID, int64_t messageID) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    int64_t& mark = me.readMarks[targetID];
    // The mark only moves forward: at 50, a late request for 30 leaves 50 and one for 70 makes it
    // 70. A target without a mark starts from 0, the value operator[] creates.
    mark = std::max(mark, messageID);
  });
}

int64_t apServiceHandler::getNotifyMsgSize(int64_t sessionID, const std::string& ticket,
                                           int64_t notifyID) {
  // Does its own session check, since the reply is a bare number with no code field for asUser to
  // fill. A lost session is told by -1, and the hub is asked only for a live one.
  const bool live = m_state.with(
      [&](serviceData& d) { return d.accountOfSession(sessionID, ticket) != nullptr; });
  return live ? m_hub.pending(sessionID, notifyID) : -1;
}

void apServiceHandler::getBuddyReqVerifyBox(BuddyVerifyBoxResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    r.__set_timestamp(me.reqBoxStamp);
    r.__set_reqBean(me.reqBox);
  });
}

void apServiceHandler::getBuddyRespVerifyBox(BuddyVerifyBoxResult& r,
                                             const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    r.__set_timestamp(me.respBoxStamp);
    r.__set_resBean(me.respBox);
  });
}

void apServiceHandler::getGroupRequestForUserID(GroupRequestResult& r, const SessionTicket& st,
                                                int8_t reqType) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    // Only requests of the asked reqType are returned, but the stamp covers the whole list, so it
    // is the same whichever type is asked for.
    std::vector<svc::GroupRequest> kind;
    for (const auto& q : me.groupRequests) {
      if (q.reqType == reqType) kind.push_back(q);
    }
    r.__set_reqTimestamp(me.groupRequestStamp);
    r.__set_groupRequests(std::move(kind));
  });
}

void apServiceHandler::getGroupResponseForUserID(GroupResponseResult& r,
                                                 const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    r.__set_respTimestamp(me.groupResponseStamp);
    r.__set_groupResponses(me.groupResponses);
  });
}

void apServiceHandler::getServerTime(CommonDataResult& r) {
  // Needs no session, so asUser isn't involved and the code has to be set here.
  r.code = 0;
  r.__set_value_i64(serviceData::nowMs());
}

// ---- hidden accounts and black list -------------------------------------------

void apServiceHandler::getHiddenAccountNew(HiddenPWDResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    r.__set_haccounts(me.hiddenAccounts);
  });
}

void apServiceHandler::setHiddenAccountNew(HiddenPWDResult& r, const SessionTicket& st,
                                           const std::string& pwd,
                                           const std::vector<int64_t>& ids) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    // Hidden accounts are grouped by pwd, and operator[] starts a new group for a pwd not seen
    // before. Ids already there are skipped: adding {7, 9} to {5, 7} gives {5, 7, 9}.
    std::vector<int64_t>& hidden = me.hiddenAccounts[pwd];
    for (int64_t id : ids)
      if (std::find(hidden.begin(), hidden.end(), id) == hidden.end()) hidden.push_back(id);
  });
}

void apServiceHandler::deleteHiddenAccountNew(HiddenPWDResult& r, const SessionTicket& st,
                                              const std::string& pwd,
                                              const std::vector<int64_t>& ids) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    auto it = me.hiddenAccounts.find(pwd);
    // An unknown pwd leaves the code at 0; there is nothing to delete, and it isn't reported as an
    // error.
    if (it == me.hiddenAccounts.end()) return;
    std::vector<int64_t>& hidden = it->second;
    for (int64_t id : ids)
      hidden.erase(std::remove(hidden.begin(), hidden.end(), id), hidden.end());
    // Drops a group once its last id is gone, so getHiddenAccountNew doesn't list it as empty.
    // This has to come last, because hidden refers into the entry being erased.
    if (hidden.empty()) me.hiddenAccounts.erase(it);
  });
}

void apServiceHandler::batch_add_list(CommonDataResult& r, const SessionTicket& st,
                                      const SettingList& list,
                                      const std::vector<int64_t>& ids) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    // Only addType 1 touches the blacklist; any other type is answered with code 0 and changes
    // nothing. batch_remove_list treats it the same way.
    if (list.addType != 1) return;
    for (int64_t id : ids)
      if (std::find(me.blacklist.begin(), me.blacklist.end(), id) == me.blacklist.end())
        me.blacklist.push_back(id);
  });
}

void apServiceHandler::batch_remove_list(CommonDataResult& r, const SessionTicket& st,
                                         const SettingList& list,
                                         const std::vector<int64_t>& ids) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) {
    if (list.addType != 1) return;
    for (int64_t id : ids)
      me.blacklist.erase(std::remove(me.blacklist.begin(), me.blacklist.end(), id),
                         me.blacklist.end());
  });
}

void apServiceHandler::clearBlacklist(CommonDataResult& r, const SessionTicket& st) {
  asUser(r, st, [&](serviceData&, serviceData::account& me) { me.blacklist.clear(); });
}

void apServiceHandler::getBlacklist(CommonListResult& r, const SessionTicket& st) {
  asUser(r, st,
         [&](serviceData&, serviceData::account& me) { r.__set_list_i64(me.blacklist); });
}

// ---- group creation ----

void apServiceHandler::addGroup(CommonDataResult& r, const SessionTicket& st,
                                const svc::GroupInfo& groupInfo) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // Of the request only groupName is used, and the caller's id is passed along with it. The
    // reply carries what addGroup returns.
    r.__set_value_i64(d.addGroup(me.userID, groupInfo.groupName, {}));
  });
}

void apServiceHandler::groupInviteRequest(GroupInviteRequestResult& r, const SessionTicket& st,
                                          const GroupInviteRequestBean& groupRequest) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    // Any member may invite, not only the owner. The invited ids are handed to addMember at once,
    // without waiting for an answer from them.
    if (!d.isMember(groupRequest.groupID, me.userID)) {
      r.code = kNoSuchTarget;
      return;
    }
    for (int64_t id : groupRequest.inviteUsers) d.addMember(groupRequest.groupID, id);
  });
}

void apServiceHandler::activeGroup(CommonDataResult& r, const SessionTicket& st,
                                   int64_t groupID) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::group* g = d.findGroup(groupID);
    // Nothing is changed here: the call only confirms that the group exists and the caller owns
    // it, and otherwise the code 0 from asUser stands.
    if (g == nullptr || g->owner != me.userID) r.code = kNoSuchTarget;
  });
}

// ---- enterprise directories ----

void apServiceHandler::getEnterpriseListByUser(GetEnterpriseResult& r,
                                               const SessionTicket& st) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    std::vector<svc::EnterpriseBean> ents;
    // The keys of enterpriseStamps decide which enterprises are listed, the same ids
    // getAllTimeStamp reports stamps for; an id that findEnterprise doesn't know is skipped.
    for (const auto& seen : me.enterpriseStamps)
      if (const serviceData::enterprise* e = d.findEnterprise(seen.first))
        ents.push_back(e->profile);
    r.__set_ents(std::move(ents));
  });
}

void apServiceHandler::getEntOrgsTimestamp(CommonMapResult& r, const SessionTicket& st,
                                           int64_t enterpriseID) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::enterprise* e = d.visibleEnterprise(me.userID, enterpriseID);
    if (e == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    r.__set_map_i64_i64(e->orgStamps);
  });
}

void apServiceHandler::get_visible_org_users(OrgUserAndChildNodes& r, const SessionTicket& st,
                                             int64_t enterpriseID, int64_t orgID) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::enterprise* e = d.visibleEnterprise(me.userID, enterpriseID);
    // An orgID of 0 is accepted without an entry in orgs and is passed on as it is to both lookups
    // below; any other id must be one of the enterprise's organisations.
    if (e == nullptr || (orgID != 0 && e->orgs.count(orgID) == 0)) {
      r.code = kNoSuchTarget;
      return;
    }
    r.__set_obeans(serviceData::childOrganisations(*e, orgID));
    r.__set_users(serviceData::organisationUsers(*e, orgID));
  });
}

void apServiceHandler::query_enterprise_userlist(QueryEnUserListResult& r,
                                                 const SessionTicket& st,
                                                 const svc::EnterpriseUserQueryParam& q) {
  asUser(r, st, [&](serviceData& d, serviceData::account& me) {
    const serviceData::enterprise* e = d.visibleEnterprise(me.userID, q.entID);
    if (e == nullptr) {
      r.code = kNoSuchTarget;
      return;
    }
    std::vector<svc::EnterpriseUserBean> hits;
    for (const auto& entry : e->users) {
      const svc::EnterpriseUserBean& u = entry.second;
      // An entOrgID or entUserID of 0 means no filter on that field. The name test is a
      // case-sensitive substring search, and an empty username matches every name because find
      // returns 0 for it.
      if ((q.entOrgID == 0 || u.orgID == q.entOrgID) &&
          (q.entUserID == 0 || u.userID == q.entUserID) &&
          u.Enname.find(q.username) != std::string::npos)
        hits.push_back(u);
    }
    // Without a positive pageSize all hits form a single page and pageNo is ignored. With 23 hits,
    // pageSize 10 and pageNo 3, the slice is 20 to 23 and totalPage is (23 + 9) / 10 = 3.
    const int size = q.pageSize > 0 ? q.pageSize : static_cast<int>(hits.size());
    const auto [first, last] = pageSlice(hits.size(), q.pageSize > 0 ? q.pageNo : 1, size);
    svc::EnUserStruct es;
    es.EnterpriseUserList.assign(hits.begin() + first, hits.begin() + last);
    // Counts all hits, not just those on this page, so a client can tell how many pages to ask
    // for.
    es.total = static_cast<int64_t>(hits.size());
    // size is 0 when no pageSize was given and nothing matched; the test avoids dividing by zero.
    es.totalPage = size > 0 ? (es.total + size - 1) / size : 0;
    r.__set_es(std::move(es));
  });
}

}  // namespace imtest
