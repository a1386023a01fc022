// dbLocalSetting: setting rows (_id, type, val).
#include "dbMgr/dbUser/dbLocalSetting.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Reads and writes key/value settings, with the key held in the column type. Both reads share
// addSetting, which appends to the caller's vector without clearing it, and both writes go through
// runBatch. There is no set operation: the table accepts a key more than once, so the caller
// chooses between insert and update. SQLite does not enforce the VARCHAR lengths.
const char* const kCreate =
    "create table im_localSetting(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type  VARCHAR(128), val VARCHAR(4096));";

}  // namespace

dbLocalSetting::dbLocalSetting(dbUtils* db) : dbRowStore(db, "im_localSetting", kCreate, "") {}

std::string dbLocalSetting::getColName(eKeyType type) {
  return type == eKeyMainName ? "type" : "";
}

bool dbLocalSetting::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbLocalSetting> T;
  static const T::Row kRows[] = {
      {eGetDatas, T::onExtraData<&dbLocalSetting::getLocalSetting>},
      {eGetAllDatas, T::onData<&dbLocalSetting::getAllLocalSetting>},
      {eUpdateDatas, T::onData<&dbLocalSetting::updateLocalSetting>},
      {eInsertDatas, T::onData<&dbLocalSetting::insertLocalSetting>},
  };
  return T::run(*this, kRows, type, data, extra);
}

namespace {

// Appends the row to out.
void addSetting(dbDataReader& r, std::vector<st_dbLocalSettingBean>& out) {
  st_dbLocalSettingBean s;
  // Starts at column 0, since the record keeps the generated _id too.
  dbfields::readSeq(r, 0, s._id, s.type, s.val);
  out.push_back(s);
}

}  // namespace

int dbLocalSetting::getLocalSetting(const std::vector<std::string>& keys,
                                    std::vector<st_dbLocalSettingBean>& out) {
  // One placeholder per key; the list always ends with the empty text.
  std::string text = sql("select * from %s  where type in ( ");
  // Each key leaves a trailing comma, which the final '' closes: two keys give "in ( ?, ?, '' )",
  // none gives "in ( '' )". The keys are bound rather than pasted in, so quotes in them do no harm
  // to the statement.
  for (size_t i = 0; i < keys.size(); ++i) text += "?, ";
  text += "'' )";
  int rows = eachRow(
      text,
      [&](dbCommand& c) {
        // SQLite numbers parameters from 1, so keys[0] goes to parameter 1.
        for (size_t i = 0; i < keys.size(); ++i)
          if (!c.bindParam(static_cast<int>(i + 1), keys[i])) return false;
        return true;
      },
      [&](dbDataReader& r) { addSetting(r, out); });
  // Keys without a row are no failure: the result is still 1 and the vector gains nothing for
  // them.
  return rows < 0 ? 0 : 1;
}

int dbLocalSetting::getAllLocalSetting(std::vector<st_dbLocalSettingBean>& out) {
  int rows = eachRow(sql("select * from %s "), [&](dbDataReader& r) { addSetting(r, out); });
  return rows < 0 ? 0 : 1;
}

int dbLocalSetting::updateLocalSetting(const std::vector<st_dbLocalSettingBean>& settings) {
  // Matches by key alone, so every row holding that key takes the new value; the record's _id is
  // not used.
  return runBatch(sql("update %s set val = ?  where type = ? "), settings,
                  [](dbCommand& c, const st_dbLocalSettingBean& s) {
                    return dbfields::bindAll(c, s.val, s.type);
                  });
}

int dbLocalSetting::insertLocalSetting(const std::vector<st_dbLocalSettingBean>& settings) {
  return runBatch(sql("insert into %s(type,val) values(?,?)"), settings,
                  [](dbCommand& c, const st_dbLocalSettingBean& s) {
                    return dbfields::bindAll(c, s.type, s.val);
                  });
}

}  // namespace imsdk
