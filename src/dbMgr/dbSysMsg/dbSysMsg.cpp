// dbSysMsg: system-message rows, thirteen columns in record order.
#include "dbMgr/dbSysMsg/dbSysMsg.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Reads and writes system-message rows through statements whose "%s" takes the table name and
// whose values are bound by position. A call comes in as a typed method or through request, which
// unpacks untyped arguments and calls those same methods; they hand a statement, a binder and a
// row reader to eachRow, runOne or runBatch of the base class. Rows are read by column position
// too, so the column order here, the field order in withTail and the placeholder order in the
// statements have to change together. A negative row count from eachRow stands for a failed read.
const char* const kCreate =
    "create table im_sysMsg(msgID BIGINT ,userID BIGINT,groupID BIGINT,msgType INTEGER,operType INTEGER,time BIGINT,                    isResponse INTEGER,isRead INTEGER,subtype INTEGER,name VARCHAR(128),groupName VARCHAR(128),portraitUrl VARCHAR(256),addInfo VARCHAR(1024),                    backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256), PRIMARY KEY (msgID,msgType));";
// msgType is both set and matched, so it is bound twice: 12 values to set, then the 2 of the key,
// 14 in all. The set leaves it as it was, since both bindings come from the same record.
const char* const kUpdateOne =
    "update %s set userID = ?,groupID = ?,msgType = ?,operType = ?,time = ?,isResponse = ?,isRead = ?,subType = ?,name = ?,groupName = ?,portraitUrl = ?,addInfo = ? where msgID = ? and msgType = ?";
// Without msgType in the set list this takes 13 values, so its binder cannot serve kUpdateOne.
const char* const kUpdateMany =
    "update %s set userID = ?,groupID = ?,operType = ?,time = ?,isResponse = ?,isRead = ?,subType = ?,name = ?,groupName = ?,portraitUrl = ?,addInfo = ? where msgID = ? and msgType = ?";
const char* const kInsert =
    "insert into %s(msgID,userID,groupID,msgType,operType,time,isResponse,isRead,subType,name,groupName,portraitUrl,addInfo) values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
const int kCopyPage = 500;  // rows per page of the migration copy

// The columns after msgID, userID, groupID and msgType, in table order.
template <class M, class Fn>
auto withTail(M& m, Fn fn) {
  // M is deduced const or not, so this one list gives readMsg fields to fill and the binders
  // fields to bind. Moving a name here shifts the reads and the three statements alike.
  return fn(m.operType, m.time, m.isResponse, m.isRead, m.subType, m.name, m.groupName,
            m.portraitUrl, m.addInfo);
}

// Expects a row in table order from column 0: msgID at 0, msgType at 3, operType at 4, addInfo at
// 12. The three backup columns after that are left unread.
void readMsg(dbDataReader& r, st_dbSysMsgBean& m) {
  withTail(m, [&](auto&... f) {
    dbfields::readSeq(r, 0, m.msgID, m.userID, m.groupID, m.msgType, f...);
  });
}

bool bindInsert(dbCommand& c, const st_dbSysMsgBean& m) {
  return withTail(m, [&](const auto&... f) {
    return dbfields::bindAll(c, m.msgID, m.userID, m.groupID, m.msgType, f...);
  });
}

bool bindUpdateMany(dbCommand& c, const st_dbSysMsgBean& m) {
  return withTail(m, [&](const auto&... f) {
    // The key comes last because the where clause follows the set list.
    return dbfields::bindAll(c, m.userID, m.groupID, f..., m.msgID, m.msgType);
  });
}

// The two elements of an argument vector, or null for another length.
template <class T>
const std::vector<T>* pairArg(void* extra) {
  // The cast cannot check the element type: the caller must pass the vector type that belongs to
  // its code.
  const std::vector<T>* v = static_cast<const std::vector<T>*>(extra);
  return v != nullptr && v->size() == 2 ? v : nullptr;
}

}  // namespace

// The name given here must equal the one written out in kCreate, which has no placeholder for it.
dbSysMsg::dbSysMsg(dbUtils* db) : dbRowStore(db, "im_sysMsg", kCreate, "") {}

std::string dbSysMsg::getColName(eKeyType type) {
  switch (type) {
    case eKeyMsgId: return "msgID";
    case eKeyMsgType: return "msgType";
    case eKeyTime: return "time";
    default: return "";
  }
}

bool dbSysMsg::request(eFunctType type, void* data, void* extra) {
  // Codes whose extra is a pair: {msgID, msgType}, or {ids, msgType}.
  switch (type) {
    case eGetData:
    case eSetSysMsgOpera: {
      const std::vector<int64>* key = pairArg<int64>(extra);
      if (key == nullptr || data == nullptr) return false;
      int16 msgType = static_cast<int16>((*key)[1]);
      // True for eGetData means the read worked, not that a row was found; the record is left as
      // it was when none matches.
      return (type == eGetData
                  ? getSysMsg((*key)[0], msgType, *static_cast<st_dbSysMsgBean*>(data))
                  : setSysMsgOpera((*key)[0], msgType, *static_cast<int8*>(data))) == 1;
    }
    case eGetDatas:
    case eSetSysMsgRead: {
      const std::vector<void*>* list = pairArg<void*>(extra);
      if (list == nullptr || (*list)[0] == nullptr || (*list)[1] == nullptr) return false;
      const std::vector<int64>& ids = *static_cast<const std::vector<int64>*>((*list)[0]);
      // The type is read through an int8 pointer here, while the codes above carry it as an int64
      // element.
      int8 msgType = *static_cast<const int8*>((*list)[1]);
      if (type == eSetSysMsgRead) return setSysMsgRead(ids, msgType) == 1;
      // Only the read needs data; marking as read has returned already and accepts null.
      return data != nullptr &&
             getSysMsgs(ids, msgType, *static_cast<std::vector<st_dbSysMsgBean>*>(data)) == 1;
    }
    default: break;
  }
  // The remaining codes need no unpacking of a pair: onData rows pass data alone, onExtraData rows
  // pass extra as well.
  typedef dbRequestTable<dbSysMsg> T;
  static const T::Row kRows[] = {
      {eGetDataBySql, T::onExtraData<&dbSysMsg::getSysMsgBySql>},
      {eGetAllDatas, T::onData<&dbSysMsg::getAllSysMsgs>},
      {eUpdateData, T::onData<&dbSysMsg::updateSysMsg>},
      {eUpdateDatas, T::onData<&dbSysMsg::updateSysMsgs>},
      {eInsertData, T::onData<&dbSysMsg::insertSysMsg>},
      {eInsertDatas, T::onData<&dbSysMsg::insertSysMsgs>},
      {eSetData, T::onData<&dbSysMsg::setSysMsg>},
      {eSetDatas, T::onData<&dbSysMsg::setSysMsgs>},
      {eGetLastSysMsg, T::onData<&dbSysMsg::getLastMsg>},
      {eGetLastSysMsgId, T::onExtraData<&dbSysMsg::getLastMsgId>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbSysMsg::readAll(const std::string& text, std::vector<st_dbSysMsgBean>& out) {
  int rows = eachRow(text, [&](dbDataReader& r) {
    st_dbSysMsgBean m;
    readMsg(r, m);
    // Appends without clearing, so rows the caller already had in out stay in front.
    out.push_back(m);
  });
  return rows < 0 ? 0 : 1;
}

int dbSysMsg::getSysMsg(int64 msgID, int16 msgType, st_dbSysMsgBean& msg) {
  int rows = eachRow(
      sql("select * from %s where msgID = ? and msgType = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, msgID, msgType); },
      [&](dbDataReader& r) { readMsg(r, msg); });
  return rows < 0 ? 0 : 1;
}

int dbSysMsg::getSysMsgs(const std::vector<int64>& ids, int8 msgType,
                         std::vector<st_dbSysMsgBean>& out) {
  if (ids.empty() || !hasDb()) return 0;
  // One list rather than a chain of ORs: the chain's depth limits its length.
  std::string text = sql("select * from %s where msgType = ? and msgID in (?");
  for (size_t i = 1; i < ids.size(); ++i) text += ",?";
  text += ")";
  int rows = eachRow(
      text,
      [&](dbCommand& c) {
        bool ok = dbfields::bindAll(c, msgType);
        // Parameter 1 is the type, so ids start at 2: three ids make "(?,?,?)" and take parameters
        // 2, 3 and 4.
        for (size_t i = 0; ok && i < ids.size(); ++i)
          ok = c.bindParam(static_cast<int>(i + 2), ids[i]);
        return ok;
      },
      [&](dbDataReader& r) {
        st_dbSysMsgBean m;
        dbfields::readSeq(r, 0, m.msgID, m.userID, m.groupID);
        // Column 3 is skipped, so msgType stays 0 in these records although the caller asked for
        // one type.
        dbfields::readOne(r, 4, m.operType);
        out.push_back(m);
      });
  return rows < 0 ? 0 : 1;
}

// The caller's SELECT must yield the table's columns in table order, as "select *" does; a shorter
// or reordered list would put values in the wrong fields.
int dbSysMsg::getSysMsgBySql(const std::string& select, std::vector<st_dbSysMsgBean>& out) {
  return readAll(select, out);
}

int dbSysMsg::getAllSysMsgs(std::vector<st_dbSysMsgBean>& out) {
  return readAll(getAllDatasSql(), out);
}

int dbSysMsg::updateSysMsg(const st_dbSysMsgBean& m) {
  return runOne(sql(kUpdateOne), [&](dbCommand& c) {
    return withTail(m, [&](const auto&... f) {
      return dbfields::bindAll(c, m.userID, m.groupID, m.msgType, f..., m.msgID, m.msgType);
    });
  });
}

int dbSysMsg::updateSysMsgs(const std::vector<st_dbSysMsgBean>& msgs) {
  return runBatch(sql(kUpdateMany), msgs, bindUpdateMany);
}

int dbSysMsg::insertSysMsg(const st_dbSysMsgBean& msg) {
  return runOne(sql(kInsert), [&](dbCommand& c) { return bindInsert(c, msg); });
}

int dbSysMsg::insertSysMsgs(const std::vector<st_dbSysMsgBean>& msgs) {
  return runBatch(sql(kInsert), msgs, bindInsert);
}

bool dbSysMsg::isStored(int64 msgID, int32 msgType) {
  int rows = eachRow(
      sql("select msgID from %s where msgID = ? and msgType = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, msgID, msgType); },
      [](dbDataReader&) {});
  // A failed read counts as not stored, so setSysMsg then tries an insert, which the primary key
  // refuses if the row does exist.
  return rows > 0;
}

int dbSysMsg::setSysMsg(const st_dbSysMsgBean& msg) {
  if (!hasDb()) return 0;
  return isStored(msg.msgID, msg.msgType) ? updateSysMsg(msg) : insertSysMsg(msg);
}

int dbSysMsg::setSysMsgs(const std::vector<st_dbSysMsgBean>& msgs) {
  return setBatchBy(
      msgs, [this](const st_dbSysMsgBean& m) { return isStored(m.msgID, m.msgType); },
      [this](const std::vector<st_dbSysMsgBean>& v) { return insertSysMsgs(v); },
      [this](const std::vector<st_dbSysMsgBean>& v) { return updateSysMsgs(v); });
}

int dbSysMsg::getLastMsg(st_dbSysMsgBean& msg) {
  bool found = false;
  eachRow(sql("select * from %s order by time desc"), [&](dbDataReader& r) {
    // The statement has no limit, so later rows may still arrive; the flag keeps the first, which
    // has the greatest time.
    if (!found) readMsg(r, msg);
    found = true;
  });
  // An empty table and a failed read both answer 0, unlike getLastMsgId, which answers 1 when no
  // row matches.
  return found ? 1 : 0;
}

int dbSysMsg::getLastMsgId(int16 msgType, int64& out) {
  bool found = false;
  int rows = eachRow(
      sql("select msgID from %s where msgType = ? order by time desc"),
      [&](dbCommand& c) { return dbfields::bindAll(c, msgType); },
      [&](dbDataReader& r) {
        if (!found) dbfields::readOne(r, 0, out);
        found = true;
      });
  return rows < 0 ? 0 : 1;
}

int dbSysMsg::setSysMsgRead(const std::vector<int64>& ids, int8 msgType) {
  // One update per id, with the type bound first to follow this where clause.
  return runBatch(sql("update %s set isRead = 1 where msgType = ? and msgID = ? "), ids,
                  [&](dbCommand& c, int64 id) { return dbfields::bindAll(c, msgType, id); });
}

int dbSysMsg::setSysMsgOpera(int64 msgID, int16 msgType, int8 operType) {
  return runOne(
      sql("update %s set isResponse = ?, operType = ? where msgID = ? and msgType = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, int32(2), operType, msgID, msgType); });
}

bool dbSysMsg::transferDB(dbUtils* source, dbUtils* target) {
  dbSysMsg from(source);
  dbSysMsg to(target);
  return from.transferDB_0_2_5(to) == 1;
}

int dbSysMsg::transferDB_0_2_5(dbSysMsg& target) {
  // Pages continue after the last (msgID, msgType) copied: a request and
  // its answer that share an id are never split off by a page boundary.
  bool firstPage = true;
  int64 lastID = 0;
  int32 lastType = 0;
  for (;;) {
    std::vector<st_dbSysMsgBean> page;
    auto add = [&](dbDataReader& r) {
      st_dbSysMsgBean m;
      readMsg(r, m);
      page.push_back(m);
    };
    // The first page has no lower bound: starting from (0, 0) would skip negative ids and a row
    // keyed (0, 0). After a page ending at (7, 1), the second arm of the condition still picks up
    // (7, 2).
    int rows =
        firstPage
            ? eachRow(
                  sql("select * from %s order by msgID asc, msgType asc limit 0,?"),
                  [&](dbCommand& c) { return dbfields::bindAll(c, int32(kCopyPage)); }, add)
            : eachRow(
                  sql("select * from %s where msgID > ? or (msgID = ? and msgType > ?) order by msgID asc, msgType asc limit 0,?"),
                  [&](dbCommand& c) {
                    return dbfields::bindAll(c, lastID, lastID, lastType, int32(kCopyPage));
                  },
                  add);
    // Tested before the empty page, or a failed read would pass for the end of the table.
    if (rows < 0) return 0;
    if (page.empty()) return 1;
    if (target.insertSysMsgs(page) != 1) return 0;
    // A short page is the last: 1200 rows go as 500, 500 and 200. With exactly 1000, a third,
    // empty page ends the loop above.
    if (static_cast<int>(page.size()) < kCopyPage) return 1;
    // Ascending order makes the last row the greatest key; it is copied out because page ends with
    // this pass.
    lastID = page.back().msgID;
    lastType = page.back().msgType;
    firstPage = false;
  }
}

}  // namespace imsdk
