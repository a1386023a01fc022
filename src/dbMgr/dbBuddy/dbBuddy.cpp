// dbBuddy: buddy rows; column order buddyID, then the sixteen data columns.
#include "dbMgr/dbBuddy/dbBuddy.h"

#include "common/tools.h"
#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Rows are read by position, so the column order must hold: buddyID is 0, nikeID 15 and backupOne
// 16. backupTwo and backupThree come last, and the update and insert texts below do not write
// them.
const char* const kCreate =
    "create table im_buddy( buddyID BIGINT NOT NULL PRIMARY KEY, buddyName VARCHAR(64), remark VARCHAR(50),                    avatar VARCHAR(200), sex INTEGER,sign VARCHAR(200), phones VARCHAR(512),emails VARCHAR(512), namePy VARCHAR(200), remarkPy VARCHAR(200),                    star INTEGER, timeZone INTEGER, page INTEGER,oriAvatar VARCHAR(200),chatImage VARCHAR(200),nikeID VARCHAR(64),backupOne VARCHAR(64),                    backupTwo VARCHAR(128),backupThree VARCHAR(256))";
const char* const kUpdateOne =
    "update %s set buddyName=?,remark=?,avatar=?,sex=?,sign=?,phones=?,emails=?,namePy=?,remarkPy = ? ,star=?,timeZone=?,page=?,oriAvatar=?,chatImage=?,nikeID = ? ,backupOne = ? where buddyID =? ";
const char* const kUpdateMany =
    "update %s set buddyName=?,remark=?,avatar=?,sex=?,sign=?,phones=?,emails=?,namePy=?,remarkPy = ? ,star=?,timeZone=?,page=?,oriAvatar=?,chatImage=?,nikeID = ?, backupOne = ? where buddyID =? ";
const char* const kInsert =
    "insert into %s(buddyID,buddyName,remark,avatar,sex,sign,phones,emails,namePy,remarkPy,star,timeZone,page,oriAvatar,chatImage,nikeID,backupOne) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

typedef dbBuddy::Buddy Buddy;

// The columns after buddyID, in table order, without backupOne.
template <class B, class Fn>
auto withColumns(B& b, Fn fn) {
  // B is deduced as Buddy or const Buddy, so one list gives readBuddy() writable fields and the
  // bind functions read-only ones. Its fifteen entries must keep the order of the table and of the
  // statements; two swapped text fields would still compile.
  auto& i = b.info;
  return fn(i.name, b.remark, i.avatar, i.sex, i.sign, i.phones, i.emails, i.pinyin,
            b.remarkPy, b.isstar, i.timezone, b.page, i.srcAvatar, b.chatImage, i.nickID);
}

// A row whose buddyID stands at position first; the password follows the
// other columns when withPassword is set.
void readBuddy(dbDataReader& r, int first, bool withPassword, Buddy& b) {
  // userid is read at first and the fifteen fields at first + 1 to first + 15, which puts the
  // password at first + 16: position 16 in the current layout.
  withColumns(b, [&](auto&... f) { dbfields::readSeq(r, first, b.info.userid, f...); });
  if (withPassword) dbfields::readOne(r, first + 16, b.privateMsgPwd);
}

bool bindInsert(dbCommand& c, const Buddy& b) {
  return withColumns(b, [&](const auto&... f) {
    return dbfields::bindAll(c, b.info.userid, f..., b.privateMsgPwd);
  });
}

bool bindUpdate(dbCommand& c, const Buddy& b) {
  return withColumns(b, [&](const auto&... f) {
    // The id goes last because "where buddyID =?" holds the last placeholder; bindInsert() binds
    // it first, as the insert lists it.
    return dbfields::bindAll(c, f..., b.privateMsgPwd, b.info.userid);
  });
}

}  // namespace

dbBuddy::dbBuddy(dbUtils* db) : dbRowStore(db, "im_buddy", kCreate, "") {}

// For other key kinds the empty name makes the inherited count() return -1 and getDataSql() an
// empty text.
std::string dbBuddy::getColName(eKeyType type) { return type == eKeyUserId ? "buddyID" : ""; }

bool dbBuddy::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbBuddy> T;
  // The void pointers carry no type, so the caller must pass exactly the type that the listed
  // method takes.
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbBuddy::getData>},
      {eGetAllDatas, T::onData<&dbBuddy::getAllDatas>},
      {eUpdateData, T::onData<&dbBuddy::updateData>},
      {eUpdateDatas, T::onData<&dbBuddy::updateDatas>},
      {eInsertData, T::onData<&dbBuddy::insertData>},
      {eInsertDatas, T::onData<&dbBuddy::insertDatas>},
      {eSetData, T::onData<&dbBuddy::setData>},
      {eSetDatas, T::onData<&dbBuddy::setDatas>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbBuddy::getData(int64 buddyID, Buddy& buddy) {
  bool found = false;
  int rows = eachRow(
      getDataSql(eKeyUserId), [&](dbCommand& c) { return dbfields::bindAll(c, buddyID); },
      [&](dbDataReader& r) {
        if (!found) readBuddy(r, 0, true, buddy);
        found = true;
      });
  return rows < 0 ? 0 : 1;
}

int dbBuddy::getAllDatas(std::map<int64, Buddy>& buddies) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    Buddy b;
    readBuddy(r, 0, true, b);
    buddies.insert(std::make_pair(b.info.userid, b));
  });
  return rows < 0 ? 0 : 1;
}

int dbBuddy::updateData(const Buddy& buddy) {
  return runOne(sql(kUpdateOne), [&](dbCommand& c) { return bindUpdate(c, buddy); });
}

int dbBuddy::insertData(const Buddy& buddy) {
  return runOne(sql(kInsert), [&](dbCommand& c) { return bindInsert(c, buddy); });
}

int dbBuddy::setData(const Buddy& buddy) {
  if (!hasDb()) return 0;
  // count() gives -1 or 0 when it cannot tell, and both lead to the insert; if the row does exist,
  // the primary key makes that insert fail and the row stays as it was.
  return count(eKeyUserId, buddy.info.userid, 0) < 1 ? insertData(buddy) : updateData(buddy);
}

int dbBuddy::updateDatas(const std::vector<Buddy>& buddies) {
  return runBatchInPlace(sql(kUpdateMany), buddies, bindUpdate);
}

int dbBuddy::insertDatas(const std::vector<Buddy>& buddies) {
  return runBatchInPlace(sql(kInsert), buddies, bindInsert);
}

int dbBuddy::setDatas(const std::vector<Buddy>& buddies) {
  // Both handlers have the same signature, so the compiler would not notice a swap: insert comes
  // first, update second.
  return setBatch(
      eKeyUserId, buddies, [](const Buddy& b) { return b.info.userid; },
      [this](const std::vector<Buddy>& v) { return insertDatas(v); },
      [this](const std::vector<Buddy>& v) { return updateDatas(v); });
}

bool dbBuddy::transferDB(dbUtils* source, dbUtils* target) {
  dbBuddy from(source);
  dbBuddy to(target);
  return from.transferDB_0_2_5(to) == 1;
}

int dbBuddy::transferDB_0_2_5(dbBuddy& target) {
  std::vector<Buddy> buddies;
  getBuddys(buddies);
  // Both pinyin fields are rebuilt from the texts, whatever the source row held; the other fields
  // are inserted as read.
  for (Buddy& b : buddies) {
    b.remarkPy = tools::getPinYin(b.remark.c_str());
    b.info.pinyin = tools::getPinYin(b.info.name.c_str());
  }
  target.insertDatas(buddies);
  return 1;
}

int dbBuddy::getBuddys(std::vector<Buddy>& buddies) {
  if (!hasDb()) return -1;
  std::vector<std::string> columns = tableColumns();
  if (columns.empty()) return 0;  // no table: nothing to read
  // buddyID first: the current layout; second: the older one.
  int first = columnIndex(columns, "buddyID");
  // readBuddy() goes by position, so a table with buddyID elsewhere or without it is refused
  // before a row is read.
  if (first != 0 && first != 1) return -1;
  eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    Buddy b;
    // With _id in front, first is 1 and the fields fill positions 1 to 16; the password is then
    // left as the new Buddy has it.
    readBuddy(r, first, first == 0, b);
    buddies.push_back(b);
  });
  return 0;
}

}  // namespace imsdk
