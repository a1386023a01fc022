// dbPlugin: the plug-in's version rows in "dbpatch".
#include "plugin/dbPlugin.h"

#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

namespace imsdkzuj {

using imsdk::dbCommand;
using imsdk::dbDataReader;

namespace {

// Keeps the plug-in's version rows; the read creates the table and insert does not, so
// getdDbVersion has to run first on a new file.
const char kTable[] = "im_zujplugin";
const char kCreate[] =
    "create table im_zujplugin(version VARCHAR(32) PRIMARY KEY, _time BIGINT);";

}  // namespace

dbPlugin::dbPlugin(dbUtils* db) : dbBasic(db, kTable, kCreate) {}

dbPlugin::~dbPlugin() {}

std::string dbPlugin::getdDbVersion() {
  std::string version;
  if (usableDb() == nullptr) return version;
  initialize();
  // _time holds the number passed to insert, not a clock time: with rows numbered 1 and 2, the
  // text of 2 is returned.
  std::string sql = "select version from " + m_tableName + " order by _time DESC limit 0, 1";
  dbDataReader reader = m_db->excuteQuery(sql.c_str());
  if (reader.read()) reader.getColumnValue(0, version);
  return version;
}

bool dbPlugin::insert(const std::string& version, int number) {
  if (usableDb() == nullptr) return false;
  std::string sql = "insert into " + m_tableName + "(version,_time) values(?,?)";
  dbCommand cmd(m_db, sql.c_str());
  // A failed bind ends the chain before the statement runs.
  return cmd.bindParam(1, version) && cmd.bindParam(2, static_cast<int64>(number)) &&
         cmd.excute();
}

}  // namespace imsdkzuj
