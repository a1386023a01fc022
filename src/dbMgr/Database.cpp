// Database: generic table-store operations over one table.
#include "dbMgr/Database.h"

#include <strings.h>

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Rows per DELETE of delDatas, well below SQLite's parameter limit.
const size_t kDeleteChunk = 500;

// "?,?,...,?" with n placeholders.
std::string placeholders(size_t n) {
  // Zero gives an empty string and three gives "?,?,?". delDatas and getDatasSql put the result
  // inside "in(...)", so the number of values bound later must equal n.
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i == 0 ? "?" : ",?";
  return s;
}

}  // namespace

// With no connection set, usableDb returns null, so every operation built on it reports failure
// instead of touching SQLite.
Database::Database() : m_db(nullptr), m_bInit(false), m_madeAt(0) {}

Database::~Database() {}

// Gate for building SQL here. A table name cannot be a bound parameter and is pasted into the
// statement text, so it has to pass isPlainName as well as the connection being open.
dbUtils* Database::usableDb() {
  if (m_db == nullptr || !m_db->isOpen() || !dbUtils::isPlainName(m_tablename)) return nullptr;
  return m_db;
}

// Typed operations fail unless a derived store overrides this; the generic code knows columns only
// through getColName.
bool Database::request(eFunctType, void*, void*) { return false; }

// Forcing skips only the isMade shortcut. initTable still looks for an existing table before it
// creates one, so no rows are lost.
void Database::init(bool forceInit) {
  if (forceInit || !isMade()) initTable();
}

// The flag alone is not enough: a rollback on the connection may have undone the "create table".
// Any change in the rollback count since the mark was taken therefore makes init check again.
bool Database::isMade() {
  return m_bInit && m_db != nullptr && m_db->rollbacks() == m_madeAt.load();
}

// The flag picks the comparison: 0 is equal, negative is at most, positive is at least. So flag -1
// with value 100 counts rows whose column is <= 100. eKeyAll ignores value and flag and counts the
// whole table. A result of -1 means the query was not attempted: no usable table, an unmapped key
// or an empty value.
int Database::count(eKeyType type, const std::string& value, int flag) {
  dbUtils* db = usableDb();
  if (db == nullptr) return -1;
  std::string sql = "select count(*) from " + m_tablename;
  bool bound = type != eKeyAll;
  if (bound) {
    std::string col = getColName(type);
    if (col.empty() || value.empty()) return -1;
    sql += " where " + col + (flag == 0 ? " = ?" : (flag < 0 ? " <= ?" : " >= ?"));
  }
  dbCommand cmd(db, sql.c_str());
  if (bound && !cmd.bindParam(1, value)) return 0;
  dbDataReader reader = cmd.excuteReader();
  int32 n = 0;
  if (reader.read()) reader.getColumnValue(0, n);
  return n;
}

// The number is bound as text. SQLite converts it back for the comparison when the column has
// integer affinity, so 9 still sorts below 10 there.
int Database::count(eKeyType type, int64 value, int flag) {
  return count(type, std::to_string(value), flag);
}

// fn goes into the SQL as it stands, so pass only a fixed aggregate name, as gatMax and getMin do.
// An aggregate returns one row even for an empty table, holding NULL, so the result then is
// whatever getColumnValue makes of NULL.
int64 Database::getBound(eKeyType type, const char* fn) {
  dbUtils* db = usableDb();
  std::string col = getColName(type);
  if (db == nullptr || col.empty()) return -1;
  std::string sql = std::string("select ") + fn + "(" + col + ") from " + m_tablename;
  dbCommand cmd(db, sql.c_str());
  dbDataReader reader = cmd.excuteReader();
  int64 v = -1;
  if (reader.read()) reader.getColumnValue(0, v);
  return v;
}

int64 Database::getBound(eKeyType findType, int64 findData, eKeyType type, const char* fn) {
  dbUtils* db = usableDb();
  std::string col = getColName(type), findCol = getColName(findType);
  if (db == nullptr || col.empty() || findCol.empty()) return -1;
  std::string sql = std::string("select ") + fn + "(" + col + ") from " + m_tablename +
                    " where " + findCol + " = ?";
  dbCommand cmd(db, sql.c_str());
  if (!cmd.bindParam(1, findData)) return -1;
  dbDataReader reader = cmd.excuteReader();
  int64 v = -1;
  if (reader.read()) reader.getColumnValue(0, v);
  return v;
}

int64 Database::gatMax(eKeyType type) { return getBound(type, "max"); }

int64 Database::getMax(eKeyType findType, int64 findData, eKeyType type) {
  return getBound(findType, findData, type, "max");
}

int64 Database::getMin(eKeyType type) { return getBound(type, "min"); }

int64 Database::getMin(eKeyType findType, int64 findData, eKeyType type) {
  return getBound(findType, findData, type, "min");
}

// An empty string can mean failure, no matching row or an empty column. If several rows match, the
// one returned is unspecified, since the query has no ordering.
std::string Database::getDataByType(eKeyType findType, int64 findData, eKeyType type) {
  dbUtils* db = usableDb();
  std::string col = getColName(type), findCol = getColName(findType), value;
  if (db == nullptr || col.empty() || findCol.empty()) return value;
  std::string sql = "select " + col + " from " + m_tablename + " where " + findCol + " = ?";
  dbCommand cmd(db, sql.c_str());
  if (!cmd.bindParam(1, findData)) return value;
  dbDataReader reader = cmd.excuteReader();
  if (reader.read()) reader.getColumnValue(0, value);
  return value;
}

std::string Database::getName() { return m_tablename; }

// Uses m_db unchecked, so callers must have had a non-null usableDb first. Texts bind in order to
// placeholders 1, 2 and so on, since SQLite numbers parameters from 1.
bool Database::runWithTexts(const std::string& sql, const std::vector<std::string>& texts) {
  dbCommand cmd(m_db, sql.c_str());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!cmd.bindParam(static_cast<int>(i + 1), texts[i])) return false;
  }
  return cmd.excute();
}

// Searches and sets the same column, so every row holding findData gets newData. The texts follow
// placeholder order: new value first, then the old one.
bool Database::updateOneData(eKeyType type, const std::string& findData,
                             const std::string& newData) {
  std::string col = getColName(type);
  if (usableDb() == nullptr || col.empty()) return false;
  return runWithTexts("update " + m_tablename + " set " + col + " = ? where " + col + " = ?",
                      {newData, findData});
}

bool Database::updateOneData(eKeyType type, int64 findData, int64 newData) {
  return updateOneData(type, std::to_string(findData), std::to_string(newData));
}

// Unlike the overloads above, this finds rows by one column and changes another, binding both
// values as integers.
bool Database::updateOneData(eKeyType findType, int64 findData, eKeyType type, int64 newData) {
  dbUtils* db = usableDb();
  std::string col = getColName(type), findCol = getColName(findType);
  if (db == nullptr || col.empty() || findCol.empty()) return false;
  std::string sql = "update " + m_tablename + " set " + col + " = ? where " + findCol + " = ?";
  dbCommand cmd(db, sql.c_str());
  return cmd.bindParam(1, newData) && cmd.bindParam(2, findData) && cmd.excute();
}

// An empty value is bound as the four-letter text "null", which matches rows storing that text,
// not rows holding SQL NULL.
bool Database::delData(eKeyType type, const std::string& value) {
  std::string col = getColName(type);
  if (usableDb() == nullptr || col.empty()) return false;
  return runWithTexts("delete from " + m_tablename + " where " + col + " = ?",
                      {value.empty() ? std::string("null") : value});
}

bool Database::delData(eKeyType type, int64 value) {
  return delData(type, std::to_string(value));
}

bool Database::delDatas(eKeyType type, std::vector<std::string>& values) {
  std::string col = getColName(type);
  if (usableDb() == nullptr || values.empty() || col.empty()) return false;
  // Long lists go in several statements inside one transaction.
  DbTranscationHelper tx(values.size() > kDeleteChunk ? m_db : nullptr,
                         DbTranscationHelper::commitOnExit);
  bool ok = true;
  // With 1200 values the passes delete 500, 500 and 200. The first failing statement ends the
  // loop.
  for (size_t at = 0; at < values.size() && ok; at += kDeleteChunk) {
    size_t n = values.size() - at < kDeleteChunk ? values.size() - at : kDeleteChunk;
    std::vector<std::string> chunk(values.begin() + at, values.begin() + at + n);
    ok = runWithTexts(
        "delete from " + m_tablename + " where " + col + " in(" + placeholders(n) + ")",
        chunk);
  }
  // commit() stands first so that it runs even after a failed chunk; the false result then tells
  // the caller that not all values were handled.
  return tx.commit() && ok;
}

bool Database::delDatas(eKeyType type, std::vector<int64>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (int64 v : values) texts.push_back(std::to_string(v));
  return delDatas(type, texts);
}

// Drops the table with its indexes rather than emptying it, so later statements on it fail until
// initTable has made it again. forgetMade runs first, whether or not the drop succeeds.
bool Database::delAll() {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  forgetMade();
  return db->excuteNonQuery(("drop table " + m_tablename).c_str());
}

// An empty name means the key is not mapped, and the keyed operations above then refuse to run.
// Overrides must return fixed column names, because they are pasted into SQL unchecked.
std::string Database::getColName(eKeyType) { return std::string(); }

std::string Database::getDataSql(eKeyType type) {
  std::string col = getColName(type);
  if (col.empty()) return std::string();
  return "select * from " + m_tablename + " where " + col + " = ?";
}

// Does not split long lists as delDatas does, so the caller must keep n within SQLite's parameter
// limit.
std::string Database::getDatasSql(eKeyType type, size_t n) {
  std::string col = getColName(type);
  if (col.empty() || n == 0) return std::string();
  return "select * from " + m_tablename + " where " + col + " in(" + placeholders(n) + ")";
}

std::string Database::getAllDatasSql() { return "select * from " + m_tablename; }

bool Database::initTable() {
  dbUtils* db = usableDb();
  if (m_createSql.empty() || db == nullptr) return false;
  // Read first: a rollback after this point, also of a transaction that the
  // creation below joins, leaves the mark stale.
  const unsigned long rollbacks = db->rollbacks();
  bool result = true;
  // A table the connection's schema lists needs no read of the schema's
  // rows; one it does not list is made unless the file has it after all
  // (made by another connection since the schema was read).
  const std::string ifNew = createIfNew();
  const int known = ifNew.empty() ? 0 : db->knowsTable(m_tablename);
  // A store that has createIfNew text relies on the schema lookup and lets SQLite settle the rest.
  // One without it asks hasTable, because its plain create statement fails on an existing table.
  if (known != 1 && (!ifNew.empty() || db->hasTable(m_tablename) != 1)) {
    if (!db->excuteNonQuery(ifNew.empty() ? m_createSql.c_str() : ifNew.c_str())) return false;
    result = createIndex();
  }
  // If the count was 4 before the creation and a rollback makes it 5, the mark stays 4, isMade
  // turns false and the next init looks again.
  m_madeAt = rollbacks;
  m_bInit = true;
  return result;
}

std::string Database::createIfNew() const {
  // Only a store without indexes: "if not exists" does not tell whether the
  // table, and so its indexes, were just made. SQLite keeps the statement's
  // text without the clause, as the plain one.
  static const char kPlain[] = "create table ";
  const size_t n = sizeof(kPlain) - 1;
  // The prefix test ignores case, and the clause goes in after its 13 characters: "CREATE TABLE
  // t(a)" becomes "CREATE TABLE if not exists t(a)". m_createSql must not already carry the
  // clause, or it would appear twice.
  if (!m_index.empty() || m_createSql.size() <= n ||
      strncasecmp(m_createSql.c_str(), kPlain, n) != 0)
    return std::string();
  return m_createSql.substr(0, n) + "if not exists " + m_createSql.substr(n);
}

bool Database::createIndex() {
  dbUtils* db = usableDb();
  if (m_index.empty() || db == nullptr) return false;
  bool ok = false;
  std::string::size_type from = 0;
  // m_index lists columns separated by colons. For "a:bc" the passes cut "a", then "bc"; the
  // missing last colon counts as position 4, so from becomes 5 and the loop ends. A trailing colon
  // would yield an empty column name.
  while (from <= m_index.size()) {
    std::string::size_type colon = m_index.find(':', from);
    if (colon == std::string::npos) colon = m_index.size();
    std::string c = m_index.substr(from, colon - from);
    ok = db->excuteNonQuery(
        ("create index index_" + c + " on " + m_tablename + "(" + c + ")").c_str());
    from = colon + 1;
  }
  return ok;
}

}  // namespace imsdk
