// dbSdk: a reader over one of the host's files ("imuser.db" or
// "backimsg.db") through the plug-in's read-only connection to it; it
// creates no table. Gives the signed-in user's id, message counts of the
// per-conversation tables (named "im_msg_" followed by the conversation's
// decimal id), a table-existence test and the host's stored timestamps.
// Used inside a zujDbScope of that connection.
#ifndef IMSDK_PLUGIN_DBSDK_H
#define IMSDK_PLUGIN_DBSDK_H

#include <map>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbUtils.h"

namespace imsdkzuj {

using imsdk::dbUtils;

class dbSdk {
 public:
  explicit dbSdk(dbUtils* db);

  // The first userID of im_user; 0 when there is none, -1 when the file
  // cannot be read (no open connection, a failed read).
  int64 getMyselfId();
  // The rows of the conversation's table; 0 when it has none or is missing,
  // -1 when the file cannot be read.
  int getTotalMsgCount(int64 targetID);
  // The conversations with the most messages, at most topN, largest count
  // first (equal counts: the table later in name order first), counts
  // above 0 only. type 1: rows of group conversations; 2: rows of the
  // others; 3: rows of group conversations whose ";"-separated
  // relatedUsers hold myID. 0; -1 when the file cannot be read (no open
  // connection, a failed read), with nothing added to the lists.
  int getMsgCountTopN(int64 myID, int topN, int8 type, std::vector<int64>& ids,
                      std::vector<int32>& counts);
  // Whether the table exists; false without an open connection.
  bool isExistTable(const std::string& name);
  // Adds name -> timestamp of every im_gtimestamp row of the type; a name
  // already in out keeps its value. 0.
  int getTimestamps(int type, std::map<std::string, int64>& out);

  // The conversation id of a message table's name, when name is "im_msg_"
  // followed by decimal digits that fit a 64-bit id.
  static bool messageTableId(const std::string& name, int64& id);

 private:
  bool isOpen();
  // count(*) of the quoted table under the condition, bound to arg when
  // arg is not empty; -1 when the statement fails.
  int countRows(const std::string& table, const char* where, const std::string& arg);

  dbUtils* m_db;
};

}  // namespace imsdkzuj

#endif
