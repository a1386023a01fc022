// serviceData: the local server's in-memory model of accounts, groups,
// conversations and sessions.
#include "support/serviceData.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "common/cryptPassword.h"

namespace imtest {
namespace {

using com::yox::im::service::BuddyReqBean;
using com::yox::im::service::BuddyRespBean;
using com::yox::im::service::GroupRequest;
using com::yox::im::service::GroupResponse;
using com::yox::im::service::MessageBean;

constexpr int8_t kTextMessage = 2;

// Two digits per byte, high half first: byte 0xa7 gives "a7", and 16 bytes give 32 characters.
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Inserts id into the ascending list; its index, or -1 when present.
long insertSorted(std::vector<int64_t>& ids, int64_t id) {
  auto at = std::lower_bound(ids.begin(), ids.end(), id);
  if (at != ids.end() && *at == id) return -1;
  // The index is taken before the insert, which may invalidate the iterator. Putting 30 into {10,
  // 20, 40} gives 2.
  const long index = at - ids.begin();
  ids.insert(at, id);
  return index;
}

// Needs an ascending list; contacts and group members stay so because they are added through
// insertSorted.
bool containsSorted(const std::vector<int64_t>& ids, int64_t id) {
  return std::binary_search(ids.begin(), ids.end(), id);
}

}  // namespace

int64_t serviceData::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// ---- Population ----

int64_t serviceData::addAccount(const std::string& login, const std::string& password,
                                const std::string& name) {
  // 0 stands for "no account" throughout, so callers can test the returned id for a refused login.
  if (login.empty() || m_logins.count(login) != 0) return 0;
  account a;
  a.userID = m_nextUserID++;
  a.login = login;
  a.pwdHash = imsdk::cryptPassword(password);
  a.name = name.empty() ? login : name;
  a.clientKey = randomHex(16);
  a.privateKey = randomHex(16);
  a.profileStamp = nextStamp();
  a.groupListStamp = nextStamp();
  // The two boxes start with one common stamp; later each gets its own when an entry is added.
  a.reqBoxStamp = a.respBoxStamp = nextStamp();
  a.groupRequestStamp = a.groupResponseStamp = nextStamp();
  m_logins[login] = a.userID;
  const int64_t id = a.userID;
  // The login index and the account map must both be filled, since findLogin goes through the
  // first to reach the second.
  m_accounts.emplace(id, std::move(a));
  return id;
}

void serviceData::restampPages(std::vector<int64_t>& stamps, size_t entries,
                               size_t changedIndex, int pageSize) {
  // Rounds up, so a partly filled last page counts: 150 entries in pages of 100 make 2 pages.
  const size_t pages = (entries + pageSize - 1) / pageSize;
  stamps.resize(pages);
  // An insertion pushes every later entry along, so the page of the change and all pages after it
  // get new stamps. A change at index 120 with pages of 100 starts at page index 1 and leaves the
  // first page's stamp alone.
  for (size_t p = changedIndex / pageSize; p < pages; ++p) stamps[p] = nextStamp();
}

void serviceData::addContact(int64_t a, int64_t b) {
  account* first = findAccount(a);
  account* second = findAccount(b);
  // Both accounts are checked before either list is touched, so a contact is never entered on one
  // side only.
  if (first == nullptr || second == nullptr || a == b) return;
  for (auto [self, other] : {std::pair{first, b}, std::pair{second, a}}) {
    // The index is -1 when the contact is there already; its page stamps then stay as they are.
    const long index = insertSorted(self->contacts, other);
    if (index >= 0)
      restampPages(self->buddyPageStamps, self->contacts.size(), index, kBuddyPageSize);
  }
}

void serviceData::joinGroup(group& g, int64_t userID) {
  account* a = findAccount(userID);
  if (a == nullptr) return;
  const long index = insertSorted(g.members, userID);
  // Joining twice has no effect and gives no new stamps, which lets addGroup take an owner who is
  // also in the member list.
  if (index < 0) return;
  restampPages(g.memberPageStamps, g.members.size(), index, kMemberPageSize);
  g.stamp = nextStamp();
  (g.outer ? a->outerGroups : a->groups).push_back(g.groupID);
  // Only the account that joined has a changed group list; for the group as a whole the stamp
  // above changes.
  a->groupListStamp = nextStamp();
}

int64_t serviceData::addGroup(int64_t owner, const std::string& name,
                              const std::vector<int64_t>& members, bool outer) {
  if (findAccount(owner) == nullptr) return 0;
  group g;
  // Own and outer groups are numbered from separate counters, so the id itself tells which kind a
  // group is.
  g.groupID = outer ? m_nextOuterGroupID++ : m_nextGroupID++;
  g.name = name;
  g.owner = owner;
  g.createTime = nowMs();
  g.outer = outer;
  const int64_t id = g.groupID;
  // Members must join the stored group, not the local one, which has just been moved from.
  group& stored = m_groups.emplace(id, std::move(g)).first->second;
  joinGroup(stored, owner);
  for (int64_t m : members) joinGroup(stored, m);
  return id;
}

void serviceData::addMember(int64_t groupID, int64_t userID) {
  if (group* g = findGroup(groupID)) joinGroup(*g, userID);
}

int64_t serviceData::addMessage(int64_t from, int64_t target, const std::string& text) {
  MessageBean mb;
  mb.userID = from;
  mb.targetID = target;
  mb.message = text;
  mb.messageType = kTextMessage;
  mb.format = "";
  // Session 0 means that no client session sent it, and storeMessage then leaves senderSessionID
  // unset.
  return storeMessage(from, 0, mb);
}

int64_t serviceData::storeMessage(int64_t from, int64_t sessionID, const MessageBean& mb) {
  account* sender = findAccount(from);
  if (sender == nullptr) return 0;
  // A group target needs the sender among its members; otherwise the target must be an existing
  // account other than the sender.
  if (group* g = findGroup(mb.targetID)) {
    if (!containsSorted(g->members, from)) return 0;
  } else if (findAccount(mb.targetID) == nullptr || mb.targetID == from) {
    return 0;
  }
  // Creates the conversation with its first message. This comes after the checks, so a refused
  // message leaves no empty conversation behind.
  std::vector<message>& msgs = m_conversations[keyOf(from, mb.targetID)];
  message m;
  m.sendUserID = from;
  m.receTargetID = mb.targetID;
  m.sendTime = nowMs();
  m.__set_message(mb.message);
  m.messageType = mb.messageType;
  m.messageID = m_nextMessageID++;
  m.format = mb.format;
  // Links each message to the one before it in the same conversation, 0 for the first. Ids are
  // counted over all conversations, so neighbours here may be 5 and 9, and the second then carries
  // 5.
  m.__set_lastMessageID(msgs.empty() ? 0 : msgs.back().messageID);
  if (sessionID != 0) m.__set_senderSessionID(sessionID);
  // Optional fields are copied only when the sender set them, so that a field left out stays
  // absent in the stored message too.
  if (mb.__isset.limitRange) m.__set_limitRange(mb.limitRange);
  if (mb.__isset.msgProperties) m.__set_msgProperties(mb.msgProperties);
  if (mb.__isset.activeType) m.__set_activeType(mb.activeType);
  if (mb.__isset.relatedUsers) m.__set_relatedUsers(mb.relatedUsers);
  if (mb.__isset.relatedMsgID) m.__set_relatedMsgID(mb.relatedMsgID);
  if (mb.__isset.SDKID) m.__set_SDKID(mb.SDKID);
  if (mb.__isset.sourceID) m.__set_sourceID(mb.sourceID);
  msgs.push_back(m);
  // Moves the mark of the sender for this target alone; for everyone else the message is still
  // unread.
  sender->readMarks[mb.targetID] = m.messageID;
  return m.messageID;
}

int64_t serviceData::addBuddyRequest(int64_t from, int64_t to, const std::string& text) {
  account* requester = findAccount(from);
  account* target = findAccount(to);
  if (requester == nullptr || target == nullptr) return 0;
  BuddyReqBean b;
  // All four kinds of request and response draw on this one counter, so a box id is unique across
  // the boxes.
  b.reqVerifyboxID = m_nextBoxID++;
  // The bean is a copy of the requester's names as they are now; a later change of the account
  // does not reach it.
  b.reqUserBean = smallUser(*requester);
  b.verifyInfo = {text};
  b.requestType = 1;
  b.requestTime = nowMs();
  target->reqBox.push_back(b);
  target->reqBoxStamp = nextStamp();
  return b.reqVerifyboxID;
}

int64_t serviceData::addBuddyResponse(int64_t responder, int64_t requester, bool agree,
                                      const std::string& reason) {
  account* answering = findAccount(responder);
  account* asking = findAccount(requester);
  if (answering == nullptr || asking == nullptr) return 0;
  BuddyRespBean b;
  b.respVerifyboxID = m_nextBoxID++;
  b.respUserBean = smallUser(*answering);
  b.refuseReason = reason;
  b.isAgree = agree ? 1 : 0;
  b.responseTime = nowMs();
  // The answer lands in the box of the account that asked, while the request stays in the
  // responder's own box.
  asking->respBox.push_back(b);
  asking->respBoxStamp = nextStamp();
  // Agreeing makes the two contacts of each other; a refusal only leaves the response.
  if (agree) addContact(responder, requester);
  return b.respVerifyboxID;
}

int64_t serviceData::addGroupRequest(int8_t kind, int64_t userID, int64_t groupID,
                                     const std::string& text) {
  group* g = findGroup(groupID);
  account* user = findAccount(userID);
  if (g == nullptr || user == nullptr || (kind != 1 && kind != 2)) return 0;
  const int64_t askerID = kind == 1 ? g->owner : userID;  // invitations come from the owner
  // Kind 1 is an invitation, kind 2 a request to join. With owner 7 and user 9, kind 1 goes from 7
  // to 9 and kind 2 from 9 to 7.
  account* receiver = findAccount(kind == 1 ? userID : g->owner);
  account* asker = findAccount(askerID);
  if (receiver == nullptr || asker == nullptr) return 0;
  GroupRequest r;
  r.__set_reqID(m_nextBoxID++);
  r.reqUserID = askerID;
  r.groupID = groupID;
  r.__set_verifyInfo(text);
  r.reqType = kind;
  r.__set_reqTime(nowMs());
  // Only an invitation names invited users; in a request to join, the asker is the one who wants
  // in.
  if (kind == 1) r.__set_inviteUsers({userID});
  r.__set_groupInfo(groupInfo(*g));
  r.__set_userBean(smallUser(*asker));
  receiver->groupRequests.push_back(r);
  receiver->groupRequestStamp = nextStamp();
  return r.reqID;
}

int64_t serviceData::addGroupResponse(int64_t requester, int64_t groupID, int8_t result,
                                      const std::string& reason) {
  group* g = findGroup(groupID);
  account* asking = findAccount(requester);
  // The owner is null for an unknown group as well, so the check below covers both cases before g
  // is used.
  account* owner = g == nullptr ? nullptr : findAccount(g->owner);
  if (asking == nullptr || owner == nullptr) return 0;
  GroupResponse r;
  r.__set_respID(m_nextBoxID++);
  r.reqUserID = requester;
  r.__set_groupID(groupID);
  r.__set_respUserID(g->owner);
  r.respResult = result;
  r.__set_refuseReason(reason);
  r.__set_respTime(nowMs());
  r.respType = 2;
  r.__set_groupInfo(groupInfo(*g));
  r.__set_userBean(smallUser(*owner));
  asking->groupResponses.push_back(r);
  asking->groupResponseStamp = nextStamp();
  // Result 1 is acceptance. The join comes after groupInfo was taken, so the member count in the
  // response is the one before the requester came in.
  if (result == 1) joinGroup(*g, requester);
  return r.respID;
}

void serviceData::nameContacts(account& a, size_t pages, size_t perPage) {
  a.namedContacts.pages = pages;
  a.namedContacts.perPage = perPage;
  // namedPage reads pages and perPage, so both must be set before the first page is built and
  // kept.
  a.namedContacts.firstPage = namedPage(a.namedContacts, 1);
}

// ---- Look-ups ----

serviceData::account* serviceData::findAccount(int64_t userID) {
  auto it = m_accounts.find(userID);
  return it == m_accounts.end() ? nullptr : &it->second;
}

serviceData::account* serviceData::findLogin(const std::string& login) {
  auto it = m_logins.find(login);
  // Logins come first, so an account whose login is all digits is found by it before the digits
  // are tried as a user id.
  if (it != m_logins.end()) return findAccount(it->second);
  char* end = nullptr;
  const long long id = std::strtoll(login.c_str(), &end, 10);
  // The whole text must be a number: "10012" is looked up as an id, "10012x" is not. The empty
  // text needs its own test, as strtoll stops at its terminator and would pass it as 0.
  if (login.empty() || end == nullptr || *end != '\0') return nullptr;
  return findAccount(id);
}

serviceData::group* serviceData::findGroup(int64_t groupID) {
  auto it = m_groups.find(groupID);
  return it == m_groups.end() ? nullptr : &it->second;
}

serviceData::account* serviceData::accountOfSession(int64_t sessionID,
                                                    const std::string& ticket) {
  auto it = m_sessions.find(sessionID);
  // The id alone is not enough; a session with another ticket is treated like one that does not
  // exist.
  if (it == m_sessions.end() || it->second.ticket != ticket) return nullptr;
  return findAccount(it->second.userID);
}

bool serviceData::isMember(int64_t groupID, int64_t userID) const {
  auto it = m_groups.find(groupID);
  return it != m_groups.end() && containsSorted(it->second.members, userID);
}

serviceData::conversationKey serviceData::keyOf(int64_t userID, int64_t target) const {
  // A second half of 0 marks a group conversation, which all members share; no account has id 0,
  // so it cannot clash with a pair.
  if (isGroupID(target)) return {target, 0};
  // The smaller id goes first, so both sides reach the same conversation: 7 writing to 3 and 3
  // writing to 7 both give {3, 7}.
  return {std::min(userID, target), std::max(userID, target)};
}

const std::vector<serviceData::message>* serviceData::conversation(int64_t userID,
                                                                   int64_t target) const {
  // Uses find, not the index operator, so that asking for a conversation does not create it; the
  // answer is null until a first message is stored.
  auto it = m_conversations.find(keyOf(userID, target));
  return it == m_conversations.end() ? nullptr : &it->second;
}

std::vector<int64_t> serviceData::conversationTargets(int64_t userID) const {
  std::vector<int64_t> targets;
  for (const auto& [key, msgs] : m_conversations) {
    if (msgs.empty()) continue;
    if (key.second == 0) {
      auto g = m_groups.find(key.first);
      // Group conversations count for current members, whether or not they have written in them.
      if (g != m_groups.end() && containsSorted(g->second.members, userID))
        targets.push_back(key.first);
    } else if (key.first == userID || key.second == userID) {
      // The account may be either half of the pair; the target is the other one.
      targets.push_back(key.first == userID ? key.second : key.first);
    }
  }
  // Gives callers ascending targets, whatever order the conversations are kept in.
  std::sort(targets.begin(), targets.end());
  return targets;
}

// ---- Sessions ----

serviceData::session& serviceData::openSession(int64_t userID) {
  session s;
  s.sessionID = m_nextSessionID++;
  s.ticket = randomHex(16);
  s.userID = userID;
  if (account* a = findAccount(userID)) {
    // Holds the newest ticket only, though earlier sessions of the account stay open.
    a->lastTicket = s.ticket;
    s.privateKey = a->privateKey;
  }
  // The assignment yields the stored session, so the returned reference stays good after the local
  // copy is gone.
  return m_sessions[s.sessionID] = s;
}

void serviceData::closeSession(int64_t sessionID) { m_sessions.erase(sessionID); }

std::vector<int64_t> serviceData::closeSessions(int64_t userID, const std::string& ticket) {
  std::vector<int64_t> closed;
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (it->second.userID == userID && it->second.ticket == ticket) {
      closed.push_back(it->first);
      // erase returns the next entry; stepping on from the erased one would be invalid.
      it = m_sessions.erase(it);
    } else {
      ++it;
    }
  }
  return closed;
}

std::vector<int64_t> serviceData::sessionsOf(int64_t userID) const {
  std::vector<int64_t> ids;
  for (const auto& [id, s] : m_sessions) {
    if (s.userID == userID) ids.push_back(id);
  }
  return ids;
}

std::vector<int64_t> serviceData::membersOf(int64_t groupID) const {
  auto it = m_groups.find(groupID);
  return it == m_groups.end() ? std::vector<int64_t>{} : it->second.members;
}

// ---- Beans ----

com::yox::im::service::SmallUserBean serviceData::smallUser(const account& a) {
  com::yox::im::service::SmallUserBean b;
  b.userID = a.userID;
  b.name = a.name;
  // The setter also raises the field's isset flag, without which Thrift does not write an optional
  // field.
  b.__set_accountName(a.login);
  return b;
}

com::yox::im::service::GroupInfo serviceData::groupInfo(const group& g) {
  com::yox::im::service::GroupInfo info;
  info.__set_groupID(g.groupID);
  info.__set_groupName(g.name);
  info.__set_createUser(g.owner);
  info.__set_createTime(g.createTime);
  info.__set_groupMemberNum(static_cast<int32_t>(g.members.size()));
  return info;
}

// Each contact is built in place, and the page is moved, never copied.
std::vector<com::yox::im::service::TinyUserBean> serviceData::namedPage(
    const account::namedList& list, int page) {
  std::vector<com::yox::im::service::TinyUserBean> tub;
  // Pages run from 1 to list.pages. The test for less than 1 comes first, as the cast would turn a
  // negative page into a huge number.
  if (page < 1 || static_cast<size_t>(page) > list.pages) return tub;
  tub.reserve(list.perPage);
  for (size_t i = 0; i < list.perPage; ++i) {
    com::yox::im::service::TinyUserBean& b = tub.emplace_back();
    // The page sits above the low 24 bits, so ids on different pages differ: page 2, entry 5 is
    // 33554432 + kFirstUserID + 5. Widening to 64 bits before the shift keeps pages from 128 on
    // from overflowing an int.
    b.userID = (int64_t{page} << 24) + kFirstUserID + static_cast<int64_t>(i);
    b.__set_name("named " + std::to_string(i));
    b.__set_accountName("n" + std::to_string(b.userID));
    b.__set_page(static_cast<int16_t>(page));
  }
  return tub;
}

// ---- Enterprise directories ----

void serviceData::addEnterprise(int64_t entID, const std::string& fullName) {
  // A second call for the same id rewrites the profile but keeps the organisations and users
  // already there.
  enterprise& e = m_enterprises[entID];
  e.profile.__set_enterpriseID(entID);
  e.profile.__set_fullName(fullName);
  e.profile.__set_shortName(fullName.substr(0, 8));
  e.profile.__set_status(1);
  e.profile.__set_creationDate(nowMs());
  e.profile.__set_updatedDate(nowMs());
}

bool serviceData::addOrganisation(int64_t entID, int64_t orgID, int64_t parentOrgID,
                                  const std::string& name) {
  enterprise* e = findEnterprise(entID);
  // 0 is reserved for "no parent", so it cannot be an organisation's own id. A parent must exist
  // before its children, which means a tree is built from the top down.
  if (e == nullptr || orgID == 0 || e->orgs.count(orgID) != 0 ||
      (parentOrgID != 0 && e->orgs.count(parentOrgID) == 0))
    return false;
  com::yox::im::service::OrganizationBean& o = e->orgs[orgID];
  o.__set_OrgID(orgID);
  o.__set_enterpriseID(entID);
  o.__set_orgName(name);
  o.__set_orgCode("c" + std::to_string(orgID));
  o.__set_leaf(1);
  o.__set_parentOrgID(parentOrgID);
  o.__set_orderNum(orgID);
  o.__set_subOrgNum(0);
  o.__set_subUserNum(0);
  if (parentOrgID != 0) {
    // The parent was a leaf until its first child; from here on it is marked as having some.
    e->orgs[parentOrgID].__set_leaf(0);
    e->orgs[parentOrgID].subOrgNum++;
  }
  touchOrganisation(entID, orgID);
  // The parent's leaf mark and child count have changed, so it is stamped too; organisations
  // further up are not.
  if (parentOrgID != 0) touchOrganisation(entID, parentOrgID);
  return true;
}

bool serviceData::addEntUser(int64_t entID, int64_t orgID, int64_t userID,
                             const std::string& name) {
  enterprise* e = findEnterprise(entID);
  // Organisation 0 is allowed here and puts the user in the enterprise without a place in its
  // tree.
  if (e == nullptr || (orgID != 0 && e->orgs.count(orgID) == 0)) return false;
  com::yox::im::service::EnterpriseUserBean& u = e->users[userID];
  u.__set_userID(userID);
  u.__set_enterpriseID(entID);
  u.__set_orgID(orgID);
  u.__set_Enname(name);
  u.__set_Enmail("u" + std::to_string(userID) + "@example.invalid");
  u.__set_status(1);
  u.__set_orderNum(userID);
  u.__set_accountName("acc" + std::to_string(userID));
  if (orgID != 0) {
    u.__set_orgName(e->orgs[orgID].orgName);
    e->orgs[orgID].subUserNum++;
    // The organisation's user count has changed, so accounts of this enterprise must see a new
    // stamp.
    touchOrganisation(entID, orgID);
  }
  return true;
}

int64_t serviceData::touchOrganisation(int64_t entID, int64_t orgID) {
  enterprise* e = findEnterprise(entID);
  if (e == nullptr || e->orgs.count(orgID) == 0) return 0;
  const int64_t stamp = nextStamp();
  e->orgStamps[orgID] = stamp;
  for (auto& entry : m_accounts) {
    auto seen = entry.second.enterpriseStamps.find(entID);
    // Only an existing entry is updated. Adding one would make the enterprise visible to an
    // account that never joined it, as visibleEnterprise goes by the entry's presence.
    if (seen != entry.second.enterpriseStamps.end()) seen->second = stamp;
  }
  return stamp;
}

void serviceData::joinEnterprise(int64_t userID, int64_t entID) {
  account* a = findAccount(userID);
  if (a == nullptr || findEnterprise(entID) == nullptr) return;
  // This entry is the membership itself; its value is the stamp that touchOrganisation later
  // renews.
  a->enterpriseStamps[entID] = nextStamp();
}

serviceData::enterprise* serviceData::findEnterprise(int64_t entID) {
  auto it = m_enterprises.find(entID);
  return it == m_enterprises.end() ? nullptr : &it->second;
}

serviceData::enterprise* serviceData::visibleEnterprise(int64_t userID, int64_t entID) {
  const account* a = findAccount(userID);
  // An enterprise the account has not joined gives null, just like one that does not exist.
  if (a == nullptr || a->enterpriseStamps.count(entID) == 0) return nullptr;
  return findEnterprise(entID);
}

std::vector<com::yox::im::service::OrganizationBean> serviceData::childOrganisations(
    const enterprise& e, int64_t orgID) {
  std::vector<com::yox::im::service::OrganizationBean> children;
  // Goes one level down only; with orgID 0 it gives the top organisations.
  for (const auto& entry : e.orgs)
    if (entry.second.parentOrgID == orgID) children.push_back(entry.second);
  return children;
}

std::vector<com::yox::im::service::EnterpriseUserBean> serviceData::organisationUsers(
    const enterprise& e, int64_t orgID) {
  std::vector<com::yox::im::service::EnterpriseUserBean> users;
  // Users of organisations further down are left out; orgID 0 gives those placed in none.
  for (const auto& entry : e.users)
    if (entry.second.orgID == orgID) users.push_back(entry.second);
  return users;
}

std::vector<int64_t> serviceData::receiversOf(int64_t from, int64_t target) const {
  if (isGroupID(target)) return membersOf(target);
  // The sender is a receiver as well, as in a group, where membersOf includes whoever wrote. The
  // two ids are not looked up here.
  return {target, from};
}

}  // namespace imtest
