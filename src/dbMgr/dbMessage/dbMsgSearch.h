// dbMsgSearch: the local text search over the conversation tables of one
// message file (the history file in practice): which conversations hold a
// key text and how often, and which messages of one conversation match.
// Only text messages (msgType 2) are searched; the searched text of a
// message is the string value of its one-member JSON body. Results are
// paged with cursors that the caller passes back. Display names come from
// the user's stores, through an IMsgSearchHost, and those of the caches'
// buddies and groups from nameFromCaches once the search is done.
#ifndef IMSDK_DBMGR_DBMESSAGE_DBMSGSEARCH_H
#define IMSDK_DBMGR_DBMESSAGE_DBMSGSEARCH_H

#include <map>
#include <string>
#include <vector>

#include "cmd/recMessage.h"
#include "common/imTypes.h"
#include "dbMgr/DataStore.h"

namespace imsdk {

class IMsgSearchHost;
class dbUtils;

class dbMsgSearch {
 public:
  // db: the message file searched (borrowed, may be closed); names: where
  // display names come from, may be null (names stay empty).
  dbMsgSearch(dbUtils* db, IMsgSearchHost* names);

  // eMsgGlobalSearch: data a std::vector<st_msgGlobalSearch>, extra a
  // std::vector<void*> of exactly five: std::string key, int64 target
  // cursor (in and out), int32 count, int64 start and end time (seconds).
  // eMsgDetailSearch: data a std::vector<void*> of exactly two: a
  // std::vector<st_msgBean> and a rec::senderInfoMap; extra a
  // std::vector<void*> of exactly six: std::string key, int64 target id (in;
  // cursor out), int64 start message id, int32 count, int64 start and end
  // time (seconds). False for other codes or other vector sizes.
  bool request(eFunctType type, void* data, void* extra);

  // Conversations with hits, from the table of the cursor targetId on (0:
  // from the first); count 0 means 10000. targetId becomes the next
  // conversation to search, or 0 when all were searched. False without a
  // connection or when endTime < startTime. Times in seconds beyond the
  // range of milliseconds count as the earliest or latest time there is.
  bool msgGlobalSearch(std::vector<st_msgGlobalSearch>& msgs, const std::string& key,
                       int64& targetId, int count, int64 startTime, int64 endTime);
  // Hits in one table; fills msgs when there are any. -1 without a
  // connection, else the number of hits.
  int searchAmountInTable(st_msgGlobalSearch& msgs, const std::string& key,
                          const std::string& tableName, int64 startTime, int64 endTime);
  // Hits of one conversation from message id msgId on, in id order; count
  // 0 means 100000. targetId becomes the id of the next row, or 0.
  bool msgDetailSearch(std::vector<st_msgBean>& msgs, rec::senderInfoMap& senderInfos,
                       const std::string& key, int64& targetId, int64 msgId, int count,
                       int64 startTime, int64 endTime);
  // What the stores say of a conversation or sender: a group's flag, a
  // stranger's names.
  void getSimpleSearchInfo(st_simpleSearchInfo& msgs, int64 targetId);
  void getGrpMemInfo(st_simpleSearchInfo& msg, DataStore* grpMem, int64 targetId);
  // Off the store sequence, after a search: a group's names from the
  // cached group (an unknown one keeps empty names), a buddy's from the
  // cached buddy in place of the stranger's; others stay.
  static void nameFromCaches(IMsgSearchHost& names, int64 targetId, st_simpleSearchInfo& info);

  // The string value of a one-member JSON body ({"k":"value"}): from two
  // bytes after the first ':' to two bytes before the end. False when the
  // body has no ':' or is too short to hold a value.
  static bool bodyText(const std::string& body, std::string& text);
  // Byte-wise, case-sensitive: the body's text contains key.
  static bool bodyMatches(const std::string& body, const std::string& key);

  dbMsgSearch(const dbMsgSearch&) = delete;
  dbMsgSearch& operator=(const dbMsgSearch&) = delete;

 private:
  dbUtils* m_db;
  IMsgSearchHost* m_names;
};

}  // namespace imsdk

#endif
