// dbMessage: the messages of one conversation, table "im_msg_" + the target
// id in decimal. Every conversation has the table twice: in the working-set
// file "imsg.db", trimmed to the newest messages, and in the history file
// "backimsg.db", which keeps everything. A store built with the user's
// IMsgStoreHost on the working-set connection (a working-set store)
// mirrors its writes into the history table and trims itself after
// inserts; any other store writes only its own table. The store also
// answers the two search codes over its own file (dbMsgSearch).
#ifndef IMSDK_DBMGR_DBMESSAGE_DBMESSAGE_H
#define IMSDK_DBMGR_DBMESSAGE_DBMESSAGE_H

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbMessage/storedRun.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

class IMsgStoreHost;

// One stored message; the fields follow the table's columns except uuid,
// which has none.
struct st_dbMessageBean {
  int64 toUserID = 0;
  int64 fromeUserID = 0;
  std::string body;
  int32 msgType = 0;    // < 256: user messages; 2: text
  int64 msgID = 0;      // server id, primary key
  int64 lateMsgID = 0;  // previous message of the conversation
  int64 time = 0;       // send time, milliseconds
  int32 burnAfterReading = 0;
  int32 status = 4;
  int64 targetID = 0;
  std::string msgProperties;
  int32 y = 0;
  int32 m = 0;
  int32 d = 0;
  std::string limitRange;  // user ids, each followed by ";"
  std::string format;
  std::string uuid;  // not stored
  int32 activeType = 0;
  int64 relatedMsgID = 0;
  int64 localID = 0;  // the client's id before the server assigned msgID
  std::string relatedUsers;
  std::string sourceID;
};

// A message id and the id of the message before it.
struct st_readed {
  int64 msgID = 0;
  int64 lastID = 0;
};

// Trimming of the working set: above HIGH rows, the oldest go down to LOW.
const int MSG_COUNT_HIGH_LEVEL = 5000;
const int MSG_COUNT_LOW_LEVEL = 3000;

// The stored rows of a conversation after `after` up to `upTo` (eTallyRange):
// how many are unread (above readUpTo and not sent by myID) and how many
// seen, and the oldest and newest of each (0: none).
struct storedTally {
  int64 after = 0;
  int64 upTo = 0;
  int64 readUpTo = 0;
  int64 myID = 0;
  int32 unread = 0;
  int32 seen = 0;
  int64 newestUnread = 0;
  int64 newestSeen = 0;
  int64 oldestUnread = 0;
  int64 oldestSeen = 0;
};

class dbMessage : public dbRowStore {
 public:
  // host: null or the user's message files the store belongs to.
  dbMessage(int64 targetID, dbUtils* db, IMsgStoreHost* host);
  ~dbMessage() override;

  // Checks (creates) the table when forceInit is set or not yet done; a
  // working-set store does the same for its history table.
  void init(bool forceInit) override;

  // The typed entry; see the table of codes in the source. The search codes
  // search this store's file, with names from the host's search host.
  bool request(eFunctType type, void* data, void* extra) override;
  using Database::delData;
  // Deletes the rows whose msgID (or time_) equals value; a working-set
  // store repeats it on the history table. The delete's success.
  bool delData(eKeyType type, int64 value) override;
  // Drops the table (a working-set store drops the history table first).
  bool delAll() override;
  // eKeyMsgId "msgID", eKeyTime "time_".
  std::string getColName(eKeyType type) override;

  // Reads report true also when nothing matched; false without a connection.
  bool getMessage(int64 msgID, st_dbMessageBean& msg);
  bool getDbMessageBySQL(const std::string& sql, std::vector<st_dbMessageBean>& msgs);
  bool getAllMessages(std::vector<st_dbMessageBean>& msgs);
  // ids: decimal ids separated by ","; false when a piece is no number.
  bool getMsgsById(const std::string& ids, std::vector<st_dbMessageBean>& msgs);
  bool getMsgByType(int32 type, std::vector<st_dbMessageBean>& msgs);
  // The newest user message (type < 256); false when there is none.
  bool getLastMsg(st_dbMessageBean& msg);
  bool getMaxMsgId(int64& maxMsgId);

  // The inserts and sets of a working-set store write both files or
  // neither: a row that either file refuses (a constraint, a trigger, a
  // failed statement) fails the call, and what it wrote is taken back -
  // at once when the call began the files' transactions (history committed
  // first), else by the caller whose transaction it joined (the store
  // sequence takes back a task that reports failure).
  //
  // A row whose id the table holds already is taken as stored (a working-set
  // store; any other store reports the refusal). fresh, when given, says
  // whether the row was added.
  bool insertMessage(const st_dbMessageBean& msg, bool* fresh = nullptr);
  // Stores the rows whose ids are new (rows without an id, of another
  // conversation or without a body are left out); fresh, when given, gets
  // the ids that were new, in the rows' order.
  bool insertMessages(const std::vector<st_dbMessageBean>& msgs,
                      std::vector<int64>* fresh = nullptr);
  bool updateMessage(const st_dbMessageBean& msg);
  bool updateMessages(const std::vector<st_dbMessageBean>& msgs);
  bool setMessage(const st_dbMessageBean& msg);
  // Inserts the rows whose ids are new and updates the others.
  bool setMessages(const std::vector<st_dbMessageBean>& msgs);
  // Re-keys the row stored under the local id oldId with the server's ids.
  bool updateMsgID(int64 oldId, const st_dbMessageBean& msg);
  bool updateMsgType(int64 msgId, int32 type);
  // Deletes the rows sent between the two times (inclusive); not mirrored.
  bool deleteMsgByTimeRang(int64 startTime, int64 endTime);
  // Messages of others with ids in (min, max].
  bool getMsgCount(int32& count, int64 myUserid, int64 min, int64 max);
  // Fills the counts and newest ids of t's range.
  bool tallyRange(storedTally& t);
  // Highest id up to which messages may be marked read, following the
  // lastMsgID chain from baseId over the newest ten user messages.
  bool getMaxCansetReadedId(int64 baseId, int64& maxId);
  // The settable mark once the stored rows above mark that follow on from
  // it without a hole are passed (storedRun::next), and whether rows remain
  // above it; false without a connection.
  bool followStored(int64 mark, storedRun::reach& out);

  // Reads rows of the 0.2.4 layout (device type in column 10); -1 without
  // a connection, else 0.
  int getDbMessageBySQLFor0_2_4(const std::string& sql, std::vector<st_dbMessageBean>& msgs);
  // The same for a page of at most `limit` rows with ids above afterId
  // and types below 15, in id order.
  int getPageFor0_2_4(int64 afterId, int32 limit, std::vector<st_dbMessageBean>& msgs);
  // Copies this store's user messages of types below 15, in pages of 500,
  // into dest; false when a page cannot be written.
  bool transferDB_0_2_5(dbMessage& dest);

  // tables[target id] = 0 for every message table of db.
  static void initMap(dbUtils* db, std::map<int64, int8>& tables);
  // Deletes messages of one conversation (targetID != 0) or of all: the
  // listed ids, else the time range when eTime != 0, else everything; in
  // the working-set file, then in the history file. False when a file is
  // not open or a deletion failed (the other deletions still ran).
  static bool delMessage(IMsgStoreHost* host, int64 targetID, int64 sTime, int64 eTime,
                         std::vector<int64>& idvt);
  static bool _delMessage(dbUtils* db, int64 targetID, int64 sTime, int64 eTime,
                          std::vector<int64>& idvt);
  // Imports the table MESSAGE of the message file at outerPath (opened
  // read-only, plain) into the working set. True when a row was read.
  static bool transferOuterDb(IMsgStoreHost* host, const std::string& outerPath);
  // Copies every conversation of the working-set file into pDb.
  static bool transferDB(IMsgStoreHost* host, dbUtils* pDb);
  // "im_msg_" + targetID in decimal.
  static std::string tableName(int64 targetID);

 private:
  // The history connection when this is a working-set store, else null.
  dbUtils* historyDb();
  // Runs write(store) on the history store of this conversation when this
  // is a working-set store: the one way writes reach the history file. The
  // history table is looked up once (and again after a forced init or
  // when it was dropped), not at every write.
  template <class Write>
  void mirror(Write write) {
    if (dbMessage* back = historyStore()) write(*back);
  }
  // The history store, built at the first write of a working-set store
  // (and again when the history connection object is another), its table
  // checked; null when this is no working-set store.
  dbMessage* historyStore();
  // Runs write() inside a transaction on this file and, for a working-set
  // store, the history file: when write() fails both are rolled back, else
  // the history commits first (see insertMessage). Transactions open
  // already are joined, and are the caller's to end.
  template <class Write>
  bool inBothFiles(Write write);
  // Runs a one-row write whose values bind() binds; the statement's success.
  template <class Bind>
  bool runWrite(const std::string& text, Bind bind) {
    return runOne(text, bind) == 1;
  }
  int readRows(const std::string& text, std::vector<st_dbMessageBean>& msgs);
  bool insertRow(dbCommand& cmd, const st_dbMessageBean& msg);
  // A working-set store's size after added new rows; trims the table when
  // it holds more than MSG_COUNT_HIGH_LEVEL.
  void keepRows(int32 added);
  void trim();

  bool search(eFunctType type, void* data, void* extra);

  IMsgStoreHost* m_host;
  int64 m_targetID;
  // The row's two insert statements on this table, made once: a message's
  // row runs one of them.
  const std::string m_insertText;
  const std::string m_insertNewText;
  // Rows of the table as this store last knew them, kept across inserts so
  // that they are not counted at each one; -1: count at the next insert.
  std::atomic<int32> m_rows;
  // The history store of a working-set store (the user's store sequence
  // alone writes a conversation).
  std::unique_ptr<dbMessage> m_history;
};

}  // namespace imsdk

#endif
