// chatLogic: messages, read marks, history and files of conversations. One
// object is built on a handler's stack per command; its operations return
// true for success (several return true in every case).
#ifndef IMSDK_CHATLOGIC_CHATLOGIC_H
#define IMSDK_CHATLOGIC_CHATLOGIC_H

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ap_types.h"
#include "cmd/recMessage.h"
#include "common/imTypes.h"
#include "dbMgr/dbMessage/dbMessage.h"

namespace imsdk {

class IlogicMgr;
class cacheMgr;
struct st_dbServerInfo;
class DataStore;
class dbMsghelper;
class storedRun;
class msgStoreBatch;
struct remoteOutcome;

class chatLogic {
 public:
  // The cache is that of logic (none without a logic manager).
  explicit chatLogic(IlogicMgr* logic);

  // ---- file lists and file servers (chatFiles.cpp) --------------------------
  // req_getFileList / resp_getFileList: one page of the file table; false
  // without a file table or when the query fails.
  int getFileList(void* request, void* response);
  // The same for a group, after the group's changed file pages were
  // fetched from the server; 0 when the page stamps cannot be had.
  int getGroupFileList(void* request, void* response);
  // req_getFileInfos / resp_getFileInfos: the files of given messages; 0.
  int getFileInfos(void* request, void* response);
  // Another enterprise's file server; true when the server named one.
  bool getSrvInfo(int64 entID, st_dbServerInfo& info);
  // Its address, or its name when bName is set; "" on any failure.
  std::string getEntFServer(int64 entID, bool bName);
  // ---- messages: sending, offline pull, read marks, history, deletion ----
  // Sends the host's message (19) and posts the answer as 19 with bsync;
  // the row is kept locally with the server's ids, or with a local id when
  // the send failed or the message is local only. True when the server
  // accepted it or it was kept locally only.
  bool sentMessage(void* request, void* response, bool bsync);
  // The row of a sent message with the server's ids.
  void recordLocalDBTable(req_sendMessage* request,
                          com::yox::im::ap::SendMessageResult& result);
  // The row of an unsent or local-only message under a new local id, which
  // is handed back in request->targetID.
  void recordLocalDBTableEx(req_sendMessage* request);
  resp_msgBean __set_resp_msgBean(const com::yox::im::service::MessageStorageBean& msg);
  void resp_toDBMsg(const resp_msgBean& msg, st_dbMessageBean& row);

  // Login synchronisation: every conversation's missed messages, marks and
  // the events 56/57. repair: the pull repairs what the files did not take
  // (pullRepair), and a conversation held back for a row a file refused
  // (cacheMgr::pullHeldBack) waits for its own retry. beforeStore, if
  // given, runs once before the pull hands a message to the store or
  // tells the host anything; its first rounds may be fetched before.
  // groups, if given, are the groups the cursors are asked for (else the
  // cached ones). False when the cursors did not come.
  bool updateOfflineMsgs(bool repair = false, std::function<void()> beforeStore = {},
                         const std::vector<int64>* groups = nullptr);
  // One bounded round of a conversation's pull from localMaxSetReadedID
  // (the conversation's settable mark; without one, 0, from the cursor's
  // read mark): 1 when the round was cut by the bound and the conversation
  // goes on after its newest message, 0 when it is complete or a page
  // failed.
  int getOfflineMsgs(com::yox::im::service::MessageStorageCursor cursor,
                     int64& localMaxSetReadedID, std::vector<resp_msgBean>& unReadMsgs,
                     std::vector<resp_msgBean>& deviceMsgs);
  // The messages of one conversation from its settable mark up to upTo (a
  // gap a pushed message showed), pulled, stored and reported as the
  // offline pull does; a conversation without a mark whose pull the server
  // answered, which stored all it gave and left it without a mark, starts
  // its mark at upTo (startMarkAt).
  // Whether the mark moved.
  bool pullConversation(int64 targetID, int64 upTo);
  int getMsgsFromNet(int64 targetID, int64 messageID, int size,
                     com::yox::im::ap::MessageStorageResult& result);
  // One page of the messages after start, asked for size of them; a page
  // too large to be read whole (err_sdk_tooLarge) is asked again with half
  // as many. Then size is what the next page may ask for (back up to a
  // full page). 0 for a page read whole; 1 for a page of the one message
  // after start, too large even alone, which came without its long texts:
  // the host was told (event 39 with err_sdk_tooLarge, the message without
  // its text), and the pull passes it without storing it; -1 when the page
  // failed.
  int fetchPage(int64 targetID, int64 start, int& size,
                com::yox::im::ap::MessageStorageResult& page);
  // Event 39 with err_sdk_tooLarge for a message of the conversation
  // targetID that cannot be received.
  void tellTooLarge(int64 targetID, const com::yox::im::service::MessageStorageBean& message);
  // The page's messages after lowerBound that carry a text move into out;
  // the page keeps their ids. Returns the page's count.
  int filterUnreadMsgs(com::yox::im::service::Messages& page, int64 lowerBound,
                       std::vector<com::yox::im::service::MessageStorageBean>& out);
  // Stores both lists of one conversation, which hold every message after
  // maxId up to the newest of them, and moves its marks.
  void saveMsgtoDb(int64 targetID, int64& maxId, std::vector<resp_msgBean>& unreadMsgs,
                   std::vector<resp_msgBean>& deviceMsgs);
  // One pulled list's rows, made before its task is posted so that the
  // store sequence only writes them: the messages newer than the round's
  // start, and which of them is the newest.
  struct pulledRows {
    std::vector<st_dbMessageBean> rows;
    size_t newest = 0;
  };
  // Both lists of a round, and the first message of them (the device's
  // first) that mentions the user, 0 for none.
  struct pulledLists {
    pulledRows device;
    pulledRows unread;
    int64 atMsgID = 0;
  };
  // The rows of msgs newer than after; atMsgID, when 0, becomes the first
  // of them that mentions the user (myID).
  pulledRows rowsOf(const std::vector<resp_msgBean>& msgs, int64 after, int64 myID,
                    int64& atMsgID);
  // On the store sequence, in a task of a message batch: stores list,
  // leaving the ids new to the host (new to the table, or above told, the
  // conversation's told position) and the recent contact of the newest in
  // the task's effects; false when a file refused a row (nothing of the
  // list is then stored).
  static bool storeRows(DataStore* store, pulledRows& list, int64 told);
  void transMsgVtTagrgetid(std::vector<resp_msgBean>& msgs);
  // Before a list is handed to the store sequence: each message in its
  // conversation, the conversation's cached window dropped.
  void readyForStore(std::vector<resp_msgBean>& msgs);
  // The conversation's settable read mark as stored.
  int64 storedMark(int64 targetID);
  void getMaxIDMsg(std::vector<resp_msgBean>& msgs, st_ureadMsgList& entry);
  int pullUnReadMsg(int64& targetID);

  // Read marks (21) and system messages (78, 79).
  bool setMsgReaded(void* request, void* response);
  // Sends the queued read marks in queue order: each the server takes
  // (code 0) leaves the queue, that mark alone. A mark not newer than one
  // of its conversation the server took before in this flush (or than
  // coveredUpTo for coveredTarget, a mark sent just before) is not sent,
  // so that it cannot take the server's mark back, and leaves the queue.
  // Every mark sent sets its local mark, which only moves forward.
  void flushReadMarks(int64 coveredTarget = 0, int64 coveredUpTo = 0);
  int setSysMsgReaded(void* request);
  int getSysMsgList(void* request, void* response);

  // Local history (31, 127, 27), searches (121, 122), import (132), pins
  // (129).
  bool getHistoryMsg(void* request, void* response);
  int getAppointMsg(void* request, void* response);
  void getMsgByType(void* request, void* response);
  bool msgGlobalSearch(void* request, void* response);
  bool msgDetailSearch(void* request, void* response);
  void msgImport(void* request, void* response);
  void chatTop(void* request, void* response);
  // Orders messages by conversation (signed ids).
  static bool cmpByTargetId(const st_msgBean& a, const st_msgBean& b);

  // Delayed messages (139, 140) and deletion (128): local first, then the
  // server. delMessage gives 0 when local rows could not be deleted, else 1.
  int delDelayMessage(void* request, void* response);
  int updateDelayMessage(void* request, void* response);
  int delMessage(void* request, void* response);
  void updateContactFromDelmsg(void* request);
  // ---- end of messages ----

  chatLogic(const chatLogic&) = delete;
  chatLogic& operator=(const chatLogic&) = delete;

 private:
  // ---- messages ----
  // What the host is told of one kind of a round's messages: their count
  // and the newest of them.
  struct pulledKind {
    int32 count = 0;
    st_msgBean newest;
    // The told tickets its event carries (cacheMgr::tellFrom).
    std::vector<int64> tickets;
  };
  // One conversation of a pull: where it stands.
  struct pulledConversation {
    com::yox::im::service::MessageStorageCursor cursor;
    int64 targetID = 0;
    int64 markBefore = 0;  // the local settable mark before the pull
    // The end of what the pull stored without a hole (the mark before the
    // pull at first).
    int64 from = 0;
    // Where its next round begins: the end of its last round fetched, ahead
    // of from while that round is stored.
    int64 next = 0;
    bool more = false;    // its last round fetched was cut by the bound
    int inHand = 0;       // its rounds fetched and not yet decided
    bool failed = false;  // a page call of it failed
  };
  // No task of a batch.
  static constexpr size_t kNoTask = static_cast<size_t>(-1);
  // One round of a conversation: its messages between the fetch and the
  // store.
  struct pulledRound {
    pulledConversation* conversation = nullptr;
    int64 targetID = 0;
    int64 from = 0;         // the round holds every message after here ...
    int64 covered = 0;      // ... up to here
    bool cut = false;       // the round was cut by the bound: more is to come
    bool passes = false;    // it passes a message too large to receive
    bool failed = false;    // a page call failed: it ends where that page began
    size_t task = kNoTask;  // its task in the batch that stores it
    bool stored = false;    // decided: its task is stored
    std::vector<resp_msgBean> unread;
    std::vector<resp_msgBean> device;
  };
  // Rounds stored together, as one batch of the store sequence.
  struct roundsInStore {
    std::vector<pulledRound> rounds;
    std::unique_ptr<msgStoreBatch> batch;
  };
  // A pull over the conversations of cursors: fetching the next rounds
  // overlaps storing the last ones.
  struct pullState {
    std::vector<com::yox::im::service::MessageStorageCursor> cursors;
    bool login = false;  // the login's pull, which waits while the host is behind
    size_t next = 0;     // the first conversation not yet begun
    // The conversations' marks as stored, read ahead up to marksTo.
    std::vector<int64> marks;
    size_t marksTo = 0;
    // Conversations begun and not yet reported, in the cursors' order.
    std::deque<pulledConversation> open;
    // The groups whose unread messages the host was told of, in order
    // (written by the batches' follow-ups).
    std::vector<int64> unreadGroups;
    // Runs once before a message is handed to the store or anything is
    // told (then emptied).
    std::function<void()> beforeStore;
  };
  // Starts the mark of a conversation without one at msgID, when that
  // message is stored; whether it started.
  bool startMarkAt(int64 targetID, int64 msgID);
  // Runs what the pull must wait for before it stores or tells anything.
  static void beforeStoring(pullState& pull);
  // Pulls the conversations of pull, storing their rounds as they come and
  // calling done for each once its last round is decided, in order. At
  // most one batch of rounds is stored while the next is fetched; each
  // batch is decided, and the host told of what it stored, as soon as its
  // group commits (tellRounds, a follow-up of the batch).
  void pullRounds(pullState& pull, const std::function<void(pulledConversation&)>& done);
  // Fetches the next rounds to store: further rounds of a conversation
  // that has more, else the first rounds of the next conversations. False
  // when nothing is left to fetch or the synchronisation stops.
  bool fetchRounds(pullState& pull, roundsInStore& into);
  // Reads the marks of the conversations the next first rounds may take,
  // while nothing of the pull waits on the store sequence.
  void readMarksAhead(pullState& pull);
  // Hands the rounds to the store sequence, leaving out those of a
  // conversation whose earlier round was not stored.
  void handOver(roundsInStore& store);
  // Off the pull's thread, once the rounds are handed over: waits until
  // they are decided, marks each round stored or not and tells the host of
  // the messages each stored round's task found new to it (events 56/57
  // per conversation and kind); the groups among them with unread messages
  // are added to unreadGroups.
  void tellRounds(roundsInStore& store, std::vector<int64>& unreadGroups);
  // At a login, before its pull: the messages the files hold up to each
  // conversation's mark and the host was never told of (a process ended
  // before the events reached the callback) are told from the rows, split
  // by the server's read marks of cursors (else the local read mark).
  void tellStoredUntold(
      const std::vector<com::yox::im::service::MessageStorageCursor>& cursors,
      pullState& pull);
  // After tellRounds: a round not stored ends its conversation's pull at
  // the mark it found, where the next pull starts.
  void decideRounds(roundsInStore& store);
  // Fetches one round of a conversation from r.from: its messages, how far
  // it reaches without a hole, whether more is to come.
  void fetchRound(const com::yox::im::service::MessageStorageCursor& cursor, pulledRound& r);
  // Posts into batch the store of both lists of one conversation, run being
  // what they hold without a hole; their rows are made here.
  bool postPulled(msgStoreBatch& batch, int64 targetID, const storedRun& run,
                  std::vector<resp_msgBean>& unreadMsgs,
                  std::vector<resp_msgBean>& deviceMsgs);
  // On the store sequence: stores both lists and moves the conversation's
  // marks over run (cacheMgr::settleMark); false when a file refused a row
  // (the task is then taken back whole).
  bool storePulled(int64 targetID, const storedRun& run, pulledLists& lists);
  // An event 56/57 made and not yet posted, with the told tickets it
  // carries.
  struct toldEvent {
    unsigned short cmd;
    resp_msgList* record;
    std::vector<int64> tickets;
  };
  using toldEvents = std::vector<toldEvent>;
  // Adds a conversation's events 56/57 (the count, the newest message and
  // the told tickets of each kind) to out; an unread group conversation is
  // added to unreadGroups.
  void addTold(toldEvents& out, int64 targetID, const pulledKind& unread,
               const pulledKind& device, std::vector<int64>& unreadGroups);
  // Posts the events, their told tickets pending first (toldPending); none
  // once the user's files close.
  void postTold(toldEvents& events);
  DataStore* messageStore(int64 targetID);
  DataStore* backStore(int64 targetID);
  // Sends one queued or new read mark (32); true when the call completed.
  bool sendReadMark(int64 targetID, int64 msgID, com::yox::im::ap::CommonDataResult& result);
  void setLocalReadMark(int64 targetID, int64 msgID);
  // A message the server accepted: its row (a resend's row takes the
  // server's ids) and a file's transfer row.
  void storeSent(req_sendMessage* req, int16 type, bool resend,
                 com::yox::im::ap::SendMessageResult& result);
  // A message the server did not take (the call's outcome sent): answered
  // with the server's refusal and its text, or -1 when no answer came or
  // it named no message; a first try stored to be sent again, unless it
  // was refused as too large to send (err_sdk_tooLarge).
  void answerUnsent(req_sendMessage* req, resp_sendMessage* resp, int16 type, bool resend,
                    const remoteOutcome& sent,
                    const com::yox::im::ap::SendMessageResult& result, bool bsync);
  // ---- end of messages ----

  IlogicMgr* _plogic;
  cacheMgr* _cache;
};

}  // namespace imsdk

#endif
