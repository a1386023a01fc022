// dbTimestamp: timestamp rows (_id, type, stampName, timestamp).
#include "dbMgr/dbTimestamp/dbTimestamp.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

// Stores and looks up synchronisation stamps as rows of one SQLite table. A call arrives either
// directly or through request, whose table maps an operation code to a method and passes it the
// untyped pointers. Each method hands a statement to the dbRowStore helpers, with small functions
// that bind its parameters and read its rows. Reads go by column position, so the column order in
// kCreate and the readSeq calls must change together.
const char* const MyselfTs = "myslef";
const char* const ExtendedField = "extendedField";

namespace {

const char* const kCreate =
    "create table im_gtimestamp(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type INTEGER, stampName VARCHAR(64), timestamp BIGINT);";
const char* const kUpdate = "update %s set timestamp = ? where stampName = ? and type =?";

bool bindUpdate(dbCommand& c, const st_dbTimestampBean& s) {
  // Follows the placeholders of kUpdate, not the table: type 1, name "buddy2", stamp 500 binds
  // 500, "buddy2", 1.
  return dbfields::bindAll(c, s.timestamp, s.stampName, s.type);
}

}  // namespace

dbTimestamp::dbTimestamp(dbUtils* db) : dbRowStore(db, "im_gtimestamp", kCreate, "") {}

std::string dbTimestamp::getColName(eKeyType type) {
  return type == eKeyMainName ? "stampName" : "";
}

bool dbTimestamp::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbTimestamp> T;
  typedef int (dbTimestamp::*UpdateOne)(const st_dbTimestampBean&);
  typedef int (dbTimestamp::*UpdateMany)(const std::vector<st_dbTimestampBean>&);
  // onExtraData fits methods that take extra before data, onDataExtra those that take data first.
  // updateTimestamp is overloaded, so the casts are needed to pick the one for a record or for a
  // vector.
  static const T::Row kRows[] = {
      {eGetDatas, T::onExtraData<&dbTimestamp::getTimestamp>},
      {eGetAllDatas, T::onData<&dbTimestamp::getAllTimestamp>},
      {eUpdateData, T::onData<static_cast<UpdateOne>(&dbTimestamp::updateTimestamp)>},
      {eUpdateDatas, T::onData<static_cast<UpdateMany>(&dbTimestamp::updateTimestamp)>},
      {eInsertDatas, T::onData<&dbTimestamp::insertTimestamp>},
      {eSetDatas, T::onData<&dbTimestamp::setTimestamp>},
      {eCmpTimestamp, T::onDataExtra<&dbTimestamp::compareTimestamp>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbTimestamp::getTimestamp(int type, std::map<std::string, int64>& stamps) {
  int rows = eachRow(
      sql("select * from %s where type = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, int32(type)); },
      [&](dbDataReader& r) {
        st_dbTimestampBean s;
        // Column 2 is stampName; _id (0) and type (1) are skipped.
        dbfields::readSeq(r, 2, s.stampName, s.timestamp);
        stamps.insert(std::make_pair(s.stampName, s.timestamp));
      });
  // Only a negative row count is a failure; a kind without rows gives 1 and adds nothing.
  return rows < 0 ? 0 : 1;
}

int dbTimestamp::getAllTimestamp(std::vector<st_dbTimestampBean>& out) {
  int rows = eachRow(sql("select * from %s "), [&](dbDataReader& r) {
    st_dbTimestampBean s;
    dbfields::readSeq(r, 1, s.type, s.stampName, s.timestamp);
    out.push_back(s);
  });
  return rows < 0 ? 0 : 1;
}

int dbTimestamp::updateTimestamp(const st_dbTimestampBean& stamp) {
  return runOne(sql(kUpdate), [&](dbCommand& c) { return bindUpdate(c, stamp); });
}

int dbTimestamp::updateTimestamp(const std::vector<st_dbTimestampBean>& stamps) {
  return runBatch(sql(kUpdate), stamps, bindUpdate);
}

int dbTimestamp::insertTimestamp(const std::vector<st_dbTimestampBean>& stamps) {
  // _id is left out, so SQLite generates it. Nothing in the table makes names unique: inserting a
  // name twice leaves two rows.
  return runBatch(sql("insert into %s(type,stampName,timestamp) values(?,?,?)"), stamps,
                  [](dbCommand& c, const st_dbTimestampBean& s) {
                    return dbfields::bindAll(c, s.type, s.stampName, s.timestamp);
                  });
}

int dbTimestamp::setTimestamp(const std::vector<st_dbTimestampBean>& stamps) {
  // The look-up goes by name alone while the update also matches the type, so a name has to stay
  // under one type.
  return setBatch(
      eKeyMainName, stamps, [](const st_dbTimestampBean& s) { return s.stampName; },
      [this](const std::vector<st_dbTimestampBean>& v) { return insertTimestamp(v); },
      [this](const std::vector<st_dbTimestampBean>& v) { return updateTimestamp(v); });
}

int dbTimestamp::compareTimestamp(const std::string& stampName, int64 timestamp) {
  bool same = false;
  eachRow(
      sql("select timestamp from %s where stampName = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, stampName); },
      [&](dbDataReader& r) {
        int64 stored = 0;
        dbfields::readOne(r, 0, stored);
        // Tests equality, not age: with 500 stored, 499 and 501 both give 0. The flag is never
        // reset, so one matching row among several of that name is enough.
        if (stored == timestamp) same = true;
      });
  return same ? 1 : 0;
}

}  // namespace imsdk
