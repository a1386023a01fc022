// Upgrade steps 0.2.5 to 0.2.9.
#include "dbMgr/dbPatch/dbPatch_0_2.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/durableFile.h"
#include "common/tools.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbPatch/dbPatchSql.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"

namespace imsdk {

namespace {

// Upgrades a user's database files through four steps, each a class whose run() works on the
// handles of a dbPatchFiles. The 0.2.5 step does most of the work: exec() opens the file set,
// run() passes the message and account files through convert() with a copier for each, then
// retires the group-member file. The chain stops at the first failure, and files already converted
// are skipped when the step runs again. The later steps work inside the account database, dropping
// a timestamp table or rebuilding the file table in one transaction.
const char kTmpSuffix[] = "._0_2_5_tmp";
const int kCopyPage = 500;
// Message kinds of 0.2.4 that the newer engine keeps.
const int kCopiedTypesBelow = 15;
// The 0.2.4 message row: columns 0-9 as today, 10 a device type, 11-18 the
// current columns year_ .. localID.
const int kOldColumns = 19;
const int kDeviceTypeColumn = 10;
const int kTargetColumn = 9;
const int kMsgIdColumn = 4;
const int kBodyColumn = 2;

// The 0.2.4 columns copied as they are, then the device type as
// msgProperties.
const char kInsertMessage[] =
    "insert or ignore into %s(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,"
    "burnAfterReading,status,targetID,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,"
    "localID,msgProperties) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Replaces the first "%s" only. The text must contain one: otherwise find() gives npos and
// replace() throws.
std::string withTable(const char* text, const std::string& table) {
  std::string sql(text);
  return sql.replace(sql.find("%s"), 2, table);
}

// Skips the 7 characters of "im_msg_", so "im_msg_123" gives 123. The caller must pass only names
// with that prefix, as copyMessages does.
int64 targetOf(const std::string& table) { return tools::atoint64(table.c_str() + 7); }

// Binds one 0.2.4 row to kInsertMessage; false for rows the message store
// refuses (no id, another conversation's target, an empty body).
bool bindOldMessage(sqlite3_stmt* row, sqlite3_stmt* insert, int64 target) {
  if (sqlite3_column_int64(row, kMsgIdColumn) == 0 ||
      sqlite3_column_int64(row, kTargetColumn) != target ||
      sqlite3_column_bytes(row, kBodyColumn) == 0) {
    return false;
  }
  int slot = 1;
  // Columns 0-9 go to slots 1-10 and columns 11-18 to slots 11-18, because the skipped device type
  // does not advance slot. The loop therefore ends with slot at 19, the msgProperties placeholder.
  for (int col = 0; col < kOldColumns; ++col) {
    if (col == kDeviceTypeColumn) continue;
    sqlite3_bind_value(insert, slot++, sqlite3_column_value(row, col));
  }
  char props[64];
  snprintf(props, sizeof(props), "{\"deviceType\":%d}",
           sqlite3_column_int(row, kDeviceTypeColumn));
  // SQLITE_TRANSIENT makes SQLite copy the text now; props is gone by the time the caller steps
  // the insert.
  sqlite3_bind_text(insert, slot, props, -1, SQLITE_TRANSIENT);
  return true;
}

// Copies one conversation in pages of kCopyPage rows by ascending id.
bool copyConversation(dbUtils* from, dbUtils* to, const std::string& table) {
  // A table with fewer columns fails the whole conversion, since the fixed positions would point
  // at the wrong values.
  if (dbpatchsql::columns(from, "main", table).size() < static_cast<size_t>(kOldColumns))
    return false;
  if (!dbpatchsql::hasTable(to, "main", table) &&
      !dbpatchsql::run(to, {dbpatchsql::messageTableSql(table)})) {
    return false;
  }
  dbpatchsql::StmtPtr page = dbpatchsql::prepare(
      from, "select * from " + table +
                " where msgID > ? and msgType < ? order by msgID asc limit 0,?");
  dbpatchsql::StmtPtr insert = dbpatchsql::prepare(to, withTable(kInsertMessage, table));
  if (!page || !insert) return false;
  const int64 target = targetOf(table);
  // The lowest int64 as the first bound lets zero and negative ids into the first page too.
  int64 last = INT64_MIN;
  // One transaction spans all pages, so an early return leaves none of this conversation's rows in
  // the copy.
  DbTranscationHelper tx(to, DbTranscationHelper::rollbackOnExit);
  for (;;) {
    sqlite3_bind_int64(page.get(), 1, last);
    sqlite3_bind_int(page.get(), 2, kCopiedTypesBelow);
    sqlite3_bind_int(page.get(), 3, kCopyPage);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(page.get())) == SQLITE_ROW) {
      // Counts and advances for refused rows as well. Otherwise a full page with a skipped row
      // would look like the last one, and the next page could start too early.
      ++rows;
      last = sqlite3_column_int64(page.get(), kMsgIdColumn);
      if (bindOldMessage(page.get(), insert.get(), target) &&
          !dbpatchsql::stepOnce(insert.get())) {
        return false;
      }
    }
    // The statement must be reset before the next round binds it again; SQLite refuses bindings on
    // a statement that is still being stepped.
    sqlite3_reset(page.get());
    if (rc != SQLITE_DONE) return false;
    // A short page is the last: 1200 rows are read as 500, 500 and 200. With exactly 1000, a
    // third, empty page ends the loop.
    if (rows < kCopyPage) break;
  }
  return tx.commit();
}

}  // namespace

dbPatch_0_2_5::dbPatch_0_2_5() : dbPatchStep("0.2.5") {}
dbPatch_0_2_5::~dbPatch_0_2_5() {}

// Works on its own dbPatchFiles, built from the path and key of m_pLogic, and closes it whether
// run() succeeded or not.
bool dbPatch_0_2_5::exec() {
  if (m_pLogic == nullptr) return false;
  dbPatchFiles files(dbPatchFiles::dbPathOf(m_pLogic), m_pLogic->getDbKey());
  bool ok = run(files);
  files.close();
  return ok;
}

bool dbPatch_0_2_5::run(dbPatchFiles& files) {
  // "backimsg.db" is not opened: it did not exist in plain form, and the
  // history is built from the encrypted working tables by 0.3.0 and 0.3.1.
  return convert(files, eMsgHanle, &dbPatch_0_2_5::copyMessages) &&
         convert(files, eUserHandle, &dbPatch_0_2_5::copyAccount) && retireGroupMembers(files);
}

// The folder is appended directly, so dbPath() has to end with a separator.
std::string dbPatch_0_2_5::backupFolder(dbPatchFiles& files) const {
  return files.dbPath() + "backup/0_2_4/";
}

bool dbPatch_0_2_5::convert(dbPatchFiles& files, eStoreHandle which, Copier copier) {
  const std::string path = files.path(which);
  if (!dbUtils::isPlainFile(path)) return true;  // nothing (left) to convert
  if (!files.open(which, false)) {
    log(enPatchLog_err, "数据库初始化失败");
    return false;
  }
  const std::string tmp = path + kTmpSuffix;
  // An interrupted run may have left a partial copy; starting from an empty file keeps its rows
  // out of this one.
  dbPatchFiles::removeDbFile(tmp);
  dbUtils out;
  if (!out.open(tmp.c_str(), files.key().c_str())) {
    log(enPatchLog_err, "dbPatch_0_2_5 数据库打开失败:  " + tmp);
    return false;
  }
  bool copied = (this->*copier)(files.get(which), &out);
  // Both connections are closed before the result is checked, so neither file is still open here
  // when it is deleted, backed up or replaced.
  out.close();
  files.get(which)->close();
  if (!copied) {
    dbPatchFiles::removeDbFile(tmp);
    return false;
  }
  tools::createDir(backupFolder(files).c_str());
  // The order matters: an empty result means the backup failed, and the short circuit then leaves
  // the plain file in place.
  if (dbPatchFiles::encryptedBackup(path, backupFolder(files), files.key()).empty() ||
      !durableFile::replace(tmp, path)) {
    log(enPatchLog_err, "dbPatch_0_2_5 备份失败:  " + path);
    dbPatchFiles::removeDbFile(tmp);
    return false;
  }
  return true;
}

// Each conversation commits separately. After a failure the tables already copied stay in the
// temporary file, which convert() deletes.
bool dbPatch_0_2_5::copyMessages(dbUtils* from, dbUtils* to) {
  for (const std::string& table : dbpatchsql::tables(from)) {
    if (!dbpatchsql::startsWith(table, "im_msg_")) continue;
    if (!copyConversation(from, to, table)) {
      log(enPatchLog_err, "数据迁移失败");
      return false;
    }
  }
  return true;
}

// Copies system messages, recent contacts, buddies and groups through their stores, without a
// transaction around the whole; convert() discards a partial result.
bool dbPatch_0_2_5::copyAccount(dbUtils* from, dbUtils* to) {
  if (!dbSysMsg::transferDB(from, to)) {
    log(enPatchLog_err, "系统消息数据迁移失败");
    return false;
  }
  std::vector<st_dbReContactBean> contacts;
  bool ok = dbReContact(from).getDbAllReContactFor060(contacts) >= 0;
  dbReContact contactsTo(to);
  for (size_t i = 0; ok && i < contacts.size(); ++i)
    ok = contactsTo.insertRecontact(contacts[i]) == 1;
  if (!ok) {
    log(enPatchLog_err, "最近联系人数据迁移失败");
    return false;
  }
  std::vector<dbBuddy::Buddy> buddies;
  ok = dbBuddy(from).getBuddys(buddies) >= 0;
  // The pinyin fields are computed afresh from the names, replacing whatever was read. A failed
  // read is caught below, before anything is inserted.
  for (dbBuddy::Buddy& b : buddies) {
    b.remarkPy = tools::getPinYin(b.remark.c_str());
    b.info.pinyin = tools::getPinYin(b.info.name.c_str());
  }
  if (!ok || dbBuddy(to).insertDatas(buddies) != 1) {
    log(enPatchLog_err, "好友数据迁移失败");
    return false;
  }
  std::vector<st_dbGroupBean> groups;
  ok = dbGroup(from).getAllGroupsFrom_0_6_0(groups) == 1;
  for (st_dbGroupBean& g : groups) g.pingyin = tools::getPinYin(g.groupName.c_str());
  if (!ok || dbGroup(to).insertGroups(groups) != 1) {
    log(enPatchLog_err, "群数据迁移失败");
    return false;
  }
  return true;
}

// Group members are fetched from the server again; the plain file is kept
// as an encrypted backup only.
bool dbPatch_0_2_5::retireGroupMembers(dbPatchFiles& files) {
  const std::string path = files.path(eGroupMemHandle);
  if (!dbUtils::isPlainFile(path)) return true;
  tools::createDir(backupFolder(files).c_str());
  // The plain file is deleted only once its backup exists; a crash in between just repeats the
  // backup on the next run.
  if (dbPatchFiles::encryptedBackup(path, backupFolder(files), files.key()).empty()) {
    log(enPatchLog_err, "dbPatch_0_2_5 备份失败:  " + path);
    return false;
  }
  return dbPatchFiles::removeDbFile(path);
}

dbPatch_0_2_6::dbPatch_0_2_6() : dbPatchStep("0.2.6") {}
dbPatch_0_2_6::~dbPatch_0_2_6() {}

bool dbPatch_0_2_6::run(dbPatchFiles& files) {
  return dbpatchsql::dropTables(files.get(eUserHandle), {"im_gtimestamp"});
}

dbPatch_0_2_8::dbPatch_0_2_8() : dbPatchStep("0.2.8") {}
dbPatch_0_2_8::~dbPatch_0_2_8() {}

// Drops the same table as 0.2.6, so timestamps stored since that step are discarded as well.
bool dbPatch_0_2_8::run(dbPatchFiles& files) {
  return dbpatchsql::dropTables(files.get(eUserHandle), {"im_gtimestamp"});
}

dbPatch_0_2_9::dbPatch_0_2_9() : dbPatchStep("0.2.9") {}
dbPatch_0_2_9::~dbPatch_0_2_9() {}

// The file table in the current layout: read in whichever layout it has,
// dropped, recreated and refilled in one transaction.
bool dbPatch_0_2_9::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eUserHandle);
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  // Inside someone else's transaction this step could neither commit nor roll back by itself, so
  // it refuses to start.
  if (!tx.isOwner()) return false;
  std::vector<st_dbFileInfoBean> rows;
  {
    // The block ends the reading store's life before its table is dropped.
    dbFileInfo old(db);
    if (old.getAllDbFileInfofor028(rows) < 0)
      return true;  // a layout it cannot read: unchanged
  }
  if (!dbpatchsql::dropTables(db, {"im_fileInfo"})) return false;
  dbFileInfo fresh(db);
  // If the insert fails, commit() is not reached and the rollback brings back the old table with
  // its rows.
  return fresh.insertFileInfos(rows) == 1 && tx.commit();
}

}  // namespace imsdk
