// dbGroup: group rows; groupID, seventeen data columns, privateMsgPwd.
#include "dbMgr/dbGroup/dbGroup.h"

#include "common/tools.h"
#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Maps st_dbGroupBean to the rows of im_group and back. The reads select whole rows and hand them
// to readGroup, which goes by column position, while the writes bind the same field list through
// bindUpdate or bindInsert. withColumns holds that list once, so the table text, the statements
// and the list must keep one order. Requests reach the typed methods through the table in request,
// and the transfer methods reuse the same reads and inserts on other connections.
const char* const kCreate =
    "create table im_group( groupID BIGINT NOT NULL PRIMARY KEY, groupName VARCHAR(64), pinyin VARCHAR(100),                     groupIcon VARCHAR(128), groupBulletin VARCHAR(255), level_ INTEGER, createrID BIGINT, createTime BIGINT, memberNum INTEGER,                    relatedGroupID BIGINT,relatedEnterpriseID BIGINT,extends VARCHAR(256),chatImage VARCHAR(256),msgSet INTEGER, msgPeriodTime  VARCHAR(256),\t\t\t\t\t brief VARCHAR(256), groupType VARCHAR(128), serverInfo  VARCHAR(128), privateMsgPwd VARCHAR(64));";
// Nineteen parameters: the seventeen columns of withColumns, then privateMsgPwd as the 18th and
// the groupID of the where clause as the 19th. A new column has to be added here, in kUpdateMany,
// in kInsert and in the binders together.
const char* const kUpdateOne =
    "update %s set groupName = ?,pinyin = ?,groupIcon = ?,groupBulletin = ?,level_ = ?,createrID = ?,createTime = ?,memberNum = ?,relatedGroupID = ? , relatedEnterpriseID = ? ,extends = ?, chatImage = ? , msgSet = ? , msgPeriodTime = ?, brief = ?, groupType = ?, serverInfo = ?, privateMsgPwd = ? where groupID = ? ";
const char* const kUpdateMany =
    "update %s set groupName = ?,pinyin = ?,groupIcon = ?,groupBulletin = ?,level_ = ?,createrID = ?,createTime = ?,memberNum = ?,relatedGroupID = ? , relatedEnterpriseID = ? ,extends = ?, chatImage = ?, msgSet = ? , msgPeriodTime = ?, brief = ?, groupType = ?, serverInfo = ?, privateMsgPwd = ? where groupID = ? ";
const char* const kInsert =
    "insert into %s(groupID,groupName,pinyin,groupIcon,groupBulletin,level_,createrID,createTime,memberNum,relatedGroupID,relatedEnterpriseID,extends,chatImage,msgSet,msgPeriodTime,brief,groupType,serverInfo,privateMsgPwd) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Columns 1 to 17 in table order (privateMsgPwd, the last, apart: older
// layouts lack it).
template <class G, class Fn>
auto withColumns(G& g, Fn fn) {
  // The order is that of the table, not that of the struct, where brief, groupType and serverInfo
  // stand near the top. Swapping two string fields here would still compile and would mix up their
  // columns in reads and writes alike.
  return fn(g.groupName, g.pingyin, g.groupIcon, g.groupBulletin, g.level, g.createrID,
            g.createTime, g.memberNum, g.relatedGroupID, g.relatedEnterpriseID, g.extends,
            g.chatImage, g.msgSet, g.receiveTimePeriod, g.brief, g.groupType, g.serverInfo);
}

// A row of the current layout, or with pwdCol < 0 one without the password.
void readGroup(dbDataReader& r, int pwdCol, st_dbGroupBean& g) {
  // Reading starts at column 0 with groupID, so groupName comes from column 1 and serverInfo from
  // column 17. In the current layout that leaves the password at column 18.
  withColumns(g, [&](auto&... f) { dbfields::readSeq(r, 0, g.groupID, f...); });
  if (pwdCol >= 0) dbfields::readOne(r, pwdCol, g.privateMsgPwd);
}

// The key is bound last because the where clause follows the set list; bindInsert binds it first,
// as its column list begins with groupID.
bool bindUpdate(dbCommand& c, const st_dbGroupBean& g) {
  return withColumns(g, [&](const auto&... f) {
    return dbfields::bindAll(c, f..., g.privateMsgPwd, g.groupID);
  });
}

bool bindInsert(dbCommand& c, const st_dbGroupBean& g) {
  return withColumns(g, [&](const auto&... f) {
    return dbfields::bindAll(c, g.groupID, f..., g.privateMsgPwd);
  });
}

}  // namespace

dbGroup::dbGroup(dbUtils* db) : dbRowStore(db, "im_group", kCreate, "") {}

std::string dbGroup::getColName(eKeyType type) { return type == eKeyGroupId ? "groupID" : ""; }

bool dbGroup::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbGroup> T;
  // Built once and shared by every dbGroup; the rows name methods, not an object, so the store
  // itself is passed to run.
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbGroup::getGroup>},
      {eGetAllDatas, T::onData<&dbGroup::getAllGroups>},
      {eUpdateData, T::onData<&dbGroup::updateGroup>},
      {eUpdateDatas, T::onData<&dbGroup::updateGroups>},
      {eInsertData, T::onData<&dbGroup::insertGroup>},
      {eInsertDatas, T::onData<&dbGroup::insertGroups>},
      {eSetDatas, T::onData<&dbGroup::setGroups>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbGroup::getGroup(int64 groupID, st_dbGroupBean& group) {
  bool found = false;
  eachRow(
      getDataSql(eKeyGroupId), [&](dbCommand& c) { return dbfields::bindAll(c, groupID); },
      [&](dbDataReader& r) {
        // 18 is the place of privateMsgPwd in kCreate, so this read expects the current layout.
        // The record is written only when a row arrives, so a failed query leaves it as it was,
        // like an unknown id.
        if (!found) readGroup(r, 18, group);
        found = true;
      });
  return found ? 1 : 0;
}

int dbGroup::getAllGroups(std::vector<st_dbGroupBean>& groups) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    st_dbGroupBean g;
    readGroup(r, 18, g);
    groups.push_back(g);
  });
  // An empty table gives 1 with nothing appended; groups already in the vector stay.
  return rows < 0 ? 0 : 1;
}

int dbGroup::updateGroup(const st_dbGroupBean& group) {
  return runOne(sql(kUpdateOne), [&](dbCommand& c) { return bindUpdate(c, group); });
}

int dbGroup::updateGroups(const std::vector<st_dbGroupBean>& groups) {
  return runBatch(sql(kUpdateMany), groups, bindUpdate);
}

int dbGroup::insertGroup(const st_dbGroupBean& group) {
  return runOne(sql(kInsert), [&](dbCommand& c) { return bindInsert(c, group); });
}

int dbGroup::insertGroups(const std::vector<st_dbGroupBean>& groups) {
  return runBatch(sql(kInsert), groups, bindInsert);
}

int dbGroup::setGroups(const std::vector<st_dbGroupBean>& groups) {
  // The key function tells setBatch which id a record has, and the two callbacks write the lists
  // it hands them, so both paths use the same statements as insertGroups and updateGroups.
  return setBatch(
      eKeyGroupId, groups, [](const st_dbGroupBean& g) { return g.groupID; },
      [this](const std::vector<st_dbGroupBean>& v) { return insertGroups(v); },
      [this](const std::vector<st_dbGroupBean>& v) { return updateGroups(v); });
}

bool dbGroup::transferDB(dbUtils* source, dbUtils* target) {
  dbGroup from(source);
  dbGroup to(target);
  return from.transferDB_0_2_5(to) == 1;
}

int dbGroup::transferDB_0_2_5(dbGroup& target) {
  std::vector<st_dbGroupBean> groups;
  getAllGroups(groups);
  // The pinyin is worked out again from groupName before the insert, so the value read from the
  // source is not carried over; the other fields go across as read.
  for (st_dbGroupBean& g : groups) g.pingyin = tools::getPinYin(g.groupName.c_str());
  target.insertGroups(groups);
  return 1;
}

int dbGroup::getAllGroupsFrom_0_6_0(std::vector<st_dbGroupBean>& groups) {
  if (!hasDb()) return 0;
  std::vector<std::string> columns = tableColumns();
  if (columns.empty()) return 1;  // no table: nothing to read
  // Rows are read by position from column 0. With a leading column such as _id, groupID would
  // receive that column's value and the later fields would shift by one, so such a layout is
  // turned down before a row is read.
  if (columnIndex(columns, "groupID") != 0) return 0;
  int pwdCol = columnIndex(columns, "privateMsgPwd");
  eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    st_dbGroupBean g;
    // With a negative pwdCol readGroup skips the password, which then stays the empty string of
    // the fresh record.
    readGroup(r, pwdCol, g);
    groups.push_back(g);
  });
  return 1;
}

}  // namespace imsdk
