// groupLogic: groups and their members. One object is built on a
// handler's stack per command (or per synchronisation step) and keeps
// nothing between calls; the groups live in the cache and "im_group", the
// members in one table per group, the page and list stamps in their stamp
// tables. It reaches the cache through its logic manager whenever it needs
// it.
//
// Command operations take the command's request and response records as
// void* and return 1 for success, 0 for failure (the host sees only the
// response's code); setUserGroupImage and getUserGroupImage return the
// response code instead. The packed level and settings words of a group
// row are laid out in cmd/groupWord.h.
#ifndef IMSDK_GROUPLOGIC_GROUPLOGIC_H
#define IMSDK_GROUPLOGIC_GROUPLOGIC_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"

namespace imsdk {

class IlogicMgr;
class cacheMgr;
class orderedFollowUp;
struct st_dbSysMsgBean;
class DataStore;
class _sdkrespcmd_base;

class groupLogic {
 public:
  explicit groupLogic(IlogicMgr* logic);

  // ---- synchronisation of the group list and the group system messages --
  // The own groups when the list stamp (groupListID of the server's
  // Timestamp) is newer than the stored one or no group is cached, then
  // the outer groups; the group list goes to the host when either was
  // looked at on the server. Without tellAfter the rows are decided and the
  // host told before this returns; with it, both follow on tellAfter
  // (behind what was handed to it before) while this returns once the
  // lists are fetched, and listed (when given) gets the groups the cache
  // holds once they are decided: a fetched list's groups for its kind, the
  // cached ones for a kind not fetched. The stored stamps are those of
  // stored when given (read by readGroupStamps, nothing written to them
  // since), else read here. Returns 1.
  struct groupStamps {
    std::map<std::string, int64> own;
    std::map<std::string, int64> outer;
  };
  int updateGroups(int64 listStamp, orderedFollowUp* tellAfter = nullptr,
                   const groupStamps* stored = nullptr, std::vector<int64>* listed = nullptr);
  // The stored stamps of the own list and of the outer groups.
  groupStamps readGroupStamps();
  // The file holds the own list under listStamp or a later stamp.
  bool ownListStampedAs(int64 listStamp);
  // The outer groups when a server stamp differs from the stored one;
  // false when the stamps could not be fetched.
  bool updateOutGroups();
  // The groups of kind STAMP_TYPE_GROUP (own) or STAMP_TYPE_OUTGROUP
  // (outer) as rows; false (rows empty) when the fetch failed or the
  // server refused it, or for another kind.
  bool getGroupfromNet(std::vector<st_dbGroupBean>& rows, STAMP_TYPE kind);
  // pc | phone << 8 | html << 16, each as an unsigned byte.
  static int32 buildGroupMsgSet(int8 pc, int8 phone, int8 html);
  // Invitations, join requests and join answers from the newest stored one
  // on, into the system messages. Each step runs whatever the others did.
  void updateGroupReqAndResp();
  // Group requests of kind 1 (invitations) or 2 (join requests) whose id is
  // not below startId; false when the call failed or there is no store.
  bool getGroupReqFromNet(int64 startId, int8 kind);
  // Group answers whose id is not below startId.
  bool getGroupRespFromNet(int64 startId);

  // ---- members ---------------------------------------------------------
  // Brings the group's member table in step with the server's pages,
  // storing each page as it arrives (removals once every page arrived);
  // false when a server call did not complete, the list passed the
  // synchronisation's bounds (pages, members; logged) or the file did not
  // take every row. A page is stamped only when the file holds every row
  // of it; the others keep the stamps they had, and the group's members
  // are refreshed again on the repair's schedule (cacheMgr::listRefused).
  bool getGroupMemListFromNet(int64 groupID);
  // Fetches the stored pages listed (server page = stored page + 1) and
  // sorts their members into added rows, changed rows (a member moved to
  // another page included) and removed ids. Pages the server answered
  // with a non-zero code go to failedPages when given. False when a call
  // did not complete or the list passed the bounds.
  bool updateGrpMemFromNet(const std::vector<int>& pages, int64 groupID,
                           std::vector<st_dbGroupMemberBean>& added,
                           std::vector<st_dbGroupMemberBean>& changed,
                           std::vector<int64>& removed,
                           std::vector<int>* failedPages = nullptr);
  // The stored members into resp_getGroupMemList; 1.
  int get_GroupMemList(int64 groupID, void* response);

  // ---- creation and membership (server calls) -------------------------
  int createGroup(void* request, void* response);
  int deleteGroup(void* request, void* response);
  int transferGroup(void* request, void* response);
  int setGroupInfo(void* request, void* response);
  int applyIntoGroup(void* request, void* response);
  int applyIntoGroupResp(void* request, void* response);
  int inviteInGroup(void* request, void* response);
  int removeGroupMember(void* request, void* response);

  // ---- details and settings --------------------------------------------
  // Local reads answer err_sdk_rcNoexsit without a store and -1 for a
  // missing row.
  int getGroupDetailInfo(void* request, void* response);
  int getGroupVerifySet(void* request, void* response);
  int setGroupVerifySet(void* request, void* response);
  int getGroupMemDetailInfo(void* request, void* response);
  int setGroupMemDetailInfo(void* request, void* response);
  int setGroupMsgRemindType(void* request, void* response);
  int getGroupMsgRemindType(void* request, void* response);
  // Deletes the listed group files on the server, and locally those the
  // server deleted.
  int delGroupFiles(void* request, void* response);
  int setUserGroupImage(void* request, void* response);
  int getUserGroupImage(void* request, void* response);

  groupLogic(const groupLogic&) = delete;
  groupLogic& operator=(const groupLogic&) = delete;

 private:
  cacheMgr* cache();
  // getGroupMemListFromNet's refresh itself.
  bool refreshMembers(int64 groupID);
  // On the user's store sequence: the store of kind, or null over a closed
  // file (no user signed in).
  DataStore* store(int kind, int64 targetID = 0);
  // f(store) with that store, as a task of the user's store sequence;
  // false when there is no such store, the task was refused, or f
  // returned false.
  template <class F>
  bool withStore(int kind, int64 targetID, F f) {
    return onStores([&] {
      DataStore* s = store(kind, targetID);
      return s != nullptr && f(*s);
    });
  }
  bool onStores(std::function<bool()> task);
  // updateOutGroups against the outer stamps read before; the list's rows
  // are handed to followUp to store and, when given, kept in fetched.
  using groupRows = std::shared_ptr<std::vector<st_dbGroupBean>>;
  bool updateOutGroups(const std::map<std::string, int64>& stored, orderedFollowUp& followUp,
                       groupRows* fetched = nullptr);
  // The groups the cache holds once the fetched lists (null: that kind not
  // fetched) are stored, given what it held before them.
  static void groupsOnceStored(const std::vector<st_dbGroupBean>& cached, const groupRows& own,
                               const groupRows& outer, std::vector<int64>& ids);
  // The rows of the group requests of kind (answers) from startId on; false
  // when the call did not complete.
  bool fetchGroupReqs(int64 startId, int8 kind, std::vector<st_dbSysMsgBean>& rows);
  bool fetchGroupResps(int64 startId, std::vector<st_dbSysMsgBean>& rows);
  // The rows into the system messages; false without a store.
  bool storeSysMsgs(std::vector<st_dbSysMsgBean>& rows);
  // Stamps of one kind from the timestamp store (none without a store).
  void readStamps(STAMP_TYPE kind, std::map<std::string, int64>& stamps);
  // The parts of getGroupMemDetailInfo filled for the user himself and
  // for a buddy; true when they filled something.
  bool getMyselfInfo(void* request, void* response);
  bool getBuddyInfo(void* request, void* response);
  // Receives the rows that one fetched member page adds and changes.
  using memberPageSink =
      std::function<void(int stampPage, std::vector<st_dbGroupMemberBean>& added,
                         std::vector<st_dbGroupMemberBean>& changed)>;
  // The page walk of updateGrpMemFromNet, handing each page's rows to sink
  // on a follow-up thread, in page order, while the next page is fetched;
  // every sink call is done when it returns. listPages: the number of pages the server lists
  // (stored members of later pages are not counted against the bound).
  bool walkMemberPages(const std::vector<int>& pages, size_t listPages, int64 groupID,
                       const memberPageSink& sink, std::vector<int64>& removed,
                       std::vector<int>* failedPages);
  // Removes the members gone from the fetched pages and those of the
  // stamp pages past the list, in one transaction; whether the file took
  // it.
  bool removeMembers(int64 groupID, std::vector<int64>& ids,
                     const std::vector<int>& removedPages);
  // Reads the group's row; false without a store or row.
  bool readGroupRow(int64 groupID, st_dbGroupBean& row);
  // The stored row for a local read that answers resp: code 0 with the row,
  // else err_sdk_rcNoexsit without a store or -1 without the row (false).
  bool answerGroupRow(int64 groupID, _sdkrespcmd_base* resp, st_dbGroupBean& row);

  IlogicMgr* _plogic;
};

}  // namespace imsdk

#endif
