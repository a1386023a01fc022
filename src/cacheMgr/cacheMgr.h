// cacheMgr: the signed-in user's memory caches - own record, buddies,
// groups, recent contacts, synchronisation and member-page timestamps,
// other enterprises' server information, the session ticket and the sets of
// existing member and message tables - each under its own lock, written
// through to the user's stores; the user's folders and database files (held
// by a userDb); the incoming-message path with its read marks; and the
// pushes of self, buddies, groups and recent contacts to the host.
//
// Lock order (outer first): recent contacts -> groups or buddies -> server
// information or own record (declared with IM_ACQUIRED_AFTER and checked
// by scripts/check-thread-safety). No operation calls, holding a lock, another
// operation that takes the same lock, and no record is posted to the host
// while a cache lock is held: pushes build their records under the lock
// and post them after releasing it.
#ifndef IMSDK_CACHEMGR_CACHEMGR_H
#define IMSDK_CACHEMGR_CACHEMGR_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cacheMgr/IuserDbHost.h"
#include "cacheMgr/buddyMap.h"
#include "cacheMgr/chatCacheMgr.h"
#include "cacheMgr/listRepair.h"
#include "cacheMgr/memberDebt.h"
#include "cacheMgr/pullRepair.h"
#include "cacheMgr/settableMarks.h"
#include "cacheMgr/toldHandOff.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recUser.h"
#include "common/imTypes.h"
#include "core/CLockHelper.h"
#include "core/CLocker.h"
#include "core/sdkEnums.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroup/dbPageTsp.h"
#include "dbMgr/dbMessage/IMsgSearchHost.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/storeSequence.h"

namespace com {
namespace yox {
namespace im {
namespace service {
class GroupInfo;
}  // namespace service
}  // namespace im
}  // namespace yox
}  // namespace com

namespace imsdk {

class IClient;
class IlogicMgr;
class DataMgr;
class dbUtils;
class dbMsghelper;
class storedRun;
struct st_double64;
class msgStoreBatch;
struct batchOutcome;
struct storedEffects;
class userDb;
class req_sendMessage;
class _sdkrespcmd_base;

typedef std::map<int64, std::vector<st_dbGroupTmstamp>> dbMAPMemTsp;

// Head-image checks of the logic manager, asked for every user and group
// whose image a push shows. Optional: without one no check is made.
class IheadImgCheck {
 public:
  virtual void checkBuddyHI_small(int64 userid, const std::string& url) = 0;
  virtual void checkGroupHI_small(int64 groupID, const std::string& url) = 0;
  // The small image by url and the large one by srcUrl (not announced).
  virtual void checkBuddyHI_Box(int64 userid, const std::string& url,
                                const std::string& srcUrl) = 0;

 protected:
  IheadImgCheck() = default;
  ~IheadImgCheck() = default;
};

// Buddy pages above this are treated like a page below 1: such a buddy is
// dropped, so a bad page number from the server cannot exhaust memory.
const int32 MAX_BUDDY_PAGE = 4096;

// Recent-contact list flags of resp_reContactList.
enum enContactFlag {
  contact_firstPage = 1,
  contact_nextPage = 2,
  contact_lastPage = 4,
  contact_whole = 5,
  contact_one = 8,
};

// Buddy list flags of resp_buddyList.
enum enBuddyFlag { buddy_whole = 5, buddy_added = 6, buddy_changed = 8, buddy_removed = 16 };

// A recent-contact entry made from a stored message: type 1, status 0.
st_dbReContactBean __set_st_dbRecontact(const st_dbMessageBean& msg);
void contact_n2w(const st_dbReContactBean& inner, st_reContact& outter);
void group_2tiny(const st_dbGroupBean& group, st_tinyGroupBean& tiny);
// A pushed group change (155) into the stored row: the values the push
// carries, by their presence flags (the name with its pinyin; the level
// word without the row's device bits); not the icon, which the caller
// decides on.
void groupInfo_2row(const com::yox::im::service::GroupInfo& info, st_dbGroupBean& row);
// The host's record of a pushed group change: every value from the
// updated row, its presence flags raised for what the push carried (the
// icon's when newIcon); pictures as their local names.
void groupInfo_2notify(const com::yox::im::service::GroupInfo& info, const st_dbGroupBean& row,
                       bool newIcon, st_groupBean& group);
// The host summary of a buddy.
void buddy_2tiny(const st_buddyBean& buddy, st_tinyBuddyBean& tiny);
// True when key, lower-cased, matches the initials or the full pinyin of
// src ("initials$$full"); false when src holds no "$$".
bool matchByPinyin(const std::string& key, const std::string& src);

// Payload of inner_cmd_updateMsg posted when the repair of messages the
// files did not take is due (pullRepair): they are pulled again as after a
// login (without a payload the command pulls the pending notifications of
// a gap). Told apart from the other payloads by its length.
struct failedBatchPull {
  int64 posted;  // when, on the engine's clock
};

// Payload of inner_cmd_updateMsg posted when the retry of the contacts or
// the group list a file refused is due (listRepair): they are synchronised
// again as at a login. Told apart from the other payloads by its length.
struct refusedListsPull {
  int64 posted;  // when, on the engine's clock
  int32 lists;   // listRepair::contacts | listRepair::groupList
  int32 unused;
};

// The contacts' changes one write takes to the file and, once the file
// holds them, to the map and the host: removed, changed and added.
struct buddyRows {
  std::vector<st_buddyBean> removed;
  std::vector<st_buddyBean> changed;
  std::vector<st_buddyBean> added;
};

class cacheMgr : public IuserDbHost, public IMsgSearchHost {
 public:
  // client is the client that owns pLogic; both outlive the cache.
  cacheMgr(IlogicMgr* pLogic, IClient* client);
  virtual ~cacheMgr();

  void setHeadImgCheck(IheadImgCheck* check) { m_imgCheck = check; }
  // The check set by setHeadImgCheck, or null.
  IheadImgCheck* getHeadImgCheck() { return m_imgCheck; }

  // ---- user files (the userDb) -------------------------------------------
  std::string getPath(int kind);
  void setPath(int kind, const std::string& path);
  // Opens the signed-in user's four files (encrypted unless enCryptDb is
  // false) under a store sequence of the logic's current login session,
  // and binds them to the data manager.
  bool initdb(bool enCryptDb);
  // Stores the messages still buffered for the user whose files are open,
  // hands over what the host got of the told events (toldHandOff::closing;
  // initdb does too, before it closes the files it finds open), then stops
  // the store sequence once what was queued before has run, the files'
  // close its last task.
  void unInitDb();
  bool initCacheMgr();

  // ---- the user's store sequence ---------------------------------------------
  // Every use of the user's files and stores is a task of the sequence that
  // owns them (storeSequence): onStores runs task there and waits for it
  // and its commit; false when it was refused (no files are open, or the
  // work is of another session than the files', which is logged) or
  // reported failure.
  bool onStores(storeSequence::task task);
  // Queues task there and goes on: a write that a later pull repairs.
  bool postStores(storeSequence::task task);
  // onStores and postStores of f(store) with the store of kind (and target,
  // for the kinds kept per conversation or group): false when there is no
  // such store, the task was refused, or f returned false. postToStore
  // copies f.
  template <class F>
  bool withStore(eDataType kind, int64 target, F f) {
    return onStores([&] {
      DataStore* s = store(kind, target);
      return s != nullptr && f(*s);
    });
  }
  template <class F>
  bool postToStore(eDataType kind, int64 target, F f) {
    return postStores([this, kind, target, f]() mutable {
      DataStore* s = store(kind, target);
      return s != nullptr && f(*s);
    });
  }
  // What one request of a store through the sequence found: no store (no
  // files are open, the task was refused, no store of that kind), the
  // request failed, or it succeeded.
  enum class storeRead { noStore, failed, done };
  // f(store) on the sequence, waited for, with the store of kind (and
  // target); f's result tells failed from done.
  template <class F>
  storeRead readStore(eDataType kind, int64 target, F f) {
    storeRead out = storeRead::noStore;
    onStores([&] {
      DataStore* s = store(kind, target);
      if (s != nullptr) out = f(*s) ? storeRead::done : storeRead::failed;
      return true;
    });
    return out;
  }
  storeSequence& storeSeq();
  bool initOther();
  // Empties the caches (not the own record, ticket, table sets, sdk id or
  // buffered messages).
  void unInitCacheMgr();
  dbUtils* getDbUtils();
  dbUtils* getGMBDbUtils();
  dbUtils* getMsgDbUtils();
  dbUtils* getBackMsgDbUtils();
  bool savePK1(unsigned char* pData, int len);
  int getPK1(unsigned char* pData);

  // ---- own user ----------------------------------------------------------
  bool initMyself();
  st_userBean getMyself();
  int64 getMyselfID();
  void setMyself(st_userBean& ub, int64 timestamp);
  bool isSameEnt(int64 targetID);

  // ---- buddies -----------------------------------------------------------
  bool initBuddy();
  // Page -1 when absent.
  st_buddyBean getBuddy(int64 userid);
  bool isBuddy(int64 userid);
  // A copy of the whole map; the engine's own walks use eachBuddy.
  std::map<int64, st_buddyBean> getBuddys();
  // Calls visit(id, buddy) for each cached buddy, in id order, under the
  // buddies' lock, without copying the map: visit only reads, takes no
  // other lock and waits for nothing.
  template <class F>
  void eachBuddy(F visit) {
    readBuddys([&](const buddyMap& map) {
      for (const st_buddyBean& b : map) visit(b.info.userid, b);
    });
  }
  // Calls look(map) with the whole map under the buddies' lock, as
  // eachBuddy its visit.
  template <class F>
  void readBuddys(F look) {
    CLockHelper guard(&m_buddyLocker, true);
    look(static_cast<const buddyMap&>(m_buddys));
  }
  // The map follows the file: each change below is written first and
  // reaches the map (and the host) only once the file holds it; a write
  // the file refused leaves the map as the file has it, so that the next
  // step that compares finds the difference again. The results say
  // whether the file holds the change.
  //
  // Writes the buddy's row when it differs from the cached one, then
  // takes it into the map.
  bool setBuddy(const st_buddyBean& buddy);
  // Removes the buddy's marks, recent contact, conversation and row (the
  // row last), then forgets what the file no longer holds.
  bool delBuddy_Box(int64 userid);
  // writeBuddys, then applyBuddys once the file holds the rows. del, ins
  // and upd are left empty.
  bool setBuddys(std::vector<st_buddyBean>& del, std::vector<st_buddyBean>& ins,
                 std::vector<st_buddyBean>& upd);
  // Writes rows on the store sequence, waited for (a statement that fails
  // fails the write).
  bool writeBuddys(buddyRows& rows);
  // writeBuddys posted as a task of b, which keeps rows until it is
  // decided; b tells whether the file holds them. False when refused.
  bool postBuddys(storeSequence::batch& b, std::shared_ptr<buddyRows> rows);
  // Rows the file holds into the map (moved: rows is left empty), then
  // the host's events: removed, changed, added (list flags 16, 8, 6).
  void applyBuddys(buddyRows& rows);
  // Room in the map for more contacts than it holds (a synchronisation's
  // estimate of its list), taken once.
  void reserveBuddys(size_t more);
  // out[page - 1] holds the buddies of each page; buddies whose page is
  // below 1 or above MAX_BUDDY_PAGE are removed.
  void getOrderedBuddys(std::vector<std::vector<st_buddyBean>>& out);
  // A pushed change (1, 2: set; 3: removed) and its page stamp; false
  // when the file did not take it. The pages of a change the file refused,
  // and those of a synchronisation's rows it refused (pagesUnstamped), are
  // not stamped by later pushes (unstampedPages) until a synchronisation
  // stamped them (pagesStamped).
  bool freshBuddy(int8 optype, int64 timeStamp, st_buddyBean& buddy);
  std::set<int32> unstampedPages();
  void pagesUnstamped(const std::set<int32>& pages);
  void pagesStamped(const std::set<int32>& pages);
  // The buddy's remark, else its name; "" for an unknown id.
  std::string getBuddyName(int64 memberid);
  std::string getGroupMemberName(int64 memberID, int64 groupID);

  // ---- groups ------------------------------------------------------------
  bool initGroup();
  // A default group (id 0) when absent.
  st_dbGroupBean getGroup(int64 groupID);
  // The row a pushed change starts from: the cached group, or a new row of
  // that id carrying the session's hidden mark when the group is hidden.
  st_dbGroupBean groupForChange(int64 groupID);
  std::vector<st_dbGroupBean> getGroups();
  void getGroupIDs(std::vector<int64>& ids);
  // The group list follows the file as the buddies' map does: a change
  // reaches the list once the file holds it, and the results say whether
  // it does.
  //
  // Writes the group's row when it differs from the cached one.
  bool setGroup(const st_dbGroupBean& group);
  // Stores the list of one kind (own or outer groups) and removes the
  // cached groups of that kind it does not list, each with its host event
  // once it is gone from the file. The stamps are written once the file
  // holds the whole list: in the same commit as its rows when it removes
  // nothing, after the removals otherwise.
  bool setGroups(std::vector<st_dbGroupBean>& groups, STAMP_TYPE type,
                 const std::vector<st_dbTimestampBean>& stamps = {});
  bool setInnerGroups(std::vector<st_dbGroupBean>& groups, int64 ts);
  // The outer list with the server's stamp per group; the stamps of outer
  // groups the server no longer lists are removed after the groups.
  bool setOuterGroups(std::vector<st_dbGroupBean>& groups, std::map<int64, int64>& ts);
  // Removes the group's marks, recent contact, member stamps, members,
  // conversation and row (the row last), then forgets what the file no
  // longer holds.
  bool delGroup_Box(int64 groupID);
  // A pushed change (1, 2: set; 31 to 33: gone); the list's stamp only
  // once the file holds it.
  bool freshGroup(int8 optype, int64 timeStamp, st_dbGroupBean& group);
  // The session's hidden groups, from the hidden-account map: cached groups
  // are marked or unmarked (cache and store), and a group that enters the
  // cache later in the session arrives marked when it is one of them.
  void setHiddenGroups(const std::set<int64>& ids);
  bool isNeedGGMFNet(int64 groupID);
  void setNeedGGMFnet(int64 groupID, int8 flag);
  void deleteNeedGGMFNet(int64 groupID);

  // ---- member-page timestamps ---------------------------------------------
  bool InitGroupMTs();
  // Makes the group's stored page stamps vts, then the cached ones once
  // the file holds them; whether it does.
  bool setGMTs(int64 groupID, const std::vector<st_dbGroupTmstamp>& vts);
  // One known page's stamp, as setGMTs.
  bool setGMT(int64 groupID, int32 page, int64 ts);
  bool getGMTs(int64 groupID, std::vector<st_dbGroupTmstamp>& vts);
  int64 getGMT(int64 groupID, int32 page);

  // ---- synchronisation timestamps ------------------------------------------
  bool initTimeStamp();
  void getTimeStamp(std::vector<st_dbTimestampBean>& out);
  void updateTimestamp(int16 type, const std::string& stampName, int64 ts);
  void updateBuddyTs(int32 page, int64 ts);

  // ---- server information of other enterprises ---------------------------
  bool initSrvInfo();
  // True when the enterprise is known with a non-empty srvName.
  bool getSrvInfo(int64 entID, st_dbServerInfo& info);
  void addSrvInfo(int64 entID, st_dbServerInfo& info);
  int getEmptySrv(std::vector<int64>& ids);

  // ---- session ticket, sdk id --------------------------------------------
  void setSessionTicket(st_Ticket& ticket);
  st_Ticket getSessionTicket();
  void setSdkID(int64& id) { m_sdkID = id; }
  int64 getSdkID() { return m_sdkID; }

  // ---- existing member and message tables ----------------------------------
  bool isGMExsit(const std::string& tbl);
  bool isGMExsit(int64 groupID);
  bool isMSGExsit(const std::string& tbl);
  bool addGMTbl(int64& id);
  bool addMSGTbl(int64& id);
  void delGMTbl(int64& id);
  void delMSGTbl(int64& id);
  std::map<int64, int8> getMsgMap();
  void getMsgTargetVt(std::vector<int64>& ids);

  // ---- local search --------------------------------------------------------
  int searchBuddy(std::string& key, std::vector<st_buddyBean>& out);
  int searchGroup(std::string& key, std::vector<st_dbGroupBean>& out);

  chatCacheMgr& getChatcache() { return m_chatChche; }

  // ---- recent contacts -----------------------------------------------------
  bool initRecontact(bool bUI);
  int setRecontact(st_dbReContactBean& bean);
  // The recent contacts as setRecontact changes them, without the row's
  // write: true, with the write that makes the row bean, when it changed.
  bool changeRecontact(st_dbReContactBean& bean, eFunctType& op);
  void updateRecontact(int64 targetID, std::vector<int64>& msgIDs);
  bool delReContact(int64 id);
  std::vector<st_dbReContactBean> getRecontacts();

  // ---- messages ------------------------------------------------------------
  // Tells the host of a stored message (event 39): run once the message's
  // task is stored, when the message is new to the host, with the tickets
  // of the told position the event carries (toldPending).
  using hostTell = std::function<void(const std::vector<int64>& tickets)>;
  // pRelUsers: null or a std::vector<int64> of the mentioned users (-1:
  // everybody). tell: what tells the host of the message once it is stored
  // (none: the host has it, as a message it sent). While the post-login
  // synchronisation runs the message is only buffered. The row moves into
  // the store's task.
  bool insertMessage(int64 targetID, st_dbMessageBean msg, void* pRelUsers,
                     hostTell tell = hostTell());
  void saveTmpMsg(st_dbMessageBean& msg);
  // Stores the buffered messages of the signed-in user in arrival order;
  // messages buffered for another user are dropped, never written into
  // this user's files. Called when the synchronisation ends or fails.
  void commitTmpMsgToDB();
  size_t tmpMsgCount();
  // Posts the store work of one message into batch (its row, then the
  // marks it allows; its recent contact once the batch has committed); the
  // row moves into its task.
  bool postMessage(msgStoreBatch& batch, int64 targetID, st_dbMessageBean msg,
                   const std::vector<int64>* rel, hostTell tell = hostTell());
  // A message batch ended, off the store sequence: stored holds what its
  // stored tasks left for after the commit (recent contacts, gap pulls,
  // told tickets), tells what tells the host of those new to it (each with
  // its task's effects), in the order they were stored, outcome how the
  // others failed. What was not stored is pulled again (pullRepair).
  using storedTell = std::pair<const hostTell*, const storedEffects*>;
  void batchEnded(const std::vector<const storedEffects*>& stored,
                  const std::vector<storedTell>& tells, const batchOutcome& outcome);
  // On the store sequence, as a message batch's task is decided: the
  // conversations whose first mark it started, and whether it is stored
  // (the marks stand) or taken back (they are lost, until a task of a
  // later group starts them and stores).
  void marksDecided(const std::vector<int64>& started, bool stored);
  // Posts the repair pull when it is due (to "other", inner_cmd_updateMsg
  // with a failedBatchPull) and the retries of refused lists that are
  // (listRefused), and keeps the repair's timer while anything is pending;
  // called where no engine lock is held (after a batch, at the end of a
  // pull or a synchronisation, at the timer's tick).
  void pullFailedBatch();
  // The posted repair pull did not run (a synchronisation was running,
  // whose own pull the failed batch may have been): the next
  // pullFailedBatch posts it again.
  void repairLater();
  // The repair pull begins (what repairEnded takes) and ends (ok: it got
  // the cursors); its end posts the next when due.
  unsigned repairStarted();
  void repairEnded(unsigned run, bool ok);
  // Whether pulls leave the conversation alone for now: a row of it a file
  // refused waits for its own retry (pullRepair).
  bool pullHeldBack(int64 targetID);
  // The client's timer id was the repair's: it ticked.
  bool repairTick(short timerID);

  // ---- lists the files refused (listRepair) ---------------------------------
  // A file refused rows of the contacts, the group list or a group's
  // members (group): the list is fetched and stored again on the repair's
  // schedule within the session (the contacts and the group list as at a
  // login, posted to "other" with a refusedListsPull; members as a member
  // refresh, inner_cmd_getGroupmember). Called where no engine lock is
  // held.
  void listRefused(listRepair::kind kind, int64 group = 0);
  // A run of the list begins, and ends (whole: it left the list whole in
  // the file); the list's retries end with a whole run that nothing was
  // refused in.
  unsigned listRunBegins(listRepair::kind kind, int64 group = 0);
  void listRunEnded(listRepair::kind kind, int64 group, unsigned run, bool whole);
  // The posted retry of the lists did not run (a synchronisation ran,
  // whose end looks again).
  void listsNotRun(int32 lists);
  // Some list of the kind waits for its retry: a pushed change of it does
  // not stamp its list or page, which the retry fetches again.
  bool listWaits(listRepair::kind kind);

  // ---- member pages owed (memberDebt) ----------------------------------------
  // Posts a refresh of each task's group (inner_cmd_getGroupmember): the
  // group is owed from now until a refresh of it commits its pages; the
  // settings row (IlogicMgr::membersOwed) is written on the client's timer,
  // never on the caller's channel. The number posted. Called where no
  // engine lock is held.
  size_t postMemberRefreshes(const std::vector<st_double64>& tasks);
  // A refresh of group begins on its worker: the row names the group when
  // this returns (it may wait for the settings file). Its number, for
  // memberRefreshRan; nothing for an ended session's work.
  uint64_t memberRefreshBegins(int64 group);
  // That refresh ended; committed: the group's pages are in the member
  // file. Only a committed refresh pays the group.
  void memberRefreshRan(int64 group, uint64_t run, bool committed);
  // The user no longer has the group: nothing is owed for it.
  void memberGroupGone(int64 group);
  // A user's session begins with the groups its row names (owed by the
  // last session; rowRead false: the row could not be read, and is read
  // again before anything writes it); the groups the last sessions left
  // owed (false while the row cannot be read); the session's end begins
  // (nothing is paid from then on); it ends, before its files close: the
  // row names exactly what is owed, or the client keeps it and writes it
  // on its timer.
  void openMemberDebt(int64 user, const std::vector<int64>& named, bool rowRead = true);
  bool carriedMemberDebt(std::vector<int64>& groups);
  void membersEnding();
  void closeMemberDebt();
  // The client's timer id was the member debt's: what the settings file
  // owes is written.
  bool memberDebtTick(short timerID);

  // ---- conversation marks (storedRun) ----------------------------------------
  // The one way a conversation's settable read mark moves: over run when
  // the run begins at or below the mark, then over the stored rows that
  // follow on without a hole. A conversation without a row gets one once it
  // has a mark. The mark after it; 0 when the conversation has none.
  int64 settleMark(dbMsghelper& helper, int64 targetID, const storedRun& run);
  // On the store sequence: the conversation's settable mark (0: none).
  int64 settableMark(dbMsghelper& helper, int64 targetID);
  // On the store sequence: writes the recent contacts' rows as the entries
  // of effects, in order, leave them (dbReContact::mergeRecontact), one
  // write per conversation but where an entry that does not replace the
  // row (a system kind) stands between.
  bool mergeRecontacts(const std::vector<const storedEffects*>& effects);
  // The recent-contact entries of effects, in order, that leave the rows
  // (and the list in memory) as all of them would: an entry that the same
  // conversation's next one replaces whatever the row holds (a plain
  // message before a later one) gives its place to that one, so that new
  // rows keep the order in which their conversations came.
  static std::vector<const st_dbReContactBean*> lastContacts(
      const std::vector<const storedEffects*>& effects);
  // On the store sequence: deletes the conversation's marks row; each of
  // its marks is read again from the file.
  bool deleteMarks(int64 targetID);
  // The gap pull of a conversation (at most one queued or running): the
  // newest id it is to reach, 0 when none is due.
  int64 gapPullEnd(int64 targetID);
  // The gap pull reached pulledTo (moved: the mark moved): the id it is to
  // reach now when a later gap widened it and it goes on, else 0 (it is
  // over, and the tells held for it run; the next gap posts a new one).
  int64 gapPullDone(int64 targetID, int64 pulledTo, bool moved);
  // The host is told of a message once, after its row is stored new, as a
  // pushed message (39) or in a pull's count (56, 57) - or, when the files
  // kept its row but the host was not told, by the next login (see
  // chatLogic::tellStoredUntold) or when a later task finds it above the
  // told position. The told position of a conversation is the newest
  // message the host was told of (the settable mark at least, for a row of
  // an older file). The task that decides to tell opens a ticket
  // (tellFrom); the event carries it (toldPending) and the file takes the
  // position once the event's callback returned (toldDelivered), in the
  // order the host got the events (settableMarks): so the files never say
  // more than the host got, and what a process that ended left untold is
  // told at the next login. A message the host sent moves the file's
  // position with its rows: the host has it.
  // On the store sequence: the told position of targetID, with what this
  // session's tasks decided to tell.
  int64 toldPosition(dbMsghelper& helper, int64 targetID);
  // On the store sequence, after toldPosition in the same task: the host
  // was told of targetID's messages up to msgID before.
  void toldUpTo(int64 targetID, int64 msgID);
  // On the store sequence, after toldPosition in the same task: the host
  // is to be told of targetID's messages from low up to upTo once the task
  // is stored; the ticket (0: none) goes with the event that tells them
  // (with the task's effects when it is a batch's: a task taken back takes
  // its tickets back). untold: the messages an earlier session left untold.
  int64 tellFrom(int64 targetID, int64 low, int64 upTo, bool untold = false);
  // On the store sequence, after toldPosition in the same task: the host
  // has targetID's messages up to upTo (it sent them); the file takes the
  // position with the task's group. untold as for tellFrom.
  void toldWithRows(int64 targetID, int64 upTo, bool untold = false);
  // On the store sequence: the tickets are delivered (the host has what
  // they tell), or taken back with their task.
  void toldNow(const std::vector<int64>& tickets);
  void toldTaken(const std::vector<int64>& tickets);
  // Before an event (the record event) that tells the host of stored
  // messages is posted, with the tickets of what it tells: false when the
  // user's files are closing or closed (the event must not be posted).
  bool toldPending(const void* event, std::vector<int64> tickets);
  // On the thread that delivers a told event (39, 56, 57): before the
  // host's callback, whether it may go (toldHanding), and once the
  // callback returned, its tickets go to the files with the store
  // sequence's next group, without waiting (toldDelivered); an event
  // dropped on its way hands over nothing (toldDropped).
  bool toldHanding(const void* event);
  void toldDelivered(const void* event);
  void toldDropped(const void* event);
  // What the session knows of holes and gap pulls is forgotten (the
  // session ends).
  void forgetSessionMarks();
  bool updateMsgID(req_sendMessage* clireq, int64& messageID, int64& lastMsgID,
                   int64& sendTime, int type);
  void updateMsgType(int64 targetID, int64 msgID, int type);

  // ---- pushes to the host --------------------------------------------------
  // Whom a record of the caches is for: the host's callback (a push of the
  // engine's own, which no synchronous caller takes), or the caller of the
  // host command being handled (its answer, which a synchronous caller of
  // that command waiting under the record's localID takes).
  enum hostReach { to_callback, to_caller };
  // The own record, the whole contact list: false when there is nothing
  // to send (no own record yet, no contact), and nothing was sent.
  bool sendMySelftoUI(hostReach to);
  bool sendBuddyToUI(hostReach to);
  void sendBuddyToUI(int flag, std::vector<st_buddyBean>& buddies, hostReach to);
  void sendGroupListtoUI(hostReach to);
  // The recent conversations (command 30). To a synchronous caller of 30:
  // one record with every conversation (flag 5), which answers it. To the
  // host's callback: pages (flags 1, 2, 4; one record of flag 5 when 30 or
  // fewer), which answer no synchronous caller and reach the callback one
  // after another, no other record of 30 between them. False when the last
  // record could not be taken.
  bool sendContactoUI(hostReach to = to_callback);
  // One changed conversation (flag 8), to the host's callback.
  bool sendContactoUI(st_dbReContactBean& entry);
  bool buildRecontact(st_reContact& rc);

  // IuserDbHost
  std::string getRootpath() override;
  int64 getUserId() override;
  std::string getDbCryptKey() override;
  unsigned int loginSession() override;
  DataMgr* getDataMgr() override;
  void initPluginDb(bool bEncrypt) override;
#ifdef IM_LEGACY
  void unInitPluginDb() override;
#endif
  void logLine(int level, const char* tag, const std::string& text) override;

  // IMsgSearchHost: display names of the message search.
  bool searchGroup(int64 groupID, st_dbGroupBean& group) override;
  bool searchBuddy(int64 userID, st_buddyBean& buddy) override;
  DataStore* searchStore(eDataType kind, int64 targetID) override;

  cacheMgr(const cacheMgr&) = delete;
  cacheMgr& operator=(const cacheMgr&) = delete;

 private:
  // One message buffered during the synchronisation, with the user whose
  // session received it.
  struct tmpMsg {
    int64 userID;
    int64 targetID;
    st_dbMessageBean msg;
    bool hasRel;
    std::vector<int64> relUsers;
    hostTell tell;
  };

  void log(int level, const char* tag, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // The calling work is of another session than the files' (one that
  // ended).
  bool endedSessionsWork();
  // After a refused task: logs it when the calling work is of another
  // session than the files'.
  void noteRefusal();
  // The contacts' rows written on the sequence (writeBuddys' task).
  bool putBuddys(buddyRows& rows);
  // Posts the retries of the refused lists that are due (pullFailedBatch).
  void postDueLists();
  DataStore* store(int kind, int64 targetId = 0);
  // On the store sequence: writes the stamp rows in one request (nothing
  // for none).
  void writeStamps(const std::vector<st_dbTimestampBean>& stamps);
  static st_dbTimestampBean stampRow(int16 type, const std::string& stampName, int64 ts);
  // On the store sequence, a task of a message batch: stores one message,
  // the row first, then the marks; entry (the recent contact, its sender's
  // name read from the caches) is left for after the commit, and whether
  // the message is new to the host.
  // hostHears: an event tells the host of the message once it is stored
  // (else the host has it: it sent it).
  bool storeMessage(int64 targetID, st_dbMessageBean& msg, const std::vector<int64>* rel,
                    int64 myID, const std::shared_ptr<const st_dbReContactBean>& entry,
                    bool hostHears);
  // Queues a task so that a group of the store sequence comes, whose
  // pending writes take the delivered tickets (toldNow, written with that
  // group), without waiting; false when the sequence refused it.
  bool handTold();
  // The files close: what the host got goes to them first, and the told
  // events still on their way are revoked (toldHandOff::closing).
  void closeTold();
  void moveReadMarks(int64 targetID, const st_dbMessageBean& msg,
                     const std::vector<int64>* rel, int64 myID);
  // Asks for the messages of the conversation before msgID that a pushed
  // message showed missing (or widens the pull already due); held: what
  // tells the host of pushed messages of a conversation without a mark,
  // run once that pull is over (at once when none is posted), so that the
  // host meets the conversation with its mark stored.
  using heldTells = std::vector<std::function<void()>>;
  void pullGap(int64 targetID, int64 msgID, heldTells held = heldTells());
  // A failed batch of this session took back the conversation's first
  // messages: its next message does not start the mark past them. Read on
  // the store sequence, by the task that may start the mark.
  bool lostBefore(int64 targetID);
  // Posts the recent contact's row write op (insert or update) of row.
  void postRecontact(eFunctType op, const st_dbReContactBean& row);
  // On the store sequence: deletes the conversation's marks and its recent
  // contact's row.
  bool dropReContact(int64 id);
  // The recent contact the file no longer holds leaves the list.
  void forgetReContact(int64 id);
  // A refreshed group list's rows, not yet in the list (the caller's rows
  // get their pinyin and the level bits they keep), and the ids of the
  // cached groups of that kind it no longer lists.
  struct groupListChanges {
    std::vector<st_dbGroupBean> updated;
    std::vector<st_dbGroupBean> inserted;
    std::vector<int64> removed;
  };
  groupListChanges groupListDiff(std::vector<st_dbGroupBean>& groups, bool outer);
  // Rows the file holds into the group list (replacing those of their id).
  void keepGroups(const std::vector<st_dbGroupBean>& rows);
  // On the store sequence: the member's remark, else name, in the group's
  // member table; "" when it holds none.
  std::string storedMemberName(int64 memberID, int64 groupID);
  void bufferMessage(int64 targetID, st_dbMessageBean msg, const std::vector<int64>* rel,
                     hostTell tell);
  // Server name of another enterprise's object into srvName, registering
  // the enterprise while its name is unknown. Nothing with interworking off
  // or for an object of the own enterprise.
  void fillSrvName(int64 objectID, std::string& srvName);
  // Posts a record taken from the pool, to whom `to` names; the record is
  // returned to the pool when the post fails.
  bool post(unsigned short cmd, _sdkrespcmd_base* rec, hostReach to);
  // Records of 30 for the host's callback, in order: the plug-ins' stage
  // runs first, with no lock held, then they are offered under
  // m_contactPostLocker, so that no other record of 30 comes between them.
  // A record not posted goes back to the pool; false then.
  bool toCallback(const std::vector<resp_reContactList*>& recs);
  // A buddy list record of flag for a vector or map of buddies; null for
  // an empty collection or when no record can be taken.
  template <class C>
  resp_buddyList* buildBuddyList(int flag, const C& buddies);
  // Builds the host's view of one entry.
  st_reContact viewOf(const st_dbReContactBean& entry);
  // Re-derives one entry from its conversation's newest message; without
  // one its text (and, with clearProps, its properties) is emptied.
  void rederive(st_dbReContactBean& entry, bool clearProps);
  void removeBuddyPages(std::vector<st_buddyBean>& bad);

  IlogicMgr* m_pLogic;
  IClient* m_client;
  IheadImgCheck* m_imgCheck;
  std::unique_ptr<userDb> m_userDb;
  // The settable marks between the store sequence's reads, and what it
  // learnt of the rows above them (its own).
  settableMarks m_settable;
  std::atomic<int64> m_dbUserID;  // user whose files are open; 0 while closed

  CLocker m_contaceLocker;
  std::vector<st_dbReContactBean> m_vtRecontact IM_GUARDED_BY(m_contaceLocker);
  // Held while toCallback offers one list's records of 30 (the offers never
  // wait); guards no data.
  CLocker m_contactPostLocker;
  buddyMap m_buddys IM_GUARDED_BY(m_buddyLocker);
  // Buddy pages with a pushed change the file refused this session.
  std::set<int32> m_unstampedPages IM_GUARDED_BY(m_buddyLocker);
  CLocker m_buddyLocker IM_ACQUIRED_AFTER(m_contaceLocker);
  CLocker m_timeStampLocker;
  std::vector<st_dbTimestampBean> m_vtTimeStamp IM_GUARDED_BY(m_timeStampLocker);
  CLocker m_groupLocker IM_ACQUIRED_AFTER(m_contaceLocker);
  std::vector<st_dbGroupBean> m_vtGroup IM_GUARDED_BY(m_groupLocker);
  CLocker m_groupTsLocker;
  dbMAPMemTsp m_vtMtsGroup IM_GUARDED_BY(m_groupTsLocker);
  CLocker m_srvInfoLocker IM_ACQUIRED_AFTER(m_buddyLocker, m_groupLocker);
  std::map<int64, st_dbServerInfo> m_stvInfoMap IM_GUARDED_BY(m_srvInfoLocker);
  CLocker m_selfLocker IM_ACQUIRED_AFTER(m_buddyLocker, m_groupLocker);
  st_userBean m_myself IM_GUARDED_BY(m_selfLocker);
  CLocker m_ticketLocker;
  st_Ticket m_SessonTicket IM_GUARDED_BY(m_ticketLocker);
  chatCacheMgr m_chatChche;
  std::map<int64, int8> m_groupMemrefrushFlagMap IM_GUARDED_BY(m_groupLocker);
  std::set<int64> m_hiddenGroups IM_GUARDED_BY(m_groupLocker);
  CLocker m_mapGMTblocker;
  std::map<int64, int8> m_mapGMTbl IM_GUARDED_BY(m_mapGMTblocker);
  CLocker m_mapMsglocker;
  std::map<int64, int8> m_mapMsgTbl IM_GUARDED_BY(m_mapMsglocker);
  CLocker m_msgStatusLocker;
  std::map<int64, int8> m_updateMap IM_GUARDED_BY(m_msgStatusLocker);
  int64 m_sdkID;
  CLocker m_tmpMsglocker;
  std::vector<tmpMsg> m_tmpMsgVt IM_GUARDED_BY(m_tmpMsglocker);
  // Innermost: the store sequence takes it as a batch's tasks are decided
  // and run.
  CLocker m_markLocker{lockLedger::innermost};
  // Conversations whose first messages a failed batch of this session took
  // back.
  std::set<int64> m_lostBefore IM_GUARDED_BY(m_markLocker);
  // The gap pull due per conversation: the newest id it is to reach, and
  // the tells held for its end.
  struct gapPull {
    int64 upTo = 0;
    heldTells held;
  };
  CLocker m_gapLocker;
  std::map<int64, gapPull> m_gapPulls IM_GUARDED_BY(m_gapLocker);
  // The told events on their way to the host (toldPending).
  toldHandOff m_toldEvents;
  // When what the files did not take is pulled again, and the timer that
  // ticks while anything of it is pending (-1: none).
  pullRepair m_repair;
  // When the lists the files refused are fetched again (same timer).
  listRepair m_lists;
  // The member pages the session owes, and the row naming them.
  memberDebt m_debt;
  CLocker m_repairTickLocker;
  short m_repairTick IM_GUARDED_BY(m_repairTickLocker) = -1;
  // The one-shot timer that writes the member debt, and when it is due
  // (the engine's clock).
  short m_debtTick IM_GUARDED_BY(m_repairTickLocker) = -1;
  int64 m_debtTickDue IM_GUARDED_BY(m_repairTickLocker) = 0;
  // Asks for m_debt.settle() in ms (earlier than one asked for already).
  void settleDebtIn(int64 ms);
};

}  // namespace imsdk

#endif
