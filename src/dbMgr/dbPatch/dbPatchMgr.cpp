// dbPatchMgr: the schema upgrade run after login.
#include "dbMgr/dbPatch/dbPatchMgr.h"

#include <cstdio>

#include "common/durableFile.h"
#include "common/tools.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbPatch/dbDbPatch.h"
#include "dbMgr/dbPatch/dbPatchFiles.h"
#include "dbMgr/dbPatch/dbPatchSql.h"
#include "dbMgr/dbPatch/dbPatch_0_2.h"
#include "dbMgr/dbPatch/dbPatch_0_3.h"
#include "dbMgr/dbPatch/dbPatch_0_6_0_9.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

// Drives the upgrade from the recorded version to the current one. update() opens the version file
// under the session key, reads the version, converts a plain file if it finds one, and hands the
// number to runSteps(). That picks the steps from a table of thresholds, runs them in table order
// and records each success through the same connection, so the version file has to stay open until
// the steps are done. The host is notified and the gate set only when a step or the plug-in
// database has work.
const char* const kCurrentDbVersion = "0.9.2";

namespace {

const char kVersionFile[] = "dbpatch";
const char kPluginTable[] = "im_zujplugin";
const char kAdoptSuffix[] = "._plain_tmp";

template <class Step>
IDbPatchDetail* makeStep() {
  return new Step();
}

// A step runs for every stored version up to its threshold.
const struct {
  int32 threshold;
  IDbPatchDetail* (*make)();
} kSteps[] = {
    {20004, makeStep<dbPatch_0_2_5>}, {20006, makeStep<dbPatch_0_2_6>},
    {20007, makeStep<dbPatch_0_2_8>}, {20008, makeStep<dbPatch_0_2_9>},
    {20009, makeStep<dbPatch_0_3_0>}, {30000, makeStep<dbPatch_0_3_1>},
    {30001, makeStep<dbPatch_0_3_2>}, {30002, makeStep<dbPatch_0_3_3>},
    {30004, makeStep<dbPatch_0_3_4>}, {59999, makeStep<dbPatch_0_6_0>},
    {90000, makeStep<dbPatch_0_9_1>}, {90001, makeStep<dbPatch_0_9_2>},
};

// Copies the plug-in's version table (its schema objects and every row,
// values with their storage class) from one connection to another.
bool copyPluginTable(dbUtils* from, dbUtils* to) {
  // Comparing type with 'table' gives 1 for the table and 0 for its other objects, so the
  // descending sort creates the table before the indexes that need it. Automatic indexes have null
  // sql and are skipped; SQLite makes them itself.
  dbDataReader schema = from->excuteQuery(
      "select sql from sqlite_master where tbl_name = 'im_zujplugin' and sql is not null "
      "order by type = 'table' desc");
  while (schema.read()) {
    std::string sql;
    schema.getColumnValue(0, sql);
    if (!to->excuteNonQuery(sql.c_str())) return false;
  }
  dbpatchsql::StmtPtr rows =
      dbpatchsql::prepare(from, std::string("select * from ") + kPluginTable);
  if (!rows) return false;
  const int n = sqlite3_column_count(rows.get());
  std::string marks;
  for (int i = 0; i < n; ++i) marks += i == 0 ? "?" : ",?";
  dbpatchsql::StmtPtr insert = dbpatchsql::prepare(
      to, std::string("insert into ") + kPluginTable + " values(" + marks + ")");
  if (!insert) return false;
  int rc;
  // The loop also ends on a read error, so only SQLITE_DONE, checked at the end, proves that every
  // row was copied.
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i)
      sqlite3_bind_value(insert.get(), i + 1, sqlite3_column_value(rows.get(), i));
    if (!dbpatchsql::stepOnce(insert.get())) return false;
  }
  return rc == SQLITE_DONE;
}

}  // namespace

// Version 0 means nothing is recorded, and it gets no steps. Otherwise the thresholds decide:
// 30002 still needs 0.3.3, 0.3.4, 0.6.0, 0.9.1 and 0.9.2, while 90002 is above the last threshold,
// 90001, and needs none.
void getUpdateVt(int ver, std::vector<IDbPatchDetail*>& vt) {
  if (ver == endbPatch_0_0_0) return;
  for (const auto& step : kSteps) {
    if (ver <= step.threshold) vt.push_back(step.make());
  }
}

dbPatchMgr::dbPatchMgr(IDbPatchHost* pLogic)
    : m_db(new dbUtils()), m_pLogic(pLogic), m_openFailed(false) {}

dbPatchMgr::~dbPatchMgr() { delete m_db; }

void dbPatchMgr::log(int level, const std::string& line) {
  if (m_pLogic != nullptr) m_pLogic->log(level, line);
}

void dbPatchMgr::start() {
  m_pLogic->notifyDbUpdate(0);
  m_pLogic->setDbPatch(1);
}

void dbPatchMgr::finish() {
  m_pLogic->notifyDbUpdate(1);
  m_pLogic->setDbPatch(0);
}

bool dbPatchMgr::openVersionFile(const std::string& path, const std::string& key) {
  m_openFailed = !m_db->open(path.c_str(), key.c_str());
  if (!m_openFailed) return true;
  log(enPatchLog_err, "dbPatchMgr::update()本地数据库打开失败:  " + path);
  return false;
}

// Builds the encrypted file beside the original and swaps it in only once its transaction has
// committed, so a failure before the swap leaves the plain file as it was. Returns -1 on failure
// and 0 when the plug-in's table yields no row.
int32 dbPatchMgr::adoptPlainVersionFile(const std::string& path, const std::string& key) {
  dbUtils plain;
  if (!plain.open(path.c_str(), "")) return -1;
  if (!plain.excuteQuery("select * from im_zujplugin").read()) return 0;
  const std::string tmp = path + kAdoptSuffix;
  // Clears what an interrupted earlier run may have left under the temporary name.
  dbPatchFiles::removeDbFile(tmp);
  bool ok;
  {
    dbUtils encrypted;
    ok = encrypted.open(tmp.c_str(), key.c_str());
    DbTranscationHelper tx(ok ? &encrypted : nullptr, DbTranscationHelper::rollbackOnExit);
    ok = ok && tx.isOwner() && dbDbPatch(&encrypted).initialize() &&
         dbDbPatch(&encrypted).insert("0.6.0", endbPatch_0_6_0) &&
         copyPluginTable(&plain, &encrypted) && tx.commit();
  }
  plain.close();
  if (!ok || !durableFile::replace(tmp, path)) {
    dbPatchFiles::removeDbFile(tmp);
    return -1;
  }
  return endbPatch_0_6_0;
}

bool dbPatchMgr::update() {
  if (m_pLogic == nullptr) return false;
  const std::string key = m_pLogic->getDbKey();
  const std::string folder = dbPatchFiles::dbPathOf(m_pLogic);
  tools::createDir(folder.c_str());
  const std::string path = folder + kVersionFile;
  if (!openVersionFile(path, key)) return false;

  std::string text = dbDbPatch(m_db).getdDbVersion();
  int32 ver = tools::getVerNumber(text.c_str());
  log(enPatchLog_trace, "version = " + text);
  // No version was read under the key, which is also the case for a file still in the plain
  // format. The connection is closed first because the file is replaced on disk, then opened again
  // on the new one.
  if (ver == endbPatch_0_0_0 && dbUtils::isPlainFile(path)) {
    m_db->close();
    ver = adoptPlainVersionFile(path, key);
    if (ver < 0) {
      log(enPatchLog_err, "dbPatchMgr::update()本地数据库打开失败:  " + path);
      return false;
    }
    if (!openVersionFile(path, key)) return false;
  }
  dbDbPatch store(m_db);
  store.initialize();
  // Rows of versions before 0.3.4 are discarded; the stored one stays.
  if (ver != endbPatch_0_0_0 && ver <= endbPatch_0_3_2) store.reset(text, ver);

  bool ok = runSteps(ver);
  // Needed for a user at version 0, for whom no step records anything. If the version is already
  // recorded, the insert returns false and that is ignored.
  if (ok) store.insert(kCurrentDbVersion, endbPatch_0_9_2);
  m_db->close();
  return ok;
}

// The plug-in's upgrade runs even after a failed step and does not affect the result. Every step
// is deleted, including those skipped after a failure, and finish() is reached on both outcomes so
// that the gate is cleared again.
bool dbPatchMgr::runSteps(int32 ver) {
  const bool plugin = m_pLogic->isNeedUpdataPluginDb();
  std::vector<IDbPatchDetail*> steps;
  getUpdateVt(ver, steps);
  if (steps.empty() && !plugin) return true;
  start();
  dbDbPatch store(m_db);
  bool ok = true;
  for (IDbPatchDetail* step : steps) {
    if (!ok) break;
    step->setLogic(m_pLogic);
    if (step->exec()) {
      store.insert(step->getName(), tools::getVerNumber(step->getName().c_str()));
    } else {
      char line[64];
      snprintf(line, sizeof(line), "update faild, erro = %d", step->getErrCode());
      log(enPatchLog_err, line);
      ok = false;
    }
  }
  for (IDbPatchDetail* step : steps) delete step;
  if (plugin) m_pLogic->updataPluginDb();
  finish();
  return ok;
}

}  // namespace imsdk
