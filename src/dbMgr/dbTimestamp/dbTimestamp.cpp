// dbTimestamp: timestamp rows (_id, type, stampName, timestamp).
#include "dbMgr/dbTimestamp/dbTimestamp.h"

#include "dbMgr/dbStoreKit/dbFields.h"

namespace imsdk {

const char* const MyselfTs = "myslef";
const char* const ExtendedField = "extendedField";

namespace {

const char* const kCreate =
    "create table im_gtimestamp(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type INTEGER, stampName VARCHAR(64), timestamp BIGINT);";
const char* const kUpdate = "update %s set timestamp = ? where stampName = ? and type =?";

bool bindUpdate(dbCommand& c, const st_dbTimestampBean& s) {
  return dbfields::bindAll(c, s.timestamp, s.stampName, s.type);
}

}  // namespace

dbTimestamp::dbTimestamp(dbUtils* db) : dbRowStore(db, "im_gtimestamp", kCreate, "") {}

std::string dbTimestamp::getColName(eKeyType type) {
  return type == eKeyMainName ? "stampName" : "";
}

bool dbTimestamp::request(eFunctType type, void* data, void* extra) {
  if (data == nullptr) return false;
  std::vector<st_dbTimestampBean>& many = *static_cast<std::vector<st_dbTimestampBean>*>(data);
  switch (type) {
    case eGetDatas:
      return extra != nullptr &&
             getTimestamp(*static_cast<int*>(extra), *static_cast<std::map<std::string, int64>*>(data)) == 1;
    case eGetAllDatas: return getAllTimestamp(many) == 1;
    case eUpdateData: return updateTimestamp(*static_cast<st_dbTimestampBean*>(data)) == 1;
    case eUpdateDatas: return updateTimestamp(many) == 1;
    case eInsertDatas: return insertTimestamp(many) == 1;
    case eSetDatas: return setTimestamp(many) == 1;
    case eCmpTimestamp:
      return extra != nullptr &&
             compareTimestamp(static_cast<const char*>(data), *static_cast<int64*>(extra)) == 1;
    default: return false;
  }
}

int dbTimestamp::getTimestamp(int type, std::map<std::string, int64>& stamps) {
  int rows = eachRow(
      sql("select * from %s where type = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, int32(type)); },
      [&](dbDataReader& r) {
        st_dbTimestampBean s;
        dbfields::readSeq(r, 2, s.stampName, s.timestamp);
        stamps.insert(std::make_pair(s.stampName, s.timestamp));
      });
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
  return runBatch(sql("insert into %s(type,stampName,timestamp) values(?,?,?)"), stamps,
                  [](dbCommand& c, const st_dbTimestampBean& s) {
                    return dbfields::bindAll(c, s.type, s.stampName, s.timestamp);
                  });
}

int dbTimestamp::setTimestamp(const std::vector<st_dbTimestampBean>& stamps) {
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
        if (stored == timestamp) same = true;
      });
  return same ? 1 : 0;
}

}  // namespace imsdk
