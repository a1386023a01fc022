// dbMessage: per-conversation message tables, their mirroring into the
// history file, trimming of the working set, the read-mark query, deletion
// and the copies of whole message files.
//
// request codes (data / extra):
//   eGetData            st_dbMessageBean / int64 message id
//   eGetDatas           vector<st_dbMessageBean> / std::string ids "1,2,3"
//   eGetDataBySql       vector<st_dbMessageBean> / std::string select
//   eGetAllDatas        vector<st_dbMessageBean> / -
//   eUpdateData(s), eInsertData(s), eSetData(s)   record or vector / -
//                       (eInsertData: null or bool, whether the row is new;
//                       eInsertDatas: null or vector<int64> ids new to the table;
//                       false when a row was refused, see dbMessage.h)
//   eGetMaxMsgId        int64 result / -
//   eGetLastMsg         st_dbMessageBean / -
//   eUpdateMsgId        st_dbMessageBean / int64 old local id
//   eUpdateMsgType      int32 new type / int64 message id
//   eGetMaxCansetReadedId int64 result / int64 base id
//   eFollowStored       storedRun::reach result / int64 settable mark
//   eGetMsgCount        int32 result / vector<int64>{own id, lower, upper}
//   eTallyRange         storedTally (in and out) / -
//   eGetMsgByType       vector<st_dbMessageBean> / int8 type
//   eMsgGlobalSearch, eMsgDetailSearch   see dbMsgSearch::request
#include "dbMgr/dbMessage/dbMessage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <memory>
#include <utility>

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbMessage/IMsgStoreHost.h"
#include "dbMgr/dbMessage/dbMsgSearch.h"
#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

const char* const kPrefix = "im_msg_";
// The runs of 21 blanks belong to the statement that existing files carry.
const char* const kCreate =
    "create table %s(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT PRIMARY KEY, lastMsgID BIGINT,                     time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER,                     limitRange VARCHAR(256), formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT, relatedUsers VARCHAR(4096), sourceID VARCHAR(32));";
const char* const kInsert =
    "insert into %s(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,burnAfterReading,status,targetID,msgProperties,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,localID,relatedUsers,sourceID) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kInsertNew =
    "insert or ignore into %s(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,burnAfterReading,status,targetID,msgProperties,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,localID,relatedUsers,sourceID) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char* const kUpdate =
    "update %s set toUserID=?,fromeUserID=?,body=?,msgType=?,lastMsgID=?,time_=?,burnAfterReading=?,status=?,targetID=?,msgProperties=?,year_=?,mon=?,day_=?,limitRange=?,formate=?,activeType=?,relatedMsgID=?,localID=?,relatedUsers=?,sourceID=? where msgID=?";
// Rows per page of transferDB_0_2_5 and ids per statement of getMsgsById.
const int32 kTransferPage = 500;
const size_t kIdChunk = 500;
// The highest type a single insert mirrors into the history file (a batch
// mirrors every type).
const int32 kLastMirroredType = 254;
// transferDB_0_2_5 copies the message types below this one.
const int32 kTransferTypesBelow = 15;

// The 21 stored fields in column order, and in the order of the update's
// placeholders (msgID last).
template <class M, class Fn>
auto withColumns(M& m, Fn fn) {
  return fn(m.toUserID, m.fromeUserID, m.body, m.msgType, m.msgID, m.lateMsgID, m.time,
            m.burnAfterReading, m.status, m.targetID, m.msgProperties, m.y, m.m, m.d,
            m.limitRange, m.format, m.activeType, m.relatedMsgID, m.localID, m.relatedUsers,
            m.sourceID);
}
template <class M, class Fn>
auto withUpdateColumns(M& m, Fn fn) {
  return fn(m.toUserID, m.fromeUserID, m.body, m.msgType, m.lateMsgID, m.time,
            m.burnAfterReading, m.status, m.targetID, m.msgProperties, m.y, m.m, m.d,
            m.limitRange, m.format, m.activeType, m.relatedMsgID, m.localID, m.relatedUsers,
            m.sourceID, m.msgID);
}

// Reads columns 0.. into the fields; columns the table lacks (sourceID of
// tables made before it existed) leave their fields unchanged.
void readMessage(dbDataReader& r, st_dbMessageBean& msg) {
  int n = r.columnCount();
  int col = 0;
  withColumns(msg, [&](auto&... f) {
    ((col < n ? dbfields::readOne(r, col, f) : void(), ++col), ...);
  });
}

bool bindUpdate(dbCommand& c, const st_dbMessageBean& m) {
  return withUpdateColumns(m, [&](const auto&... f) { return dbfields::bindAll(c, f...); });
}

// A decimal id with optional sign and surrounding blanks.
bool parseId(const std::string& piece, int64& id) {
  size_t b = piece.find_first_not_of(" \t");
  size_t e = piece.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string t = piece.substr(b, e - b + 1);
  size_t digits = t[0] == '-' ? 1 : 0;
  if (digits >= t.size()) return false;
  for (size_t i = digits; i < t.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  id = tools::strToInt64(t.c_str());
  return true;
}

// A row of the 0.2.4 layout: columns 0-9 as today, 10 a device type that
// becomes the properties, 11-18 the current columns year_ .. localID.
st_dbMessageBean readOldMessage(dbDataReader& r) {
  st_dbMessageBean m;
  int32 device = 0;
  dbfields::readSeq(r, 0, m.toUserID, m.fromeUserID, m.body, m.msgType, m.msgID, m.lateMsgID,
                    m.time, m.burnAfterReading, m.status, m.targetID, device, m.y, m.m, m.d,
                    m.limitRange, m.format, m.activeType, m.relatedMsgID, m.localID);
  m.msgProperties = "{\"deviceType\":" + std::to_string(device) + "}";
  return m;
}

std::string createText(int64 targetID) {
  std::string s(kCreate);
  s.replace(s.find("%s"), 2, dbMessage::tableName(targetID));
  return s;
}

// Closes a plain read-only connection of the engine's own reading code.
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// rows: (rowid, time) newest rowid first. When the rows whose time is not
// after cut are exactly the table's first rows by rowid, how many they are;
// else 0.
size_t firstRowsUpTo(const std::vector<std::pair<int64, int64>>& rows, int64 cut) {
  size_t older = 0;
  for (const auto& r : rows) older += r.second <= cut ? 1 : 0;
  size_t run = 0;
  while (run < rows.size() && rows[rows.size() - 1 - run].second <= cut) ++run;
  return run == older ? run : 0;
}

}  // namespace

std::string dbMessage::tableName(int64 targetID) { return kPrefix + std::to_string(targetID); }

dbMessage::dbMessage(int64 targetID, dbUtils* db, IMsgStoreHost* host)
    : dbRowStore(db, tableName(targetID), createText(targetID), ""),
      m_host(host),
      m_targetID(targetID),
      m_insertText(sql(kInsert)),
      m_insertNewText(sql(kInsertNew)),
      m_rows(-1) {}

dbMessage::~dbMessage() {}

void dbMessage::init(bool forceInit) {
  if (forceInit) m_rows.store(-1);
  Database::init(forceInit);
  if (m_history) m_history->init(forceInit);
}

dbMessage* dbMessage::historyStore() {
  dbUtils* hist = historyDb();
  if (hist == nullptr) return nullptr;
  if (!m_history || m_history->m_db != hist)
    m_history = std::make_unique<dbMessage>(m_targetID, hist, nullptr);
  else
    m_history->init(false);
  return m_history.get();
}

dbUtils* dbMessage::historyDb() {
  if (m_host == nullptr) return nullptr;
  dbUtils* back = m_host->getBackMsgDbUtils();
  // A store on the history file itself is never a working-set store: it
  // must neither mirror into itself nor be trimmed.
  if (back == nullptr || back == m_db) return nullptr;
  return back;
}

std::string dbMessage::getColName(eKeyType type) {
  switch (type) {
    case eKeyMsgId: return "msgID";
    case eKeyTime: return "time_";
    default: return "";
  }
}

bool dbMessage::request(eFunctType type, void* data, void* extra) {
  switch (type) {
    case eGetMsgCount: {
      auto* range = static_cast<std::vector<int64>*>(extra);
      if (data == nullptr || range == nullptr || range->size() != 3) return false;
      return getMsgCount(*static_cast<int32*>(data), (*range)[0], (*range)[1], (*range)[2]);
    }
    case eTallyRange: return data != nullptr && tallyRange(*static_cast<storedTally*>(data));
    case eGetMsgByType:  // the type travels as 8 bits
      return data != nullptr && extra != nullptr &&
             getMsgByType(*static_cast<int8*>(extra),
                          *static_cast<std::vector<st_dbMessageBean>*>(data));
    case eInsertData:  // extra: null or whether the row is new
      return data != nullptr && insertMessage(*static_cast<const st_dbMessageBean*>(data),
                                              static_cast<bool*>(extra));
    case eInsertDatas:  // extra: null or the ids new to the working set
      return data != nullptr &&
             insertMessages(*static_cast<const std::vector<st_dbMessageBean>*>(data),
                            static_cast<std::vector<int64>*>(extra));
    case eMsgGlobalSearch:
    case eMsgDetailSearch: return search(type, data, extra);
    default: break;
  }
  typedef dbRequestTable<dbMessage> T;
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbMessage::getMessage>},
      {eGetDatas, T::onExtraData<&dbMessage::getMsgsById>},
      {eGetDataBySql, T::onExtraData<&dbMessage::getDbMessageBySQL>},
      {eGetAllDatas, T::onData<&dbMessage::getAllMessages>},
      {eUpdateData, T::onData<&dbMessage::updateMessage>},
      {eUpdateDatas, T::onData<&dbMessage::updateMessages>},
      {eSetData, T::onData<&dbMessage::setMessage>},
      {eSetDatas, T::onData<&dbMessage::setMessages>},
      {eGetMaxMsgId, T::onData<&dbMessage::getMaxMsgId>},
      {eGetLastMsg, T::onData<&dbMessage::getLastMsg>},
      {eUpdateMsgId, T::onExtraData<&dbMessage::updateMsgID>},
      {eUpdateMsgType, T::onExtraData<&dbMessage::updateMsgType>},
      {eGetMaxCansetReadedId, T::onExtraData<&dbMessage::getMaxCansetReadedId>},
      {eFollowStored, T::onExtraData<&dbMessage::followStored>},
  };
  return T::run(*this, kRows, type, data, extra);
}

bool dbMessage::search(eFunctType type, void* data, void* extra) {
  dbMsgSearch searcher(m_db, m_host != nullptr ? m_host->getSearchHost() : nullptr);
  return searcher.request(type, data, extra);
}

int dbMessage::readRows(const std::string& text, std::vector<st_dbMessageBean>& msgs) {
  return eachRow(text, [&](dbDataReader& r) {
    st_dbMessageBean msg;
    readMessage(r, msg);
    msgs.push_back(std::move(msg));
  });
}

bool dbMessage::getMessage(int64 msgID, st_dbMessageBean& msg) {
  return eachRow(
             sql("select * from %s where msgID = ?"),
             [msgID](dbCommand& c) { return c.bindParam(1, msgID); },
             [&](dbDataReader& r) { readMessage(r, msg); }) >= 0;
}

bool dbMessage::getDbMessageBySQL(const std::string& text,
                                  std::vector<st_dbMessageBean>& msgs) {
  return readRows(text, msgs) >= 0;
}

bool dbMessage::getAllMessages(std::vector<st_dbMessageBean>& msgs) {
  return readRows(sql("select * from %s"), msgs) >= 0;
}

bool dbMessage::getMsgsById(const std::string& ids, std::vector<st_dbMessageBean>& msgs) {
  if (usableDb() == nullptr) return false;
  std::vector<int64> values;
  size_t from = 0;
  while (from <= ids.size() && !ids.empty()) {
    size_t comma = ids.find(',', from);
    if (comma == std::string::npos) comma = ids.size();
    int64 v = 0;
    if (!parseId(ids.substr(from, comma - from), v)) return false;
    values.push_back(v);
    from = comma + 1;
  }
  for (size_t at = 0; at < values.size(); at += kIdChunk) {
    size_t n = std::min(kIdChunk, values.size() - at);
    std::string marks;
    for (size_t i = 0; i < n; ++i) marks += i == 0 ? "?" : ",?";
    int rows = eachRow(
        sql("select * from %s where msgID in(") + marks + ")",
        [&](dbCommand& c) {
          for (size_t i = 0; i < n; ++i) {
            if (!c.bindParam(static_cast<int>(i + 1), values[at + i])) return false;
          }
          return true;
        },
        [&](dbDataReader& r) {
          st_dbMessageBean msg;
          readMessage(r, msg);
          msgs.push_back(std::move(msg));
        });
    if (rows < 0) return false;
  }
  return true;
}

bool dbMessage::getMsgByType(int32 type, std::vector<st_dbMessageBean>& msgs) {
  return eachRow(
             sql("select * from %s where msgType = ?"),
             [type](dbCommand& c) { return c.bindParam(1, type); },
             [&](dbDataReader& r) {
               st_dbMessageBean msg;
               readMessage(r, msg);
               msgs.push_back(std::move(msg));
             }) >= 0;
}

bool dbMessage::getLastMsg(st_dbMessageBean& msg) {
  std::string text = "select * from " + m_tablename +
                     " where msgID in(select max(msgID) from " + m_tablename +
                     " where msgType < 256)";
  return eachRow(text, [&](dbDataReader& r) { readMessage(r, msg); }) > 0;
}

bool dbMessage::getMaxMsgId(int64& maxMsgId) {
  int64 v = 0;
  if (eachRow(sql("select max(msgID) from %s where msgType < 256"),
              [&](dbDataReader& r) { r.getColumnValue(0, v); }) < 0) {
    return false;
  }
  maxMsgId = v;
  return true;
}

bool dbMessage::insertRow(dbCommand& cmd, const st_dbMessageBean& msg) {
  // The row's fields are msg's own: bound in place.
  return cmd.excuteRow([&](dbCommand& c) {
    return withColumns(msg, [&](const auto&... f) { return dbfields::bindAll(c, f...); });
  });
}

template <class Write>
bool dbMessage::inBothFiles(Write write) {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  dbUtils* back = historyDb();
  DbTranscationHelper history(back, DbTranscationHelper::rollbackOnExit);
  DbTranscationHelper own(db, DbTranscationHelper::rollbackOnExit);
  if (!write()) return false;
  // The history first: the working set never holds a row it lacks.
  if (!history.commit()) return false;
  return own.commit();
}

bool dbMessage::insertMessage(const st_dbMessageBean& msg, bool* fresh) {
  if (fresh != nullptr) *fresh = false;
  if (usableDb() == nullptr || msg.targetID != m_targetID) return false;
  if (msg.body.empty()) return true;
  // A working-set store takes a message it already holds as stored: its
  // key refuses the row, and only a new row reaches the history and the
  // trim. Any other store reports the refusal.
  const bool working = historyDb() != nullptr;
  return inBothFiles([&] {
    dbCommand cmd(m_db, (working ? m_insertNewText : m_insertText).c_str());
    if (!insertRow(cmd, msg)) return false;
    if (cmd.changedRows() == 0) return true;
    if (fresh != nullptr) *fresh = true;
    bool mirrored = true;
    if (msg.msgType <= kLastMirroredType)
      mirror([&](dbMessage& back) {
        // The history may hold the row already (the working set trimmed it).
        dbCommand copy(back.m_db, back.m_insertNewText.c_str());
        mirrored = back.insertRow(copy, msg);
      });
    if (mirrored && working) keepRows(1);
    return mirrored;
  });
}

bool dbMessage::insertMessages(const std::vector<st_dbMessageBean>& msgs,
                               std::vector<int64>* fresh) {
  if (usableDb() == nullptr) return false;
  std::vector<int64> added;
  const bool stored = inBothFiles([&] {
    dbCommand cmd(m_db, m_insertNewText.c_str());
    for (const st_dbMessageBean& msg : msgs) {
      if (msg.msgID == 0 || msg.targetID != m_targetID || msg.body.empty()) continue;
      if (!insertRow(cmd, msg)) return false;
      if (cmd.changedRows() != 0) added.push_back(msg.msgID);
    }
    // Every row, new here or not: the history may lack rows the working
    // set holds (files of an older build committed them the other way).
    bool mirrored = true;
    mirror([&](dbMessage& back) { mirrored = back.insertMessages(msgs); });
    if (mirrored && historyDb() != nullptr) keepRows(static_cast<int32>(added.size()));
    return mirrored;
  });
  if (!stored) return false;
  if (fresh != nullptr) fresh->insert(fresh->end(), added.begin(), added.end());
  return true;
}

bool dbMessage::updateMessage(const st_dbMessageBean& msg) {
  bool ok = runWrite(sql(kUpdate), [&](dbCommand& c) { return bindUpdate(c, msg); });
  if (ok) mirror([&](dbMessage& back) { back.updateMessage(msg); });
  return ok;
}

bool dbMessage::updateMessages(const std::vector<st_dbMessageBean>& msgs) {
  bool ok = runBatch(sql(kUpdate), msgs, bindUpdate) == 1;
  if (ok) mirror([&](dbMessage& back) { back.updateMessages(msgs); });
  return ok;
}

bool dbMessage::setMessage(const st_dbMessageBean& msg) {
  return count(eKeyMsgId, msg.msgID, 0) < 1 ? insertMessage(msg) : updateMessage(msg);
}

bool dbMessage::setMessages(const std::vector<st_dbMessageBean>& msgs) {
  return inBothFiles([&] {
    bool ok = true;
    setBatch(
        eKeyMsgId, msgs, [](const st_dbMessageBean& m) { return m.msgID; },
        [&](const std::vector<st_dbMessageBean>& v) { return ok = ok && insertMessages(v); },
        [&](const std::vector<st_dbMessageBean>& v) { return ok = ok && updateMessages(v); });
    return ok;
  });
}

bool dbMessage::updateMsgID(int64 oldId, const st_dbMessageBean& msg) {
  bool ok = runWrite(
      sql("update %s set msgID = ?, lastMsgID=?, msgType = ?, time_ = ? ,status = ? where LocalID = ?"),
      [&](dbCommand& c) {
        return dbfields::bindAll(c, msg.msgID, msg.lateMsgID, msg.msgType, msg.time,
                                 msg.status, oldId);
      });
  // The history table may lack the row (types above 254 are not mirrored),
  // so its outcome does not decide.
  if (ok) mirror([&](dbMessage& back) { back.updateMsgID(oldId, msg); });
  return ok;
}

bool dbMessage::updateMsgType(int64 msgId, int32 type) {
  bool ok = runWrite(sql("update %s set msgType = ?  where msgID = ?"),
                     [&](dbCommand& c) { return dbfields::bindAll(c, type, msgId); });
  if (ok) mirror([&](dbMessage& back) { back.updateMsgType(msgId, type); });
  return ok;
}

bool dbMessage::delData(eKeyType type, int64 value) {
  m_rows.store(-1);
  std::string col = getColName(type);
  if (col.empty()) return false;
  bool ok = runWrite("delete from " + m_tablename + " where " + col + " = ?",
                     [value](dbCommand& c) { return c.bindParam(1, value); });
  if (ok) mirror([&](dbMessage& back) { back.delData(type, value); });
  return ok;
}

bool dbMessage::delAll() {
  forgetMade();
  m_rows.store(-1);
  mirror([](dbMessage& back) { back.delAll(); });
  return Database::delAll();
}

bool dbMessage::deleteMsgByTimeRang(int64 startTime, int64 endTime) {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  m_rows.store(-1);
  DbTranscationHelper tx(db, DbTranscationHelper::commitOnExit);
  bool ok = runWrite(sql("delete from %s where time_ >= ? and time_ <= ?"),
                     [&](dbCommand& c) { return dbfields::bindAll(c, startTime, endTime); });
  return tx.commit() && ok;
}

bool dbMessage::getMsgCount(int32& count, int64 myUserid, int64 min, int64 max) {
  if (usableDb() == nullptr) return false;
  if (min == max) {
    count = 0;
    return true;
  }
  int32 n = 0;
  int rows = eachRow(
      sql("select count(msgID) from %s where msgID > ? and msgID <= ? and fromeUserID != ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, min, max, myUserid); },
      [&](dbDataReader& r) { r.getColumnValue(0, n); });
  if (rows < 0) return false;
  count = n;
  return true;
}

bool dbMessage::tallyRange(storedTally& t) {
  if (usableDb() == nullptr) return false;
  // Unread: above the read mark and not the user's own; seen: the others.
  const struct {
    const char* which;
    int32* count;
    int64* newest;
    int64* oldest;
  } kinds[] = {
      {"msgID > ? and fromeUserID != ?", &t.unread, &t.newestUnread, &t.oldestUnread},
      {"(msgID <= ? or fromeUserID = ?)", &t.seen, &t.newestSeen, &t.oldestSeen},
  };
  for (const auto& k : kinds) {
    const std::string text =
        std::string(
            "select count(msgID), ifnull(max(msgID), 0), ifnull(min(msgID), 0) from %s "
            "where msgID > ? and msgID <= ? and ") +
        k.which;
    const int rows = eachRow(
        sql(text.c_str()),
        [&t](dbCommand& c) {
          return dbfields::bindAll(c, t.after, t.upTo, t.readUpTo, t.myID);
        },
        [&k](dbDataReader& r) {
          r.getColumnValue(0, *k.count);
          r.getColumnValue(1, *k.newest);
          r.getColumnValue(2, *k.oldest);
        });
    if (rows < 0) return false;
  }
  return true;
}

bool dbMessage::getMaxCansetReadedId(int64 baseId, int64& maxId) {
  std::vector<st_readed> chain;
  int rows = eachRow(
      sql("select msgID,lastMsgID from %s where msgID > ? and  msgType < 256 order by msgID ASC"),
      [baseId](dbCommand& c) { return c.bindParam(1, baseId); },
      [&](dbDataReader& r) {
        st_readed e;
        r.getColumnValue(0, e.msgID);
        r.getColumnValue(1, e.lastID);
        chain.push_back(e);
      });
  if (rows < 0) return false;
  maxId = baseId;
  for (size_t i = chain.size() <= 10 ? 0 : chain.size() - 10; i < chain.size(); ++i) {
    if (chain[i].lastID != maxId && chain[i].lastID != 0) break;
    maxId = chain[i].msgID;
  }
  return true;
}

bool dbMessage::followStored(int64 mark, storedRun::reach& out) {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  // The rows above the mark in id order, read only as far as they follow on.
  dbCommand cmd(
      db, sql("select msgID,lastMsgID from %s where msgID > ? order by msgID ASC").c_str());
  if (!cmd.bindParam(1, mark)) return false;
  dbDataReader reader = cmd.excuteReader();
  out.end = mark;
  out.rowsAbove = false;
  while (reader.read()) {
    int64 id = 0;
    int64 predecessor = 0;
    reader.getColumnValue(0, id);
    reader.getColumnValue(1, predecessor);
    const storedRun::step step = storedRun::next(out.end, id, predecessor);
    if (step == storedRun::stop) {
      out.rowsAbove = true;
      break;
    }
    if (step == storedRun::follows) out.end = id;
  }
  return true;
}

void dbMessage::keepRows(int32 added) {
  int32 rows = m_rows.load() < 0 ? -1 : (m_rows += added);
  if (rows < 0) {
    rows = count(eKeyAll, std::string(), 0);
    m_rows.store(rows);
  }
  if (rows > MSG_COUNT_HIGH_LEVEL) trim();
}

void dbMessage::trim() {
  // The kept size is a hint (a rolled-back batch or another store object
  // on the table may have changed the table): the trim counts anew, from
  // the one read of the rows that finds its cut.
  m_rows.store(-1);
  dbUtils* db = usableDb();
  if (db == nullptr) return;
  // Newest row first, so that the oldest, which go, are the pages read
  // last.
  std::vector<std::pair<int64, int64>> rows;  // (rowid, time)
  rows.reserve(MSG_COUNT_HIGH_LEVEL + 1);
  {
    dbCommand cmd(db, sql("select rowid, time_ from %s order by rowid desc").c_str());
    dbDataReader reader = cmd.excuteReader();
    while (reader.read()) {
      rows.emplace_back();
      reader.getColumnValue(0, rows.back().first);
      reader.getColumnValue(1, rows.back().second);
    }
    if (!reader.ok()) return;
  }
  if (rows.size() <= static_cast<size_t>(MSG_COUNT_HIGH_LEVEL)) return;
  // The rows whose time is among the excess oldest times are those not
  // newer than the last of them: compared with one value rather than
  // looked up in a set of them. That time is selected in place (the table
  // has no index on it), not found by sorting the table.
  std::vector<int64> times;
  times.reserve(rows.size());
  for (const auto& r : rows) times.push_back(r.second);
  const size_t excess = rows.size() - MSG_COUNT_LOW_LEVEL;
  auto nth = times.begin() + static_cast<std::ptrdiff_t>(excess - 1);
  std::nth_element(times.begin(), nth, times.end());
  const int64 cut = *nth;
  // Rows stored in time order, the usual case: the rows not newer than the
  // cut are the oldest stored ones, deleted as the table's first rows
  // without reading the others.
  const size_t first = firstRowsUpTo(rows, cut);
  const int64 bound = first != 0 ? rows[rows.size() - first].first : cut;
  runWrite(
      sql(first != 0 ? "delete from %s where rowid <= ?" : "delete from %s where time_ <= ?"),
      [bound](dbCommand& c) { return c.bindParam(1, bound); });
}

int dbMessage::getDbMessageBySQLFor0_2_4(const std::string& text,
                                         std::vector<st_dbMessageBean>& msgs) {
  int rows = eachRow(text, [&](dbDataReader& r) { msgs.push_back(readOldMessage(r)); });
  return rows < 0 ? -1 : 0;
}

int dbMessage::getPageFor0_2_4(int64 afterId, int32 limit,
                               std::vector<st_dbMessageBean>& msgs) {
  int rows = eachRow(
      sql("select * from %s where msgID > ? and msgType < ? order by msgID asc limit 0,?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, afterId, kTransferTypesBelow, limit); },
      [&](dbDataReader& r) { msgs.push_back(readOldMessage(r)); });
  return rows < 0 ? -1 : 0;
}

bool dbMessage::transferDB_0_2_5(dbMessage& dest) {
  int64 last = getMin(eKeyMsgId);
  if (last < 0) return false;
  --last;  // the first page starts with the smallest id itself
  for (;;) {
    std::vector<st_dbMessageBean> page;
    if (getPageFor0_2_4(last, kTransferPage, page) < 0) return false;
    if (!page.empty()) {
      if (!dest.insertMessages(page)) return false;
      last = page.back().msgID;
    }
    if (page.size() < static_cast<size_t>(kTransferPage)) return true;
  }
}

void dbMessage::initMap(dbUtils* db, std::map<int64, int8>& tables) {
  if (db != nullptr) db->tableIds(kPrefix, tables);
}

bool dbMessage::_delMessage(dbUtils* db, int64 targetID, int64 sTime, int64 eTime,
                            std::vector<int64>& idvt) {
  dbMessage store(targetID, db, nullptr);
  if (!idvt.empty()) return store.delDatas(eKeyMsgId, idvt);
  if (eTime != 0) return store.deleteMsgByTimeRang(sTime, eTime);
  if (!store.delAll()) return false;
  dbMessage fresh(targetID, db, nullptr);  // an empty table again
  return true;
}

bool dbMessage::delMessage(IMsgStoreHost* host, int64 targetID, int64 sTime, int64 eTime,
                           std::vector<int64>& idvt) {
  if (host == nullptr) return false;
  std::vector<int64> targets;
  if (targetID != 0) {
    targets.push_back(targetID);
  } else {
    std::map<int64, int8> tables;
    initMap(host->getMsgDbUtils(), tables);
    for (const auto& t : tables) targets.push_back(t.first);
  }
  // Every file is tried; a file that is not open, a deletion or a commit
  // that fails makes the whole a failure.
  bool deleted = true;
  for (dbUtils* db : {host->getMsgDbUtils(), host->getBackMsgDbUtils()}) {
    if (db == nullptr) {
      deleted = false;
      continue;
    }
    DbTranscationHelper tx(db, DbTranscationHelper::commitOnExit);
    for (int64 t : targets) deleted = _delMessage(db, t, sTime, eTime, idvt) && deleted;
    deleted = tx.commit() && deleted;
  }
  return deleted;
}

bool dbMessage::transferOuterDb(IMsgStoreHost* host, const std::string& outerPath) {
  if (host == nullptr) return false;
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(outerPath.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return false;
  }
  std::unique_ptr<sqlite3, SqliteCloser> outer(raw);
  // The foreign file may be written by its own program meanwhile.
  sqlite3_busy_handler(raw, &dbUtils::busyWait, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(outer.get(), "select * from MESSAGE order by targetID", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return false;
  }
  dbDataReader r(stmt);
  std::vector<st_dbMessageBean> batch;
  auto flush = [&]() {
    if (batch.empty()) return;
    dbMessage store(batch.front().targetID, host->getMsgDbUtils(), host);
    store.setMessages(batch);
    batch.clear();
  };
  bool any = false;
  while (r.read()) {
    any = true;
    st_dbMessageBean m;
    int64 unused = 0;
    dbfields::readSeq(r, 1, m.toUserID, m.fromeUserID, unused, m.body, m.msgType, m.msgID,
                      m.lateMsgID, m.time, m.burnAfterReading, m.status, m.targetID,
                      m.msgProperties, m.y, m.m, m.d, m.limitRange, m.format, m.uuid,
                      m.activeType, m.relatedMsgID);
    m.localID = m.time;
    if (!batch.empty() && batch.front().targetID != m.targetID) flush();
    batch.push_back(std::move(m));
  }
  flush();
  r.close();
  return any;
}

bool dbMessage::transferDB(IMsgStoreHost* host, dbUtils* pDb) {
  if (host == nullptr) return false;
  std::map<int64, int8> tables;
  initMap(host->getMsgDbUtils(), tables);
  for (const auto& t : tables) {
    dbMessage source(t.first, host->getMsgDbUtils(), nullptr);
    dbMessage dest(t.first, pDb, host);
    if (!source.transferDB_0_2_5(dest)) return false;
  }
  return true;
}

}  // namespace imsdk
