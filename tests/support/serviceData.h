// serviceData: what the local server knows, in memory: accounts with their
// contacts, groups and boxes, conversations with their messages, sessions,
// and the change stamps the engine synchronises by. A plain model without a
// lock of its own: serviceState owns the one instance and its lock.
//
// Ids follow the service's layout: users 100001 on and groups 0x800001 on
// in enterprise 0; outer groups (of another enterprise) 0x1800001 on, in
// enterprise 1. Stamps come from one increasing clock, so a newer stamp is
// always greater. Notification and session ids live elsewhere (pushHub,
// openSession).
#ifndef IMTEST_SUPPORT_SERVICEDATA_H
#define IMTEST_SUPPORT_SERVICEDATA_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ap_types.h"
#include "aphead_types.h"

namespace imtest {

class serviceData {
 public:
  using message = com::yox::im::service::MessageStorageBean;

  static constexpr int kBuddyPageSize = 100;
  static constexpr int kMemberPageSize = 50;
  static constexpr int64_t kFirstUserID = 100001;
  static constexpr int64_t kFirstGroupID = 0x800001;
  static constexpr int64_t kFirstOuterGroupID = 0x1800001;

  struct account {
    int64_t userID = 0;
    std::string login;    // account name the user signs in with
    std::string pwdHash;  // cryptPassword of the password
    std::string name;
    std::string clientKey;
    std::string privateKey;  // the user's database key: the same in every session
    int64_t profileStamp = 0;
    std::vector<int64_t>
        contacts;  // ascending ids; page k holds the k-th slice of kBuddyPageSize
    std::vector<int64_t> buddyPageStamps;
    std::vector<int64_t> groups;       // own groups, in joining order
    std::vector<int64_t> outerGroups;  // groups of another enterprise
    int64_t groupListStamp = 0;
    std::vector<com::yox::im::service::BuddyReqBean> reqBox;  // contact requests to the user
    std::vector<com::yox::im::service::BuddyRespBean>
        respBox;  // answers to the user's requests
    int64_t reqBoxStamp = 0;
    int64_t respBoxStamp = 0;
    std::vector<com::yox::im::service::GroupRequest>
        groupRequests;  // invitations (1) and join requests (2)
    std::vector<com::yox::im::service::GroupResponse> groupResponses;
    int64_t groupRequestStamp = 0;
    int64_t groupResponseStamp = 0;
    std::map<int64_t, int64_t> readMarks;  // conversation target -> newest message read
    std::string lastTicket;                // the ticket a re-login must show
    // Hidden accounts and black list: the ids hidden under each hidden-
    // account password, and the blocked users in the order added.
    std::map<std::string, std::vector<int64_t>> hiddenAccounts;
    std::vector<int64_t> blacklist;
    // Post-login synchronisation: the enterprises whose directories the
    // user sees (enterprise id -> organisation stamp), none by default.
    std::map<int64_t, int64_t> enterpriseStamps;
    // A contact list that the server only names (load tests): when pages
    // is above 0, the stamps name that many pages and each page lists
    // perPage generated contacts with no accounts behind them. firstPage
    // holds page 1 built ahead (nameContacts) until a call takes it.
    struct namedList {
      size_t pages = 0;
      size_t perPage = 0;
      std::vector<com::yox::im::service::TinyUserBean> firstPage;
    } namedContacts;
  };

  struct group {
    int64_t groupID = 0;
    std::string name;
    int64_t owner = 0;
    int64_t createTime = 0;
    bool outer = false;
    std::vector<int64_t> members;  // ascending ids; page k (from 1) holds the k-th slice
    std::vector<int64_t> memberPageStamps;
    int64_t stamp = 0;  // any change of the group
  };

  struct session {
    int64_t sessionID = 0;
    std::string ticket;
    int64_t userID = 0;
    std::string privateKey;
  };

  // ---- Population (seeding and tests) ----
  // A new account; its password is kept as the hash the engine sends.
  int64_t addAccount(const std::string& login, const std::string& password,
                     const std::string& name);
  // a and b become each other's contacts.
  void addContact(int64_t a, int64_t b);
  // A group of owner with the given members (the owner included anyway).
  int64_t addGroup(int64_t owner, const std::string& name, const std::vector<int64_t>& members,
                   bool outer = false);
  void addMember(int64_t groupID, int64_t userID);
  // A message from `from` to a user or group, stored as if sent now by no
  // session; its id.
  int64_t addMessage(int64_t from, int64_t target, const std::string& text);
  // A message as sendMessage stores it; 0 when the target is neither a
  // user nor a group of the sender.
  int64_t storeMessage(int64_t from, int64_t sessionID,
                       const com::yox::im::service::MessageBean& mb);
  int64_t addBuddyRequest(int64_t from, int64_t to, const std::string& text);
  int64_t addBuddyResponse(int64_t responder, int64_t requester, bool agree,
                           const std::string& reason);
  // kind 1: userID is invited into the group; kind 2: userID asks the
  // group's owner to join.
  int64_t addGroupRequest(int8_t kind, int64_t userID, int64_t groupID,
                          const std::string& text);
  int64_t addGroupResponse(int64_t requester, int64_t groupID, int8_t result,
                           const std::string& reason);
  // The user's contact list becomes one the server only names, of pages
  // pages of perPage contacts. Page 1, the one a synchronisation asks
  // first, is built here, before any call: a page of tens of thousands
  // must be answered within the client's receive time-out also on a
  // loaded machine under a sanitizer.
  void nameContacts(account& a, size_t pages, size_t perPage);

  // ---- Look-ups ----
  account* findAccount(int64_t userID);
  // By account name, or by the user id in decimal.
  account* findLogin(const std::string& login);
  group* findGroup(int64_t groupID);
  // The account of a live session, or null when id and ticket do not match one.
  account* accountOfSession(int64_t sessionID, const std::string& ticket);
  // The conversation of userID with a user or group; null when none exists.
  const std::vector<message>* conversation(int64_t userID, int64_t target) const;
  // Conversation targets of userID that hold messages, ascending.
  std::vector<int64_t> conversationTargets(int64_t userID) const;
  bool isGroupID(int64_t id) const { return m_groups.count(id) != 0; }
  bool isMember(int64_t groupID, int64_t userID) const;

  // ---- Sessions ----
  session& openSession(int64_t userID);
  void closeSession(int64_t sessionID);
  // Closes the user's sessions that carry ticket; their ids.
  std::vector<int64_t> closeSessions(int64_t userID, const std::string& ticket);
  // Live sessions of the user.
  std::vector<int64_t> sessionsOf(int64_t userID) const;
  std::vector<int64_t> membersOf(int64_t groupID) const;
  // The users a message of from to target is pushed to: the group's
  // members, or the receiver and the sender (for the sender's other
  // devices).
  std::vector<int64_t> receiversOf(int64_t from, int64_t target) const;

  // ---- Beans ----
  static com::yox::im::service::SmallUserBean smallUser(const account& a);
  static com::yox::im::service::GroupInfo groupInfo(const group& g);
  // Page (from 1) of a named contact list: generated contacts, the users of
  // page's own enterprise (no account is one); none past the list.
  static std::vector<com::yox::im::service::TinyUserBean> namedPage(
      const account::namedList& list, int page);
  static int64_t nowMs();

  size_t accountCount() const { return m_accounts.size(); }
  size_t groupCount() const { return m_groups.size(); }

 private:
  using conversationKey = std::pair<int64_t, int64_t>;

  conversationKey keyOf(int64_t userID, int64_t target) const;
  int64_t nextStamp() { return ++m_stampClock; }
  void restampPages(std::vector<int64_t>& stamps, size_t entries, size_t changedIndex,
                    int pageSize);
  void joinGroup(group& g, int64_t userID);

  std::map<int64_t, account> m_accounts;
  std::map<std::string, int64_t> m_logins;
  std::map<int64_t, group> m_groups;
  std::map<conversationKey, std::vector<message>> m_conversations;
  std::map<int64_t, session> m_sessions;
  int64_t m_nextUserID = kFirstUserID;
  int64_t m_nextGroupID = kFirstGroupID;
  int64_t m_nextOuterGroupID = kFirstOuterGroupID;
  int64_t m_nextMessageID = 1;
  int64_t m_nextBoxID = 1;
  int64_t m_nextSessionID = 7000001;
  int64_t m_stampClock = 1000;

  // ---- Enterprise directories ----
  // An enterprise's profile, organisation tree and users, as the directory
  // calls answer them. Organisation 0 is the root: its children are the
  // organisations whose parent is 0. Every organisation carries the stamp
  // of its last change (from the one clock); adding an organisation or a
  // user changes the organisation it is added to. A user sees an
  // enterprise when its enterpriseStamps hold it (joinEnterprise).
 public:
  struct enterprise {
    com::yox::im::service::EnterpriseBean profile;
    std::map<int64_t, com::yox::im::service::OrganizationBean> orgs;     // by id
    std::map<int64_t, int64_t> orgStamps;                                // id -> stamp
    std::map<int64_t, com::yox::im::service::EnterpriseUserBean> users;  // by user id
  };

  void addEnterprise(int64_t entID, const std::string& fullName);
  // False when the enterprise is unknown, the id is taken or the parent is
  // neither 0 nor one of its organisations.
  bool addOrganisation(int64_t entID, int64_t orgID, int64_t parentOrgID,
                       const std::string& name);
  // False when the enterprise or the organisation (0 allowed) is unknown.
  bool addEntUser(int64_t entID, int64_t orgID, int64_t userID, const std::string& name);
  // The organisation changed: its new stamp, which also becomes the
  // enterprise's stamp for every account that sees it; 0 when unknown.
  int64_t touchOrganisation(int64_t entID, int64_t orgID);
  // userID sees entID's directory from now on.
  void joinEnterprise(int64_t userID, int64_t entID);
  enterprise* findEnterprise(int64_t entID);
  // The enterprise when userID sees it, else null.
  enterprise* visibleEnterprise(int64_t userID, int64_t entID);
  // The organisations whose parent is orgID and the users placed in orgID,
  // in id order.
  static std::vector<com::yox::im::service::OrganizationBean> childOrganisations(
      const enterprise& e, int64_t orgID);
  static std::vector<com::yox::im::service::EnterpriseUserBean> organisationUsers(
      const enterprise& e, int64_t orgID);

 private:
  std::map<int64_t, enterprise> m_enterprises;
};

}  // namespace imtest

#endif
