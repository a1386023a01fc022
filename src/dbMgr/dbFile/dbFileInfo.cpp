// dbFileInfo: file rows; msgID, fifteen data columns, the digest.
#include "dbMgr/dbFile/dbFileInfo.h"

#include <algorithm>

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Ids per statement of getFileInfoByMsgId.
const size_t kIdChunk = 500;

// The column order is a contract: readFile() reads "select *" rows by position, msgID at 0 through
// secretKey at 15. backupOne holds the digest. backupTwo holds, for a further file of a message,
// the msgID of that message (see setMessageFiles), and stays NULL in rows that were only inserted.
const char* const kCreate =
    "create table im_fileInfo(msgID BIGINT PRIMARY KEY, fromID BIGINT, toID BIGINT, operType INTEGER,                     fileType INTEGER, name VARCHAR(64), size BIGINT, time BIGINT, y INTEGER, m INTEGER, d INTEGER, path VARCHAR(256), objName VARCHAR(256),                     srcType INTEGER, rpath VARCHAR(256), secretKey VARCHAR(256), backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256));";

// The columns after msgID up to secretKey, in table order.
template <class F, class Fn>
auto withColumns(F& f, Fn fn) {
  // The one list that ties fields to columns. F may be const or not, so the same order serves
  // binding a record and filling one. A field added or moved here needs the same change in
  // kCreate, kUpdate and kInsert.
  return fn(f.fromID, f.toID, f.operType, f.fileType, f.name, f.size, f.time, f.y, f.m, f.d,
            f.path, f.objName, f.srcType, f.rpath, f.secretKey);
}

// The record's digest and the statements that write it. The older core's
// record has none: its writes leave backupOne alone and its reads skip it.
#ifdef IM_LEGACY
const char* const kUpdate =
    "update %s set fromID = ?,toID = ?,operType = ?,fileType = ?,name = ?,size = ?,time = ?,y = ?,m = ?,d = ?,path = ?,objName = ?,srcType = ?,rpath = ?,secretKey = ? where msgID = ? ";
const char* const kInsert =
    "insert into %s(msgID,fromID,toID,operType,fileType,name,size,time,y,m,d,path,objName,srcType,rpath,secretKey) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The columns after msgID that a write binds, in table order.
template <class F, class Fn>
auto withStored(F& f, Fn fn) {
  // No digest is added, so the statements above take 16 values: the 15 columns and msgID.
  return withColumns(f, fn);
}
// Empty, so that readFile() needs no #ifdef of its own.
void readDigest(dbDataReader&, int, st_dbFileInfoBean&) {}
#else
// The placeholders follow withStored(), with msgID last for the where clause: 15 columns, the
// digest and the id make 17 values.
const char* const kUpdate =
    "update %s set fromID = ?,toID = ?,operType = ?,fileType = ?,name = ?,size = ?,time = ?,y = ?,m = ?,d = ?,path = ?,objName = ?,srcType = ?,rpath = ?,secretKey = ?,backupOne = ? where msgID = ? ";
const char* const kInsert =
    "insert into %s(msgID,fromID,toID,operType,fileType,name,size,time,y,m,d,path,objName,srcType,rpath,secretKey,backupOne) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// The columns after msgID that a write binds, in table order.
template <class F, class Fn>
auto withStored(F& f, Fn fn) {
  // Appends the digest behind the 15 columns, the place backupOne has in both statements.
  return withColumns(f, [&](auto&... c) { return fn(c..., f.md5); });
}
void readDigest(dbDataReader& r, int md5Col, st_dbFileInfoBean& file) {
  dbfields::readOne(r, md5Col, file.md5);
}
#endif

// A row whose msgID stands at position first; the digest from md5Col when
// that is not negative.
void readFile(dbDataReader& r, int first, int md5Col, st_dbFileInfoBean& file) {
  // msgID is read at first and the 15 columns right behind it: with first 0 secretKey is column
  // 15, with first 1 it is column 16.
  withColumns(file, [&](auto&... f) { dbfields::readSeq(r, first, file.msgID, f...); });
  if (md5Col >= 0) readDigest(r, md5Col, file);
}

}  // namespace

dbFileInfo::dbFileInfo(dbUtils* db)
    : dbRowStore(db, "im_fileInfo", kCreate, "fromID:toID:backupOne") {}

std::string dbFileInfo::getColName(eKeyType type) { return type == eKeyMsgId ? "msgID" : ""; }

bool dbFileInfo::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbFileInfo> T;
  // data and extra arrive untyped, so a caller must pass exactly the types that the method of the
  // chosen row takes. getFileList, getMessageFiles, setMessageFiles and getAllDbFileInfofor028
  // have no row here and are called directly.
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbFileInfo::getFileInfoByMd5>},
      {eGetDatas, T::onExtraData<&dbFileInfo::getFileInfoByMsgId>},
      {eGetDataBySql, T::onExtraData<&dbFileInfo::getFileInfos>},
      {eUpdateDatas, T::onData<&dbFileInfo::updateFileInfos>},
      {eInsertDatas, T::onData<&dbFileInfo::insertFileInfos>},
      {eSetDatas, T::onData<&dbFileInfo::setDbFileInfos>},
      {eGetFileIdByTarget, T::onExtraData<&dbFileInfo::getFildsIDfromID>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbFileInfo::getFileInfoByMd5(const std::string& md5, st_dbFileInfoBean& file) {
  bool found = false;
  eachRow(
      sql("select * from %s where backupOne = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, md5); },
      [&](dbDataReader& r) {
        // Several rows may share a digest: the first one delivered is kept and the others are
        // passed over. With -1 the digest is not read, so file.md5 keeps its value; the caller
        // already has it as the search key.
        if (!found) readFile(r, 0, -1, file);
        found = true;
      });
  return found ? 1 : 0;
}

int dbFileInfo::getFileInfoByMsgId(const std::vector<int64>& ids,
                                   std::vector<st_dbFileInfoBean>& out) {
  return readByIds(ids, false, out);
}

int dbFileInfo::getMessageFiles(const std::vector<int64>& ids,
                                std::vector<st_dbFileInfoBean>& out) {
  return readByIds(ids, true, out);
}

int dbFileInfo::readByIds(const std::vector<int64>& ids, bool owned,
                          std::vector<st_dbFileInfoBean>& out) {
  if (ids.empty() || !hasDb()) return 0;
  // One list per statement rather than a chain of ORs (whose depth limits
  // its length), in chunks well below SQLite's parameter limit, so that a
  // long list never fails whole. The owners' list names the same numbered
  // values again.
  for (size_t at = 0; at < ids.size(); at += kIdChunk) {
    // The last chunk may be shorter: 1200 ids run as 500, 500 and 200.
    const size_t n = std::min(kIdChunk, ids.size() - at);
    std::string list = "?1";
    // Numbers start again at ?1 in each chunk; three ids give "?1,?2,?3".
    for (size_t i = 1; i < n; ++i) list += ",?" + std::to_string(i + 1);
    std::string text = sql("select * from %s where msgID in (") + list + ")";
    // Also finds the further files that setMessageFiles() linked to these messages. The numbers
    // repeat, so n bindings fill both lists. backupTwo is a text column: SQLite compares the bound
    // integer 42 there as the text '42'.
    if (owned) text += " or backupTwo in (" + list + ")";
    int rows = eachRow(
        text,
        [&](dbCommand& c) {
          for (size_t i = 0; i < n; ++i)
            if (!c.bindParam(static_cast<int>(i + 1), ids[at + i])) return false;
          return true;
        },
        [&](dbDataReader& r) {
          st_dbFileInfoBean f;
          readFile(r, 0, -1, f);
          out.push_back(f);
        });
    // A failed chunk ends the call with 0, but rows of earlier chunks are already in out: on 0 its
    // content is not the whole answer.
    if (rows < 0) return 0;
  }
  return 1;
}

// Replaces the set of files kept for one message. The first file's msgID is the message's own id;
// the others are stored under their own ids and point back through backupTwo. With files 100, 101
// and 102, the last two get backupTwo 100.
int dbFileInfo::setMessageFiles(const std::vector<st_dbFileInfoBean>& files) {
  if (files.empty() || !hasDb()) return 0;
  const int64 message = files[0].msgID;
  DbTranscationHelper tx(usableDb(), DbTranscationHelper::rollbackOnExit);
  // Rows linked earlier go first, so that a file no longer in the list does not linger. The row of
  // the message itself is spared; setDbFileInfos() brings it up to date.
  bool ok = runOne(sql("delete from %s where backupTwo = ? and msgID <> ?"),
                   [&](dbCommand& c) { return dbfields::bindAll(c, message, message); }) == 1;
  ok = ok && setDbFileInfos(files) == 1;
  const std::vector<st_dbFileInfoBean> further(files.begin() + 1, files.end());
  // Must follow setDbFileInfos(): the link is an update by msgID and needs the rows to exist, and
  // neither kInsert nor kUpdate writes backupTwo.
  ok = ok && runBatch(sql("update %s set backupTwo = ? where msgID = ?"), further,
                      [&](dbCommand& c, const st_dbFileInfoBean& f) {
                        return dbfields::bindAll(c, message, f.msgID);
                      }) == 1;
  return ok && tx.commit() ? 1 : 0;
}

bool dbFileInfo::updateOneData(eKeyType type, int64 findData, int64 newData) {
  if (type != eKeyMsgId) return Database::updateOneData(type, findData, newData);
  // When a message's id changes, its further files must follow in the same transaction, or
  // getMessageFiles() would not find them under the new id. Changing 100 to 200 turns backupTwo
  // 100 into 200 and leaves those files' own msgIDs alone.
  DbTranscationHelper tx(usableDb(), DbTranscationHelper::rollbackOnExit);
  const bool ok =
      Database::updateOneData(type, findData, newData) &&
      runOne(sql("update %s set backupTwo = ? where backupTwo = ?"),
             [&](dbCommand& c) { return dbfields::bindAll(c, newData, findData); }) == 1;
  return ok && tx.commit();
}

int dbFileInfo::getFileList(const fileListQuery& query, std::vector<st_dbFileInfoBean>& out) {
  // Indexed by [has a conversation][forwards].
  static const char* const kQueries[2][2] = {
      {"select * from %s where msgID <= ? order by msgID DESC limit 0,? ",
       "select * from %s where msgID >= ? order by msgID ASC limit 0,? "},
      {"select * from %s where toID = ? and msgID <= ? order by msgID DESC limit 0,? ",
       "select * from %s where toID = ? and msgID >= ? order by msgID ASC limit 0,? "}};
  // A toID of 0 asks for files of all conversations. beginID itself is included in both
  // directions: with ids 5, 7 and 9, beginID 7 and count 2 give 7, 9 forwards and 7, 5 otherwise.
  bool oneConversation = query.toID != 0;
  int rows = eachRow(
      sql(kQueries[oneConversation ? 1 : 0][query.forwards ? 1 : 0]),
      [&](dbCommand& c) {
        int64 count = query.count;
        // The values must match the chosen text: three placeholders with a conversation, two
        // without.
        return oneConversation ? dbfields::bindAll(c, query.toID, query.beginID, count)
                               : dbfields::bindAll(c, query.beginID, count);
      },
      [&](dbDataReader& r) {
        st_dbFileInfoBean f;
        readFile(r, 0, -1, f);
        out.push_back(f);
      });
  return rows < 0 ? 0 : 1;
}

int dbFileInfo::getFileInfos(const std::string& select, std::vector<st_dbFileInfoBean>& out) {
  // The text is the caller's: only one statement that reads may run.
  int rows = eachRow(
      select, [](dbCommand& c) { return c.mayOnlyRead(); },
      [&](dbDataReader& r) {
        st_dbFileInfoBean f;
        readFile(r, 0, -1, f);
        out.push_back(f);
      });
  return rows < 0 ? 0 : 1;
}

int dbFileInfo::updateFileInfos(const std::vector<st_dbFileInfoBean>& files) {
  return runBatch(sql(kUpdate), files, [](dbCommand& c, const st_dbFileInfoBean& file) {
    return withStored(
        file, [&](const auto&... f) { return dbfields::bindAll(c, f..., file.msgID); });
  });
}

int dbFileInfo::insertFileInfos(const std::vector<st_dbFileInfoBean>& files) {
  return runBatch(sql(kInsert), files, [](dbCommand& c, const st_dbFileInfoBean& file) {
    return withStored(
        file, [&](const auto&... f) { return dbfields::bindAll(c, file.msgID, f...); });
  });
}

int dbFileInfo::setDbFileInfos(const std::vector<st_dbFileInfoBean>& files) {
  std::vector<st_dbFileInfoBean> keyed;
  // Files with an id of 0 or below are left out without an error: of ids 0, 5 and 6 only 5 and 6
  // are handed on.
  for (const st_dbFileInfoBean& f : files)
    if (f.msgID > 0) keyed.push_back(f);
  // Both writers are needed: msgID is the primary key, so a plain insert of a stored id fails,
  // while an update of an unknown id changes no row and raises no error.
  return setBatch(
      eKeyMsgId, keyed, [](const st_dbFileInfoBean& f) { return f.msgID; },
      [this](const std::vector<st_dbFileInfoBean>& v) { return insertFileInfos(v); },
      [this](const std::vector<st_dbFileInfoBean>& v) { return updateFileInfos(v); });
}

int dbFileInfo::getFildsIDfromID(int64 id, std::vector<int64>& ids) {
  int rows = eachRow(
      sql("select msgID from %s where toID = ? or fromID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, id, id); },
      [&](dbDataReader& r) {
        int64 msgID = 0;
        dbfields::readOne(r, 0, msgID);
        ids.push_back(msgID);
      });
  return rows < 0 ? 0 : 1;
}

// The results differ from the other readers here: 0 is the normal end, also when there is no
// table, and -1 means no database or a layout that is not known.
int dbFileInfo::getAllDbFileInfofor028(std::vector<st_dbFileInfoBean>& out) {
  if (!hasDb()) return -1;
  std::vector<std::string> columns = tableColumns();
  if (columns.empty()) return 0;  // no table: nothing to read
  // msgID first: the current layout, whose digest is read too; second: the
  // older one.
  int first = columnIndex(columns, "msgID");
  // The position of msgID tells the layouts apart, and anything but 0 or 1 is refused, because
  // readFile() would put columns into the wrong fields.
  if (first != 0 && first != 1) return -1;
  // For the older layout md5Col is -1, so readFile() leaves the digest alone.
  int md5Col = first == 0 ? columnIndex(columns, "backupOne") : -1;
  eachRow(sql("select * from %s "), [&](dbDataReader& r) {
    st_dbFileInfoBean f;
    readFile(r, first, md5Col, f);
    out.push_back(f);
  });
  return 0;
}

}  // namespace imsdk
