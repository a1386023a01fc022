// dbExtendedField: dictionary rows (id, parentid, dicvalue, dickey, extend).
#include "dbMgr/dbUser/dbExtendedField.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Keeps a dictionary of keyed entries in one table and offers single and batch forms of insert,
// update and set. The set forms choose between the other two by looking up dickey, the primary
// key. The small bind and read functions are shared, so a single write and a batch write of the
// same kind use the same statement and parameter order. readEntry depends on the column order in
// kCreate.
const char* const kCreate =
    "create table im_dbExtendedField(id INTEGER NOT NULL,parentid INTEGER NOT NULL,dicvalue VARCHAR(256) NOT NULL,dickey VARCHAR(256) NOT NULL PRIMARY KEY,extend VARCHAR(256),UNIQUE(dickey));";
// SQLite compares column names without regard to case, so dicValue and dicKey match the table's
// lower-case columns.
const char* const kUpdate = "update %s set dicValue=? where dicKey =?";
const char* const kInsert =
    "insert into %s(id,parentid,dicvalue,dickey,extend) values(?,?,?,?,?)";

typedef dbExtendedField::Entry Entry;

void readEntry(dbDataReader& r, Entry& e) {
  // Starts at column 0 because this table has no generated _id: id is the entry's own first field.
  dbfields::readSeq(r, 0, e.id, e.parentId, e.dicValue, e.dickey, e.extend);
}
bool bindUpdate(dbCommand& c, const Entry& e) {
  // Value first, then key, as the placeholders of kUpdate stand.
  return dbfields::bindAll(c, e.dicValue, e.dickey);
}
bool bindInsert(dbCommand& c, const Entry& e) {
  return dbfields::bindAll(c, e.id, e.parentId, e.dicValue, e.dickey, e.extend);
}

}  // namespace

dbExtendedField::dbExtendedField(dbUtils* db)
    : dbRowStore(db, "im_dbExtendedField", kCreate, "") {}

std::string dbExtendedField::getColName(eKeyType type) {
  return type == eKeyMainName ? "dickey" : "";
}

bool dbExtendedField::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbExtendedField> T;
  // getData takes the key first and the output second, hence onExtraData; the other methods have a
  // single argument, taken from data.
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbExtendedField::getData>},
      {eGetAllDatas, T::onData<&dbExtendedField::getAllDatas>},
      {eUpdateData, T::onData<&dbExtendedField::updateData>},
      {eUpdateDatas, T::onData<&dbExtendedField::updateDatas>},
      {eInsertData, T::onData<&dbExtendedField::insertData>},
      {eInsertDatas, T::onData<&dbExtendedField::insertDatas>},
      {eSetData, T::onData<&dbExtendedField::setData>},
      {eSetDatas, T::onData<&dbExtendedField::setDatas>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbExtendedField::getData(const std::string& key, Entry& entry) {
  bool found = false;
  eachRow(
      sql("select * from %s where dickey = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, key); },
      [&](dbDataReader& r) {
        // The entry is written only when a row arrives, so it keeps its contents if the key is not
        // stored.
        if (!found) readEntry(r, entry);
        found = true;
      });
  return found ? 1 : 0;
}

int dbExtendedField::getAllDatas(std::vector<Entry>& entries) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    Entry e;
    readEntry(r, e);
    entries.push_back(e);
  });
  // Unlike the stamp and setting reads, an empty table gives 0 here, the same result as a failed
  // query.
  return rows > 0 ? 1 : 0;
}

int dbExtendedField::updateData(const Entry& entry) {
  return runOne(sql(kUpdate), [&](dbCommand& c) { return bindUpdate(c, entry); });
}

int dbExtendedField::insertData(const Entry& entry) {
  return runOne(sql(kInsert), [&](dbCommand& c) { return bindInsert(c, entry); });
}

int dbExtendedField::setData(const Entry& entry) {
  if (!hasDb()) return 0;
  // Look-up and write are separate statements. If the key gets stored between them, the insert is
  // refused by the primary key.
  return count(eKeyMainName, entry.dickey, 0) < 1 ? insertData(entry) : updateData(entry);
}

int dbExtendedField::updateDatas(const std::vector<Entry>& entries) {
  return runBatch(sql(kUpdate), entries, bindUpdate);
}

int dbExtendedField::insertDatas(const std::vector<Entry>& entries) {
  return runBatch(sql(kInsert), entries, bindInsert);
}

int dbExtendedField::setDatas(const std::vector<Entry>& entries) {
  // The key function must return the column that getColName names for eKeyMainName, since stored
  // and new entries are told apart by it.
  return setBatch(
      eKeyMainName, entries, [](const Entry& e) { return e.dickey; },
      [this](const std::vector<Entry>& v) { return insertDatas(v); },
      [this](const std::vector<Entry>& v) { return updateDatas(v); });
}

}  // namespace imsdk
