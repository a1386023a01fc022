// Upgrade steps 0.3.0 to 0.3.4.
#include "dbMgr/dbPatch/dbPatch_0_3.h"

#include <map>
#include <string>
#include <vector>

#include "common/tools.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbPatch/dbPatchSql.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"

namespace imsdk {

using dbpatchsql::columns;
using dbpatchsql::hasTable;
using dbpatchsql::run;
using dbpatchsql::sharedColumns;

namespace {

const char kBackPrefix[] = "back_";
const char kHistory[] = "mysql";

// Brings one working table T to the 0.3.0 layout: its rows go to back_T
// (renamed, or merged into a back_T left by an earlier run), T is created
// in the current layout and receives the newest messages by send time.
bool limitWorkingTable(dbUtils* db, const std::string& table) {
  const std::string back = kBackPrefix + table;
  if (hasTable(db, "main", back)) {
    std::string cols = sharedColumns(columns(db, "main", table), columns(db, "main", back));
    if (cols.empty() || !run(db, {"insert or ignore into " + back + "(" + cols + ") select " +
                                      cols + " from " + table,
                                  "drop table " + table})) {
      return false;
    }
  } else {
    if (!dbpatchsql::hasColumn(columns(db, "main", table), "relatedUsers") &&
        !run(db, {"alter table " + table + " add 'relatedUsers' VARCHAR(4096)"})) {
      return false;
    }
    if (!run(db, {"alter table " + table + " rename to " + back})) return false;
  }
  std::string cols = sharedColumns(columns(db, "main", back), dbpatchsql::messageColumns());
  if (cols.empty() || !run(db, {dbpatchsql::messageTableSql(table)})) return false;
  std::string copy = "insert into " + table + "(" + cols + ") select " + cols + " from " +
                     back + " order by time_ DESC limit 0, ?";
  dbCommand cmd(db, copy.c_str());
  return cmd.bindParam(1, static_cast<int32>(dbpatchsql::kWorkingMessages)) && cmd.excute();
}

// Moves back_T of the working file into T of the attached history file:
// created in the current layout when missing, filled without overwriting
// rows it has, and back_T dropped only in the same transaction as the copy.
bool moveToHistory(dbUtils* db, const std::string& back) {
  const std::string table = back.substr(sizeof(kBackPrefix) - 1);
  const std::string target = std::string(kHistory) + "." + table;
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  if (!tx.isOwner()) return false;
  if (!hasTable(db, kHistory, table) && !run(db, {dbpatchsql::messageTableSql(target)}))
    return false;
  std::string cols = sharedColumns(columns(db, "main", back), columns(db, kHistory, table));
  return !cols.empty() &&
         run(db, {"insert or ignore into " + target + "(" + cols + ") select " + cols +
                      " from " + back,
                  "drop table " + back}) &&
         tx.commit();
}

// Drops every group-member table (members are fetched from the server).
bool dropMemberTables(dbUtils* db) {
  std::map<int64, int8> groups;
  dbGroupMember::initMap(db, groups);
  std::vector<std::string> names;
  for (const auto& g : groups) names.push_back(dbGroupMember::tableName(g.first));
  return dbpatchsql::dropTables(db, names);
}

// im_sysMsg read, dropped, recreated and refilled in one transaction.
bool rebuildSysMsg(dbUtils* db) {
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  if (!tx.isOwner()) return false;
  std::vector<st_dbSysMsgBean> rows;
  if (dbSysMsg(db).getAllSysMsgs(rows) < 0 || !dbpatchsql::dropTables(db, {"im_sysMsg"}))
    return false;
  return dbSysMsg(db).insertSysMsgs(rows) == 1 && tx.commit();
}

}  // namespace

dbPatch_0_3_0::dbPatch_0_3_0() : dbPatchStep("0.3.0") {}
dbPatch_0_3_0::~dbPatch_0_3_0() {}

bool dbPatch_0_3_0::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eMsgHanle);
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  if (!tx.isOwner()) return false;
  for (const std::string& table : dbpatchsql::tables(db)) {
    if (dbpatchsql::startsWith(table, "im_msg_") && !limitWorkingTable(db, table)) {
      log(enPatchLog_err, "dbPatch_0_3_0 failed on " + table);
      return false;
    }
  }
  return tx.commit();
}

dbPatch_0_3_1::dbPatch_0_3_1() : dbPatchStep("0.3.1") {}
dbPatch_0_3_1::~dbPatch_0_3_1() {}

bool dbPatch_0_3_1::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eMsgHanle);
  std::vector<std::string> backs;
  for (const std::string& table : dbpatchsql::tables(db)) {
    if (dbpatchsql::startsWith(table, kBackPrefix)) backs.push_back(table);
  }
  if (!backs.empty()) {
    // The history file is attached to the working connection so that each
    // move is one transaction over both files.
    files.get(eBackMsgHandle)->close();
    if (!db->attach(files.path(eBackMsgHandle).c_str(), kHistory)) {
      log(enPatchLog_err, "dbPatch_0_3_1 attach failed");
      return false;
    }
    bool moved = true;
    for (size_t i = 0; moved && i < backs.size(); ++i) moved = moveToHistory(db, backs[i]);
    db->detach(kHistory);
    if (!moved) {
      log(enPatchLog_err, "dbPatch_0_3_1 history move failed");
      return false;
    }
  }
  return dropMemberTables(files.get(eGroupMemHandle)) &&
         dbpatchsql::dropTables(files.get(eUserHandle), {"im_fileInfo"}) &&
         rebuildSysMsg(files.get(eUserHandle));
}

dbPatch_0_3_2::dbPatch_0_3_2() : dbPatchStep("0.3.2") {}
dbPatch_0_3_2::~dbPatch_0_3_2() {}

bool dbPatch_0_3_2::run(dbPatchFiles& files) {
  return dbpatchsql::dropTables(files.get(eGroupMemHandle), {"im_grpmemTs"}) &&
         dbpatchsql::dropTables(files.get(eUserHandle), {"im_fileInfo", "im_dbFileTsp"});
}

dbPatch_0_3_3::dbPatch_0_3_3() : dbPatchStep("0.3.3") {}
dbPatch_0_3_3::~dbPatch_0_3_3() {}

bool dbPatch_0_3_3::run(dbPatchFiles& files) {
  return dbpatchsql::dropTables(files.get(eUserHandle), {"im_stranger"});
}

dbPatch_0_3_4::dbPatch_0_3_4() : dbPatchStep("0.3.4") {}
dbPatch_0_3_4::~dbPatch_0_3_4() {}

// Groups and timestamps start again from the server; group conversations
// leave the recent-contact list (they come back with the groups).
bool dbPatch_0_3_4::run(dbPatchFiles& files) {
  dbUtils* db = files.get(eUserHandle);
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  if (!tx.isOwner() || !dbpatchsql::dropTables(db, {"im_group", "im_gtimestamp"}))
    return false;
  dbReContact contacts(db);
  if (!contacts.hasDb()) return false;
  // Read in whichever layout the table has: before 0.6.0 it is the older
  // one, whose first column is not the target.
  std::vector<st_dbReContactBean> rows;
  if (contacts.getDbAllReContactFor060(rows) < 0) return false;
  for (const st_dbReContactBean& rc : rows) {
    if (tools::isGroup(rc.targetID) && !contacts.delData(eKeyUserId, rc.targetID))
      return false;
  }
  return tx.commit();
}

}  // namespace imsdk
