// dbGroupMember: member rows (_id, groupID, memberID, nine data columns).
#include "dbMgr/dbGroupMember/dbGroupMember.h"

#include <tuple>

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Stores the members of one group in a table of its own, whose name is built from kPrefix and the
// group id. The constructor fixes that name and the create text, and the reads and writes then put
// m_tablename into their statements. withColumns lists the eight fields after memberID once, for
// reading, binding and comparing. initMap works on a whole file instead of one group and finds the
// tables by the same prefix, so a changed prefix would lose sight of tables already stored.
const char* const kPrefix = "im_gmb_";
const char* const kCreate =
    "create table %s(_id INTEGER , groupID BIGINT, memberID BIGINT PRIMARY KEY, memberName VARCHAR(64), memberIcon VARCHAR(128),                         memberType TINYINT, memberPinyin VARCHAR(128), memberRemark VARCHAR(64), memberRemarkPinyin VARCHAR(128),sex INTEGER,page INTEGER,                         backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256));";

std::string createText(int64 groupID) {
  std::string s(kCreate);
  // The two characters of the placeholder give way to the table name, so group 42 creates
  // im_gmb_42. kCreate must keep its %s: without it find gives npos and replace throws.
  s.replace(s.find("%s"), 2, dbGroupMember::tableName(groupID));
  return s;
}

// The columns after memberID, in table order.
template <class M, class Fn>
auto withColumns(M& m, Fn fn) {
  // The three backup columns at the end of the table are not listed, so they are neither read nor
  // written here. Order matters, as the fields are matched to columns by position.
  return fn(m.memberName, m.memberIcon, m.memberType, m.memberPinyin, m.memberRemark,
            m.memberRemarkPinyin, m.sex, m.page);
}

void readMember(dbDataReader& r, st_dbGroupMemberBean& m) {
  // _id, groupID and memberID take columns 0 to 2, and the list follows from memberName at 3 to
  // page at 10.
  withColumns(
      m, [&](auto&... f) { dbfields::readSeq(r, 0, m._id, m.groupID, m.memberID, f...); });
}

}  // namespace

bool st_dbGroupMemberBean::isSame(const st_dbGroupMemberBean& o) const {
  auto tie = [](const st_dbGroupMemberBean& m) {
    // std::tie holds references, not copies, which is fine as both records outlive the comparison.
    // A field added to withColumns is compared without a change here.
    return withColumns(
        m, [&](const auto&... f) { return std::tie(m.groupID, m.memberID, f...); });
  };
  return tie(*this) == tie(o);
}

std::string dbGroupMember::tableName(int64 groupID) {
  return kPrefix + std::to_string(groupID);
}

// tableName is static, so it can be called here before the base class is built.
dbGroupMember::dbGroupMember(dbUtils* db, int64 groupID)
    : dbRowStore(db, tableName(groupID), createText(groupID), "") {}

std::string dbGroupMember::getColName(eKeyType type) {
  // A type not listed gives an empty name.
  switch (type) {
    case eKeyUserId: return "memberID";
    case eKeyUserType: return "memberType";
    case ekeyPage: return "page";
    case eKeyMainName: return "memberName";
    default: return "";
  }
}

bool dbGroupMember::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbGroupMember> T;
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbGroupMember::getGroupMember>},
      {eGetAllDatas, T::onData<&dbGroupMember::getAllGroupMembers>},
      {eUpdateDatas, T::onData<&dbGroupMember::updateGroupMembers>},
      {eInsertDatas, T::onData<&dbGroupMember::insertGroupMembers>},
      {eSetDatas, T::onData<&dbGroupMember::setGroupMembers>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbGroupMember::getGroupMember(int64 memberID, st_dbGroupMemberBean& member) {
  int rows = eachRow(
      "select * from " + m_tablename + " where memberID = ?",
      [&](dbCommand& c) { return dbfields::bindAll(c, memberID); },
      [&](dbDataReader& r) { readMember(r, member); });
  // memberID is the primary key, so one row at most fills the record. Since 1 only says that the
  // query ran, a caller can tell a missing member by a memberID left at its initial value.
  return rows < 0 ? 0 : 1;
}

int dbGroupMember::getAllGroupMembers(std::vector<st_dbGroupMemberBean>& members) {
  int rows = eachRow("select * from " + m_tablename, [&](dbDataReader& r) {
    st_dbGroupMemberBean m;
    readMember(r, m);
    members.push_back(m);
  });
  return rows < 0 ? 0 : 1;
}

int dbGroupMember::updateGroupMembers(const std::vector<st_dbGroupMemberBean>& members) {
  return runBatch(
      "update " + m_tablename +
          " set  _id=?, groupID=?,memberName=?,memberIcon=?,memberType=?,memberPinyin=?,memberRemark=?,memberRemarkPinyin=?,sex=?,page=? where memberID=?",
      members, [](dbCommand& c, const st_dbGroupMemberBean& m) {
        // Eleven values: _id and groupID, the eight listed fields, then memberID for the where
        // clause. The update rewrites _id and groupID as well, so a record must carry both.
        return withColumns(m, [&](const auto&... f) {
          return dbfields::bindAll(c, m._id, m.groupID, f..., m.memberID);
        });
      });
}

int dbGroupMember::insertGroupMembers(const std::vector<st_dbGroupMemberBean>& members) {
  return runBatch(
      "insert into " + m_tablename +
          "(_id,groupID,memberID,memberName,memberIcon,memberType,memberPinyin,memberRemark,memberRemarkPinyin,sex,page) values(?,?,?,?,?,?,?,?,?,?,?)",
      members, [](dbCommand& c, const st_dbGroupMemberBean& m) {
        // Here memberID is third, after groupID, as in the column list. A memberID already stored
        // breaks the primary key and fails the insert; setGroupMembers is the method for mixed
        // input.
        return withColumns(m, [&](const auto&... f) {
          return dbfields::bindAll(c, m._id, m.groupID, m.memberID, f...);
        });
      });
}

int dbGroupMember::setGroupMembers(const std::vector<st_dbGroupMemberBean>& members) {
  return setBatch(
      eKeyUserId, members, [](const st_dbGroupMemberBean& m) { return m.memberID; },
      [this](const std::vector<st_dbGroupMemberBean>& v) { return insertGroupMembers(v); },
      [this](const std::vector<st_dbGroupMemberBean>& v) { return updateGroupMembers(v); });
}

void dbGroupMember::initMap(dbUtils* db, std::map<int64, int8>& tables) {
  // Without a connection the map is left as it is.
  if (db != nullptr) db->tableIds(kPrefix, tables);
}

}  // namespace imsdk
