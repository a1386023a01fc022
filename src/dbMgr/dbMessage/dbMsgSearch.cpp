// dbMsgSearch: global and per-conversation text search of message tables.
#include "dbMgr/dbMessage/dbMsgSearch.h"

#include <limits>

#include "common/tools.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMessage/IMsgSearchHost.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Answers text searches over the message tables of one database. A request is unpacked from void
// pointers into a global search, which lists the message tables and counts hits in one after
// another, or a detail search, which reads the matching rows of one table. SQL narrows rows by
// type, time and id; the key itself is compared in C++ on the text cut out of the body. Both
// searches return a resume position through targetId, and names come from m_names while they run;
// nameFromCaches is a separate, static step for afterwards.
const int kGlobalDefaultLimit = 10000;
const int kDetailDefaultLimit = 100000;
const int8 kGroupFlag = 8;
const char* const kMsgPrefix = "im_msg_";

// A message table of this store: "im_msg_" followed by decimal digits
// (an optional leading '-'). Only such names are put into a statement.
bool isMessageTable(const std::string& name) {
  const size_t n = std::char_traits<char>::length(kMsgPrefix);
  // A bare prefix is refused here, which keeps name[n] below in range. "im_msg_-12" passes, while
  // "im_msg_-" and "im_msgHelper" do not.
  if (name.size() <= n || name.compare(0, n, kMsgPrefix) != 0) return false;
  size_t i = n + (name[n] == '-' ? 1 : 0);
  if (i == name.size()) return false;
  for (; i < name.size(); i++) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The number after the last "_" of a table name.
int64 tableTarget(const std::string& name) {
  // The last underscore stands before any minus sign, so "im_msg_-42" gives -42.
  size_t pos = name.rfind('_');
  return pos == std::string::npos ? 0 : tools::atoint64(name.c_str() + pos + 1);
}

// The statement's time window, when there is one, as bound placeholders.
std::string timeClause(int64 startTime, int64 endTime) {
  // The condition must stay the exact opposite of the early return in bindTimes; otherwise
  // placeholders and bound indexes no longer line up.
  return startTime != 0 || endTime != 0 ? "time_ >= ? and time_ <= ? and " : "";
}

// Seconds to milliseconds, saturating at the ends of the 64-bit range.
int64 toMillis(int64 seconds) {
  const int64 kMax = std::numeric_limits<int64>::max();
  const int64 kMin = std::numeric_limits<int64>::min();
  // Compared by division first, because the multiplication could overflow, which is undefined for
  // signed integers. 9223372036854775 still converts; one more gives kMax.
  if (seconds > kMax / 1000) return kMax;
  if (seconds < kMin / 1000) return kMin;
  return seconds * 1000;
}

// Binds the window's bounds (seconds to milliseconds) from index 1; the
// next free index.
int bindTimes(dbCommand& cmd, int64 startTime, int64 endTime) {
  if (startTime == 0 && endTime == 0) return 1;
  cmd.bindParam(1, toMillis(startTime));
  cmd.bindParam(2, toMillis(endTime));
  return 3;
}

// Nothing checks the element's type: each slot must hold a non-null pointer to exactly T. The
// vector sizes are tested in request before this is used.
template <class T>
T* at(std::vector<void*>& v, size_t i) {
  return static_cast<T*>(v[i]);
}

}  // namespace

dbMsgSearch::dbMsgSearch(dbUtils* db, IMsgSearchHost* names) : m_db(db), m_names(names) {}

bool dbMsgSearch::request(eFunctType type, void* data, void* extra) {
  if (data == nullptr || extra == nullptr) return false;
  std::vector<void*>& x = *static_cast<std::vector<void*>*>(extra);
  if (type == eMsgGlobalSearch) {
    if (x.size() != 5) return false;
    // Slot 1 is passed by reference, so the search writes the next cursor straight into the
    // caller's variable. The detail search does the same with its own slot 1.
    return msgGlobalSearch(*static_cast<std::vector<st_msgGlobalSearch>*>(data),
                           *at<std::string>(x, 0), *at<int64>(x, 1), *at<int32>(x, 2),
                           *at<int64>(x, 3), *at<int64>(x, 4));
  }
  if (type == eMsgDetailSearch) {
    std::vector<void*>& d = *static_cast<std::vector<void*>*>(data);
    if (d.size() != 2 || x.size() != 6) return false;
    return msgDetailSearch(*at<std::vector<st_msgBean> >(d, 0), *at<rec::senderInfoMap>(d, 1),
                           *at<std::string>(x, 0), *at<int64>(x, 1), *at<int64>(x, 2),
                           *at<int32>(x, 3), *at<int64>(x, 4), *at<int64>(x, 5));
  }
  return false;
}

bool dbMsgSearch::bodyText(const std::string& body, std::string& text) {
  text.clear();
  size_t colon = body.find(':');
  // The value starts after ':"' and ends before '"}'.
  if (colon == std::string::npos || body.size() < colon + 4) return false;
  // For {"t":"hi"} the colon is at 4 and the size is 10, so 2 bytes from index 6 are taken: "hi".
  // An empty value passes the size test exactly and gives empty text. Escape sequences are kept as
  // stored, not decoded.
  text.assign(body, colon + 2, body.size() - colon - 4);
  return true;
}

bool dbMsgSearch::bodyMatches(const std::string& body, const std::string& key) {
  std::string text;
  // An empty key is found in every text, so it matches each body that bodyText accepts.
  return bodyText(body, text) && text.find(key) != std::string::npos;
}

bool dbMsgSearch::msgGlobalSearch(std::vector<st_msgGlobalSearch>& msgs,
                                  const std::string& key, int64& targetId, int count,
                                  int64 startTime, int64 endTime) {
  // A start of 100 with an end of 0 is refused too: a zero end does not mean an open window. The
  // cursor is left as it was.
  if (m_db == nullptr || !m_db->isOpen() || endTime < startTime) return false;
  std::vector<std::string> tables;
  {
    // The cursor relies on this order being the same at each call. It is the order of text, not of
    // numbers: "im_msg_10" comes before "im_msg_9". The names are gathered first, so this reader
    // is gone before the tables are queried.
    dbDataReader r =
        m_db->excuteQuery("select name from sqlite_master where type='table'  order by name");
    while (r.read()) {
      std::string name;
      r.getColumnValue(0, name);
      if (isMessageTable(name)) tables.push_back(name);
    }
  }
  int limit = count > 0 ? count : kGlobalDefaultLimit;
  // The cursor's own table is searched as well. If that table no longer exists, every table is
  // skipped and the call returns true with no hits and cursor 0.
  bool skipping = targetId != 0;
  size_t i = 0;
  for (; i < tables.size() && limit > 0; i++) {
    if (skipping) {
      if (tableTarget(tables[i]) != targetId) continue;
      skipping = false;
    }
    st_msgGlobalSearch hit;
    // The limit counts conversations with hits; tables without any do not use it up.
    if (searchAmountInTable(hit, key, tables[i], startTime, endTime) > 0) {
      msgs.push_back(hit);
      --limit;
    }
  }
  // With tables 10, 20 and 30, a limit of 1 and a hit in 10, the loop stops at index 1 and the
  // cursor becomes 20, whether or not 20 holds a hit. When the last table uses up the limit, i
  // equals the size and the cursor is 0.
  targetId = limit == 0 && i < tables.size() ? tableTarget(tables[i]) : 0;
  return true;
}

int dbMsgSearch::searchAmountInTable(st_msgGlobalSearch& msgs, const std::string& key,
                                     const std::string& tableName, int64 startTime,
                                     int64 endTime) {
  if (m_db == nullptr || !m_db->isOpen()) return -1;
  // A table name cannot be a bound parameter, so it goes into the statement as text and has to
  // pass this check first.
  if (!isMessageTable(tableName)) return 0;
  std::string sql = "select body, msgID from " + tableName + " where " +
                    timeClause(startTime, endTime) + "msgType = 2";
  dbCommand cmd(m_db, sql.c_str());
  bindTimes(cmd, startTime, endTime);
  dbDataReader r = cmd.excuteReader();
  int hits = 0;
  while (r.read()) {
    std::string body;
    r.getColumnValue(0, body);
    // Matching outside SQL keeps the JSON member name out of the comparison and makes % and _ in
    // the key ordinary characters.
    if (bodyMatches(body, key)) ++hits;
  }
  if (hits > 0) {
    int64 target = tableTarget(tableName);
    getSimpleSearchInfo(msgs.info, target);
    msgs.targetID = target;
    msgs.amount = hits;
  }
  return hits;
}

bool dbMsgSearch::msgDetailSearch(std::vector<st_msgBean>& msgs,
                                  rec::senderInfoMap& senderInfos, const std::string& key,
                                  int64& targetId, int64 msgId, int count, int64 startTime,
                                  int64 endTime) {
  if (m_db == nullptr || !m_db->isOpen() || endTime < startTime) return false;
  // targetId changes meaning during the call: a conversation id going in, a message id coming out.
  // For the next page the caller passes the returned value as msgId and sets the conversation id
  // again.
  int64 target = targetId;
  std::string sql = "select * from " + dbMessage::tableName(target) + " where " +
                    timeClause(startTime, endTime) +
                    "msgType = 2 and msgID >= ? order by msgID";
  dbCommand cmd(m_db, sql.c_str());
  // bindTimes returns the index of the msgID placeholder: 1 without a time window, 3 with one.
  cmd.bindParam(bindTimes(cmd, startTime, endTime), msgId);
  bool group = tools::isGroup(target);
  DataStore* members =
      group && m_names != nullptr ? m_names->searchStore(eGroupMember, target) : nullptr;
  int limit = count > 0 ? count : kDetailDefaultLimit;
  int64 next = 0;
  dbDataReader r = cmd.excuteReader();
  while (r.read()) {
    // Tested before the body is looked at, so the cursor is the first row not yet examined, match
    // or not. With a limit of 2 and hits at 5 and 7, a following row 9 gives cursor 9; because the
    // query uses >= in id order, the next page neither repeats nor misses a row.
    if (limit == 0) {
      r.getColumnValue(4, next);
      break;
    }
    std::string body;
    r.getColumnValue(2, body);
    if (!bodyMatches(body, key)) continue;
    st_msgBean m;
    // The indexes are column positions of "select *", so they depend on the table's column order;
    // 8 (status) and 11 to 13 (y, m, d) are not copied.
    r.getColumnValue(0, m.receTargetID);
    r.getColumnValue(1, m.sendUserID);
    m.message = body;
    r.getColumnValue(3, m.messageType);
    r.getColumnValue(4, m.messageID);
    r.getColumnValue(5, m.lastMessageID);
    r.getColumnValue(6, m.sendTime);
    r.getColumnValue(7, m.isBurn);
    r.getColumnValue(9, m.targetID);
    r.getColumnValue(10, m.msgProperties);
    std::string ids;
    r.getColumnValue(14, ids);
    tools::stringToInt64dvt(ids, ';', m.limitRange);
    r.getColumnValue(15, m.format);
    r.getColumnValue(16, m.activeType);
    r.getColumnValue(17, m.relatedMsgID);
    r.getColumnValue(18, m.localID);
    // Emptied so that nothing read for limitRange can carry over into relatedUsers.
    ids.clear();
    r.getColumnValue(19, ids);
    tools::stringToInt64dvt(ids, ';', m.relatedUsers);
    // A table with only 20 columns has no source id, and the field keeps its default.
    if (r.columnCount() > 20) r.getColumnValue(20, m.sourceID);
    msgs.push_back(m);
    // Each sender is looked up once. The entry is created even when the lookup finds nothing, so a
    // failed lookup is not repeated for later rows.
    if (senderInfos.find(m.sendUserID) == senderInfos.end()) {
      st_simpleSearchInfo& info = senderInfos[m.sendUserID];
      if (group) {
        getGrpMemInfo(info, members, m.sendUserID);
      } else {
        getSimpleSearchInfo(info, m.sendUserID);
      }
    }
    --limit;
  }
  targetId = next;
  return true;
}

void dbMsgSearch::getSimpleSearchInfo(st_simpleSearchInfo& info, int64 targetId) {
  if (m_names == nullptr) return;
  if (tools::isGroup(targetId)) {
    info.targetFlag = kGroupFlag;
    return;
  }
  DataStore* strangers = m_names->searchStore(eStranger, 0);
  if (strangers == nullptr) return;
  st_dbStranger s;
  // A true result alone is not taken as a found row; the id in the bean must match too, else info
  // stays unchanged.
  if (!strangers->request(eGetData, &s, &targetId) || s.userID != targetId) return;
  info.targetFlag = s.sex;
  info.name = s.name;
  info.avatr = tools::getNameByUrl(s.portraitURL);
}

void dbMsgSearch::nameFromCaches(IMsgSearchHost& names, int64 targetId,
                                 st_simpleSearchInfo& info) {
  if (tools::isGroup(targetId)) {
    st_dbGroupBean g;
    names.searchGroup(targetId, g);  // an unknown group keeps empty names
    info.targetFlag = kGroupFlag;
    info.name = g.groupName;
    info.avatr = tools::getNameByUrl(g.groupIcon);
    return;
  }
  st_buddyBean b;
  // Returning here keeps what getSimpleSearchInfo filled in, so this step has to come after it.
  if (!names.searchBuddy(targetId, b)) return;
  info.targetFlag = static_cast<int8>(b.info.sex);
  info.name = b.info.name;
  info.avatr = tools::getNameByUrl(b.info.avatar);
}

// targetId is the member's user id here; the group was already chosen when the caller fetched
// grpMem.
void dbMsgSearch::getGrpMemInfo(st_simpleSearchInfo& info, DataStore* grpMem, int64 targetId) {
  if (grpMem == nullptr) return;
  st_dbGroupMemberBean m;
  if (!grpMem->request(eGetData, &m, &targetId) || m.memberID != targetId) return;
  info.targetFlag = static_cast<int8>(m.sex);
  info.name = m.memberName;
  info.avatr = tools::getNameByUrl(m.memberIcon);
}

}  // namespace imsdk
