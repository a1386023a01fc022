// dbDbPatch: the schema-version table.
#include "dbMgr/dbPatch/dbDbPatch.h"

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbPatch/dbPatchSql.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Keeps the schema version as rows of text and number. The column _time holds the version number
// rather than a clock value, so sorting by it in descending order puts the highest version first.
// Reading creates a missing table through initialize(), and reset() rebuilds the table with
// initialize() and insert() inside its own transaction.
const char kTable[] = "im_dbPatch";
const char kCreate[] =
    "create table im_dbPatch(version VARCHAR(32) PRIMARY KEY, _time BIGINT);";
const size_t kVersionMax = 31;

}  // namespace

dbDbPatch::dbDbPatch(dbUtils* db) : dbBasic(db, kTable, kCreate) {}

dbDbPatch::~dbDbPatch() {}

std::string dbDbPatch::getdDbVersion() {
  if (m_db == nullptr || !initialize()) return std::string();
  dbDataReader reader =
      m_db->excuteQuery("select version from im_dbPatch order by _time DESC limit 0, 1");
  std::string version;
  if (reader.read()) reader.getColumnValue(0, version);
  if (version.size() > kVersionMax) version.resize(kVersionMax);
  return version;
}

bool dbDbPatch::insert(const std::string& version, int32 ver) {
  if (usableDb() == nullptr) return false;
  dbCommand cmd(m_db, "insert into im_dbPatch(version,_time) values(?,?)");
  return cmd.bindParam(1, version) && cmd.bindParam(2, ver) && cmd.excute();
}

bool dbDbPatch::reset(const std::string& version, int32 ver) {
  if (usableDb() == nullptr) return false;
  DbTranscationHelper tx(m_db, DbTranscationHelper::rollbackOnExit);
  // Without its own transaction the drop below could not be rolled back here, so nothing is
  // touched.
  if (!tx.isOwner()) return false;
  m_db->excuteNonQuery("drop table im_dbPatch");
  // A failed create or insert short-circuits before commit, and the guard then restores the
  // dropped table.
  return initialize() && insert(version, ver) && tx.commit();
}

}  // namespace imsdk
